/*
 * Packs many small allocations into aligned, memory-mapped blocks. A Carver hands out consecutive
 * pieces of its current block and adds one to the block's count for each; release() finds the
 * block from a piece's address and takes one off. Whichever drop brings the count to zero unmaps
 * the block.
 */
#include "main/index/TrackBlock.h"

#include <sys/mman.h>

#include <new>

namespace cratel {

namespace {
constexpr size_t kAlign = 8;
// Rounds up to a multiple of 8: 13 becomes 20, and clearing the low three bits gives 16.
size_t roundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
}  // namespace

TrackBlock* TrackBlock::create() {
    // Twice the size mapped, then trimmed to the aligned block inside.
    void* p = ::mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kBytes - 1) & ~(kBytes - 1);
    // munmap refuses a length of zero, so an already aligned start skips this.
    if (aligned > start) ::munmap(p, aligned - start);
    ::munmap(reinterpret_cast<void*>(aligned + kBytes), start + kBytes - aligned);
    (void)::madvise(reinterpret_cast<void*>(aligned), kBytes, MADV_HUGEPAGE);  // a hint
    auto* block = new (reinterpret_cast<void*>(aligned)) TrackBlock;
    block->used_ = roundUp(sizeof(TrackBlock));
    return block;
}

void TrackBlock::drop() {
    // The acquire-release order makes other threads' earlier work on the block finish before it is
    // unmapped.
    if (live_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~TrackBlock();
    ::munmap(this, kBytes);
}

void TrackBlock::release(const void* at) {
    // Clearing the low address bits gives the block's start, which works only because create()
    // aligns blocks to kBytes.
    reinterpret_cast<TrackBlock*>(reinterpret_cast<uintptr_t>(at) & ~(kBytes - 1))->drop();
}

TrackBlock::Carver::~Carver() {
    if (block_) block_->drop();
}

void* TrackBlock::Carver::carve(size_t bytes) {
    bytes = roundUp(bytes);
    // Too big even for an empty block; the current block stays in use.
    if (bytes > kBytes - roundUp(sizeof(TrackBlock))) return nullptr;
    if (block_ && block_->used_ + bytes > kBytes) {
        block_->drop();
        block_ = nullptr;
    }
    if (!block_) block_ = create();
    if (!block_) return nullptr;
    char* at = reinterpret_cast<char*>(block_) + block_->used_;
    block_->used_ += bytes;
    block_->live_.fetch_add(1, std::memory_order_relaxed);
    return at;
}

}  // namespace cratel
