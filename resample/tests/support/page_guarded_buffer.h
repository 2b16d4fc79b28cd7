// A test buffer that touches an inaccessible page at its front or at its back, so that
// any access just before its first byte or just after its last byte faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>

namespace viru::test {

enum class GuardSide { kFront, kBack };

class PageGuardedBuffer {
 public:
  PageGuardedBuffer(std::size_t size, GuardSide side) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t body = (size + page - 1) / page * page;
    mappedSize_ = body + 2 * page;
    void* base =
        mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(base);
    mprotect(base_, page, PROT_NONE);
    mprotect(base_ + page + body, page, PROT_NONE);
    data_ = side == GuardSide::kFront ? base_ + page : base_ + page + body - size;
  }
  PageGuardedBuffer(const PageGuardedBuffer&) = delete;
  PageGuardedBuffer& operator=(const PageGuardedBuffer&) = delete;
  ~PageGuardedBuffer() { munmap(base_, mappedSize_); }

  unsigned char* data() { return data_; }
  std::size_t size() const { return size_; }
  unsigned char& operator[](std::size_t i) { return data_[i]; }

 private:
  std::size_t size_;
  std::size_t mappedSize_;
  unsigned char* base_;
  unsigned char* data_;
};

}  // namespace viru::test
