// The tests' one guarded buffer: framed by inaccessible pages, it touches the page after
// it by default (GuardSide::kBack), so that any read or write past the end faults at
// once, or the page before it (GuardSide::kFront), so that any access before the start
// faults. The bytes between the buffer and the other page are canaries: CanariesIntact()
// tells whether a stray write landed there.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace viru::test {

enum class GuardSide { kFront, kBack };

class GuardedBuffer {
 public:
  static constexpr unsigned char kCanaryByte = 0xC5;

  explicit GuardedBuffer(std::size_t size, GuardSide side = GuardSide::kBack) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t inner = (size + page - 1) / page * page;
    mappedSize_ = page + inner + page;
    void* base =
        mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(base);
    mprotect(base_, page, PROT_NONE);
    mprotect(base_ + page + inner, page, PROT_NONE);
    innerBegin_ = base_ + page;
    innerEnd_ = innerBegin_ + inner;
    data_ = side == GuardSide::kFront ? innerBegin_ : innerEnd_ - size;
    std::memset(innerBegin_, kCanaryByte, inner);
    std::memset(data_, 0, size);  // the buffer itself starts zeroed, as fresh pages are
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer() { munmap(base_, mappedSize_); }

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  unsigned char& operator[](std::size_t i) { return data_[i]; }

  void fill(unsigned char value) { std::memset(data_, value, size_); }

  // True while every byte between the guard pages and outside the buffer keeps its
  // canary value.
  bool CanariesIntact() const {
    for (const unsigned char* p = innerBegin_; p != innerEnd_; ++p) {
      if ((p < data_ || p >= data_ + size_) && *p != kCanaryByte) return false;
    }
    return true;
  }

 private:
  std::size_t size_;
  std::size_t mappedSize_;
  unsigned char* base_;
  unsigned char* innerBegin_;
  unsigned char* innerEnd_;
  unsigned char* data_;
};

}  // namespace viru::test
