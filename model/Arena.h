#pragma once
// Bytes handed out from blocks that never move: what was handed out stays
// where it is as more is asked for, and growing copies nothing. Everything is
// released together.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace sarvello {

// Where an arena's blocks come from, and go back to with the size they were
// asked for; by default the ordinary way.
struct ArenaBlocks {
    unsigned char* (*take)(std::size_t size) = [](std::size_t size) {
        return new unsigned char[size];
    };
    void (*give)(unsigned char* block, std::size_t size) noexcept =
        [](unsigned char* block, std::size_t) noexcept { delete[] block; };
};

class Arena {
  public:
    // firstBlockSize, when smaller: the blocks grow from it, each twice the
    // one before, up to blockSize, so that a few bytes take little room.
    explicit Arena(std::size_t blockSize, ArenaBlocks source = {}, std::size_t firstBlockSize = 0)
        : blockSize_(blockSize),
          firstBlockSize_(firstBlockSize == 0 ? blockSize : std::min(firstBlockSize, blockSize)),
          source_(source) {}

    // Room for size bytes, not initialised. A request longer than a block
    // gets a block of its own; a full block takes nothing more, not even an
    // empty request, so that every room lies inside its block.
    unsigned char* allocate(std::size_t size) {
        if (blocks_.empty() || used_ + size > size_ || used_ == size_) {
            const std::size_t next =
                blocks_.empty() ? firstBlockSize_ : std::min(blockSize_, 2 * nextSize_);
            const std::size_t length = std::max(next, size);
            blocks_.push_back(Block(source_.take(length), Give{source_.give, length}));
            nextSize_ = next;
            size_ = length;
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
        nextSize_ = std::max(nextSize_, other.nextSize_);
        other.clear();
    }

    void clear() {
        blocks_.clear();
        used_ = size_ = nextSize_ = 0;
    }

  private:
    struct Give {
        void (*give)(unsigned char*, std::size_t) noexcept;
        std::size_t size;
        void operator()(unsigned char* block) const noexcept { give(block, size); }
    };
    using Block = std::unique_ptr<unsigned char[], Give>;

    std::size_t blockSize_;
    std::size_t firstBlockSize_;
    ArenaBlocks source_;
    std::vector<Block> blocks_;
    std::size_t used_ = 0;      // of the last block
    std::size_t size_ = 0;      // of the last block
    std::size_t nextSize_ = 0;  // the last block's size before any growth for one request
};

}  // namespace sarvello
