// Where the axis tables of one call live: in the store itself for a small call, so that a
// host that draws many small pictures pays no allocation per call, and on the heap for a
// larger one. Both table builders' drivers (the colour pairs' frame and the single-channel
// driver) take their one block from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "axis_table.h"

namespace viru {

class TableStore {
 public:
  TableStore() = default;
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // A block of `bytes`, aligned for SrcOffset, that lives as long as the store; null when
  // it cannot be allocated. One block per store.
  std::byte* Block(std::uint64_t bytes) {
    if (bytes <= kInlineBytes) return inline_;
    heap_.reset(new (std::nothrow) std::byte[bytes]);
    return heap_.get();
  }

 private:
  static constexpr std::size_t kInlineBytes = 2048;
  alignas(SrcOffset) std::byte inline_[kInlineBytes];
  std::unique_ptr<std::byte[]> heap_;
};

}  // namespace viru
