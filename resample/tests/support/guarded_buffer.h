// Test buffers whose last byte sits right before an inaccessible page, so that any read
// or write past the end faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace viru::test {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mappedSize_ = (size + page - 1) / page * page + page;
    void* base = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(base);
    mprotect(base_ + mappedSize_ - page, page, PROT_NONE);
    data_ = base_ + mappedSize_ - page - size;
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer() { munmap(base_, mappedSize_); }

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  unsigned char& operator[](std::size_t i) { return data_[i]; }

  void fill(unsigned char value) { std::memset(data_, value, size_); }

 private:
  std::size_t size_;
  std::size_t mappedSize_;
  unsigned char* base_;
  unsigned char* data_;
};

}  // namespace viru::test
