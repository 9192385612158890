#pragma once
// Bytes handed out from blocks that never move: what was handed out stays
// where it is as more is asked for, and growing copies nothing. Everything is
// released together.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace sarvello {

class Arena {
  public:
    explicit Arena(std::size_t blockSize) : blockSize_(blockSize) {}

    // Room for size bytes, not initialised. A request longer than a block
    // gets a block of its own; a full block takes nothing more, not even an
    // empty request, so that every room lies inside its block.
    unsigned char* allocate(std::size_t size) {
        if (blocks_.empty() || used_ + size > size_ || used_ == size_) {
            size_ = std::max(blockSize_, size);
            blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size_));
            used_ = 0;
        }
        unsigned char* room = blocks_.back().get() + used_;
        used_ += size;
        return room;
    }

    // The blocks so far; the last room handed out lies in the last one.
    std::size_t blockCount() const { return blocks_.size(); }
    const unsigned char* block(std::size_t i) const { return blocks_[i].get(); }

    // The blocks of other after these, in their order; other is left empty.
    // Rooms handed out by either stay where they are.
    void append(Arena&& other) {
        for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
        used_ = other.used_;
        size_ = other.size_;
        other.clear();
    }

    void clear() {
        blocks_.clear();
        used_ = size_ = 0;
    }

  private:
    std::size_t blockSize_;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::size_t size_ = 0;  // of the last block
};

}  // namespace sarvello
