/*
 * Places variable-size blocks in caller-supplied pools. Free blocks sit in lists sorted by size
 * class, and two levels of bitmaps find a non-empty list without walking any of them. An
 * allocation rounds the request, takes the head of a suitable list, splits off the excess and
 * marks the block used; a free merges the block with its free physical neighbours and files the
 * result. Between calls no two free blocks are adjacent. List membership, the flags in the size
 * words and the bitmaps describe the same state and must change together.
 */
#include "core/Tlsf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr int kAlignSizeLog2 = 3;
constexpr size_t kAlignSize = size_t{1} << kAlignSizeLog2;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
constexpr int kFlIndexMax = 30;  // blocks stay below 1 GiB
// 32 lists in 8-byte steps cover exactly 0 to 255, so the linear class ends where the first
// power-of-two class begins, at 256.
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr size_t kSmallBlockSize = size_t{1} << kFlIndexShift;

// A block header. The previous physical block's address is valid only while
// that block is free (it lies in the last word of that block's space); the
// free-list links are valid only while this block is free (they are the
// first words of its user space). The two low bits of size are flags.
struct BlockHeader {
  BlockHeader* prevPhys;
  // Sizes are multiples of 8, which leaves the low bits free for the flags.
  size_t size;
  BlockHeader* nextFree;
  BlockHeader* prevFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kBlockOverhead = sizeof(size_t);                       // a used block's size word
// User space starts 16 bytes into the header and so overlays the two list links, which is why a
// used block pays only for its size word.
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// Room for two list links plus the last word, which holds the next block's back link while this
// one is free.
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr size_t kBlockSizeMax = size_t{1} << kFlIndexMax;
constexpr size_t kPoolOverhead = 2 * kBlockOverhead;

struct Control {
  BlockHeader blockNull;  // terminator of every free list
  // Bit fl is set exactly while slBitmap[fl] is non-zero, and bit sl of that word exactly while
  // blocks[fl][sl] is not the terminator.
  unsigned int flBitmap;
  unsigned int slBitmap[kFlIndexCount];
  BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

static_assert(kSlIndexCount <= 32, "second-level bitmaps are 32-bit");
static_assert(kFlIndexCount <= 32, "the first-level bitmap is 32-bit");
static_assert(sizeof(Control) % kAlignSize == 0, "the first pool follows the control structure");

// The builtins are undefined for zero, hence the -1. Ffs(8) is 3 and FlsSizeT(1000) is 9.
int Ffs(unsigned int word) { return word ? __builtin_ctz(word) : -1; }
int FlsSizeT(size_t size) { return size ? 63 - __builtin_clzll(size) : -1; }

size_t BlockSize(const BlockHeader* b) { return b->size & ~(kFreeBit | kPrevFreeBit); }
// Keeps whatever flags the word already has, so a header made from raw memory needs its size
// zeroed first.
void SetBlockSize(BlockHeader* b, size_t size) { b->size = size | (b->size & (kFreeBit | kPrevFreeBit)); }
bool IsFree(const BlockHeader* b) { return (b->size & kFreeBit) != 0; }
void SetFree(BlockHeader* b) { b->size |= kFreeBit; }
void SetUsed(BlockHeader* b) { b->size &= ~kFreeBit; }
bool IsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
void SetPrevFree(BlockHeader* b) { b->size |= kPrevFreeBit; }
void SetPrevUsed(BlockHeader* b) { b->size &= ~kPrevFreeBit; }

BlockHeader* BlockFromPtr(const void* ptr) {
  return reinterpret_cast<BlockHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) -
                                        kBlockStartOffset);
}
unsigned char* BlockToPtr(const BlockHeader* b) {
  return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(b)) + kBlockStartOffset;
}
BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset) {
  return reinterpret_cast<BlockHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) + offset);
}
BlockHeader* BlockPrev(const BlockHeader* b) { return b->prevPhys; }
// The next header begins one word before this block's space ends. With b at offset 0 and size 24,
// the space is 16 to 40, the next header starts at 32 and its size word is at 40.
BlockHeader* BlockNext(const BlockHeader* b) {
  return OffsetToBlock(BlockToPtr(b), (ptrdiff_t)BlockSize(b) - (ptrdiff_t)kBlockOverhead);
}
// Writes into the last word of b's space, so that word must not hold user data any more.
BlockHeader* BlockLinkNext(BlockHeader* b) {
  BlockHeader* next = BlockNext(b);
  next->prevPhys = b;
  return next;
}
// A block's state is stored twice, in its own free bit and in the next block's previous-free bit;
// merging relies on both agreeing.
void BlockMarkAsFree(BlockHeader* b) {
  BlockHeader* next = BlockLinkNext(b);
  SetPrevFree(next);
  SetFree(b);
}
// The old back link is left as plain user bytes; clearing the next block's flag is what keeps it
// from being read as a pointer.
void BlockMarkAsUsed(BlockHeader* b) {
  BlockHeader* next = BlockNext(b);
  SetPrevUsed(next);
  SetUsed(b);
}

// The mask works only for a power of two: AlignUp(20, 8) is 24.
size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
void* AlignPtr(const void* ptr, size_t align) {
  uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  return reinterpret_cast<void*>((p + (align - 1)) & ~(uintptr_t)(align - 1));
}

// A request rounded up to the alignment and the minimum size; 0 when it is
// 0 or too large.
size_t AdjustRequestSize(size_t size, size_t align) {
  // Testing the limit first also keeps the rounding below from wrapping. A request of 1 gives 24,
  // and one of 25 gives 32.
  if (size == 0 || size >= kBlockSizeMax) return 0;
  size_t aligned = AlignUp(size, align);
  return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

// Finds the list a block of exactly this size is filed in. Size 1000 has its top bit at 9; 1000 >>
// 4 is 62, less the leading 32 gives sl 30, and fl becomes 9 - 7 = 2. That list holds sizes 992 to
// 1007.
void MappingInsert(size_t size, int* fli, int* sli) {
  int fl, sl;
  if (size < kSmallBlockSize) {
    fl = 0;
    sl = (int)(size / (kSmallBlockSize / kSlIndexCount));
  } else {
    fl = FlsSizeT(size);
    // The shift leaves six bits with the top one set; the xor drops it, leaving 0 to 31.
    sl = (int)(size >> (fl - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
    fl -= kFlIndexShift - 1;
  }
  *fli = fl;
  *sli = sl;
}

// Rounds the size up to the next list so that any block of the list fits.
void MappingSearch(size_t size, int* fli, int* sli) {
  if (size >= (size_t{1} << kSlIndexCountLog2)) {
    // One less than the width of a list at this size. For 1000 it is 15, and 1015 maps to sl 31,
    // whose smallest block is 1008. Without it the search could return a block of 992. Below 256
    // the addition is at most 3 and never moves a multiple of 8 to another list.
    size_t round = (size_t{1} << (FlsSizeT(size) - kSlIndexCountLog2)) - 1;
    size += round;
  }
  MappingInsert(size, fli, sli);
}

// Free space is poisoned for AddressSanitizer while it sits on a free list,
// except the list links at its start and the last word, which holds the
// next block's back link.
void PoisonFree(BlockHeader* b) {
#if defined(__SANITIZE_ADDRESS__)
  size_t size = BlockSize(b);
  // A 24-byte block consists of nothing but the links and the last word, so there is nothing to
  // poison.
  if (size > 2 * sizeof(BlockHeader*) + kBlockOverhead)
    ASAN_POISON_MEMORY_REGION(BlockToPtr(b) + 2 * sizeof(BlockHeader*), size - 2 * sizeof(BlockHeader*) - kBlockOverhead);
#else
  (void)b;
#endif
}
void UnpoisonFree(BlockHeader* b) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(BlockToPtr(b), BlockSize(b));
#else
  (void)b;
#endif
}

// Finds the first non-empty list at or above the given one and answers its head, writing the
// list's indices back because the caller needs them to unlink the block.
BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli) {
  int fl = *fli;
  int sl = *sli;
  if (fl >= kFlIndexCount) return nullptr;  // the rounded request is beyond every list
  // Keeps the lists from sl upwards within the same class.
  unsigned int slMap = control->slBitmap[fl] & (~0u << sl);
  if (!slMap) {
    // This class has nothing large enough, so any block of a higher class will do. The comparison
    // avoids a shift by the full word width.
    unsigned int flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
    if (!flMap) return nullptr;
    fl = Ffs(flMap);
    *fli = fl;
    // Cannot be zero, since the first-level bit is set only for classes with a non-empty list.
    slMap = control->slBitmap[fl];
  }
  sl = Ffs(slMap);
  *sli = sl;
  return control->blocks[fl][sl];
}

// Unlinks a block from the list it is filed in. The terminator is a real header, so its links can
// be written like any other and the ends of a list need no special case.
void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl) {
  BlockHeader* prev = block->prevFree;
  BlockHeader* next = block->nextFree;
  next->prevFree = prev;
  prev->nextFree = next;
  if (control->blocks[fl][sl] == block) {
    // The bitmaps change only when the head goes; a first-level bit is cleared once its last list
    // is empty.
    control->blocks[fl][sl] = next;
    if (next == &control->blockNull) {
      control->slBitmap[fl] &= ~(1u << sl);
      if (!control->slBitmap[fl]) control->flBitmap &= ~(1u << fl);
    }
  }
  // Opens the whole block again before it is split, merged or handed out.
  UnpoisonFree(block);
}

// Pushes the block at the front, so the most recently freed block of a list is reused first.
void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl) {
  BlockHeader* current = control->blocks[fl][sl];
  block->nextFree = current;
  block->prevFree = &control->blockNull;
  current->prevFree = block;
  control->blocks[fl][sl] = block;
  control->flBitmap |= 1u << fl;
  control->slBitmap[fl] |= 1u << sl;
  // Comes last, after the links have been written.
  PoisonFree(block);
}

// The list is derived from the current size, so a block must be removed before its size changes;
// otherwise the wrong head and bitmap bits would be updated.
void BlockRemove(Control* control, BlockHeader* block) {
  int fl, sl;
  MappingInsert(BlockSize(block), &fl, &sl);
  RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block) {
  int fl, sl;
  MappingInsert(BlockSize(block), &fl, &sl);
  InsertFreeBlock(control, block, fl, sl);
}

// The remainder needs its own size word and at least 24 bytes: to keep 64, a block must have 96 or
// more.
bool BlockCanSplit(const BlockHeader* block, size_t size) { return BlockSize(block) >= sizeof(BlockHeader) + size; }

// Splits a block: the first keeps size bytes, the remainder becomes a free block.
BlockHeader* BlockSplit(BlockHeader* block, size_t size) {
  BlockHeader* remaining = OffsetToBlock(BlockToPtr(block), (ptrdiff_t)size - (ptrdiff_t)kBlockOverhead);
  // Read before the block's own size is overwritten. Splitting 104 at 64 leaves 104 - 72 = 32.
  size_t remainSize = BlockSize(block) - (size + kBlockOverhead);
  remaining->size = 0;
  SetBlockSize(remaining, remainSize);
  SetBlockSize(block, size);
  BlockMarkAsFree(remaining);
  return remaining;
}

// The absorbed block's size word becomes usable space too: 24 and 40 merge into 72. Adding a
// multiple of 8 leaves prev's flags intact.
BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block) {
  prev->size += BlockSize(block) + kBlockOverhead;
  BlockLinkNext(prev);
  return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* block) {
  if (IsPrevFree(block)) {
    // The back link may be read only after the flag test above.
    BlockHeader* prev = BlockPrev(block);
    BlockRemove(control, prev);
    block = BlockAbsorb(prev, block);
  }
  return block;
}

// The end sentinel is marked used, so a merge never runs past the pool.
BlockHeader* BlockMergeNext(Control* control, BlockHeader* block) {
  BlockHeader* next = BlockNext(block);
  if (IsFree(next)) {
    BlockRemove(control, next);
    block = BlockAbsorb(block, next);
  }
  return block;
}

// For a block still marked free: the tail is told that its predecessor is free, which
// BlockMarkAsUsed corrects afterwards.
void BlockTrimFree(Control* control, BlockHeader* block, size_t size) {
  if (BlockCanSplit(block, size)) {
    BlockHeader* remaining = BlockSplit(block, size);
    BlockLinkNext(block);
    SetPrevFree(remaining);
    BlockInsert(control, remaining);
  }
}

// For a block that stays in use: the tail may now touch a free block, so the two are merged before
// filing.
void BlockTrimUsed(Control* control, BlockHeader* block, size_t size) {
  if (BlockCanSplit(block, size)) {
    BlockHeader* remaining = BlockSplit(block, size);
    SetPrevUsed(remaining);
    remaining = BlockMergeNext(control, remaining);
    BlockInsert(control, remaining);
  }
}

// Returns the free leading gap of a free block to the lists and answers the rest.
BlockHeader* BlockTrimFreeLeading(Control* control, BlockHeader* block, size_t size) {
  BlockHeader* remaining = block;
  if (BlockCanSplit(block, size)) {
    // The split is one word short of the gap, because the second block's size word takes that
    // word. A gap of 32 leaves a front block of 24 and puts the second block's user space exactly
    // 32 bytes on.
    remaining = BlockSplit(block, size - kBlockOverhead);
    SetPrevFree(remaining);
    BlockLinkNext(block);
    BlockInsert(control, block);
  }
  return remaining;
}

// Answers a block already taken off its list, or null for a size of 0 or when nothing fits.
BlockHeader* BlockLocateFree(Control* control, size_t size) {
  if (!size) return nullptr;
  int fl = 0, sl = 0;
  MappingSearch(size, &fl, &sl);
  BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
  if (block == nullptr || block == &control->blockNull) return nullptr;
  RemoveFreeBlock(control, block, fl, sl);
  return block;
}

void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size) {
  if (!block) return nullptr;
  // The trim must come first, while the block still counts as free; marking it used then updates
  // whichever block follows it.
  BlockTrimFree(control, block, size);
  BlockMarkAsUsed(block);
  return BlockToPtr(block);
}

}  // namespace

size_t tlsf_size() { return sizeof(Control); }
size_t tlsf_align_size() { return kAlignSize; }
size_t tlsf_block_size_min() { return kBlockSizeMin; }
size_t tlsf_block_size_max() { return kBlockSizeMax; }
size_t tlsf_pool_overhead() { return kPoolOverhead; }
size_t tlsf_alloc_overhead() { return kBlockOverhead; }

size_t tlsf_block_size(const void* ptr) { return ptr ? BlockSize(BlockFromPtr(ptr)) : 0; }

tlsf_t tlsf_create(void* mem) {
  if (reinterpret_cast<uintptr_t>(mem) % kAlignSize != 0) {
    std::printf("tlsf_create: Memory must be aligned to %u bytes.\n", (unsigned)kAlignSize);
    return nullptr;
  }
  Control* control = static_cast<Control*>(mem);
  control->blockNull.prevPhys = nullptr;
  control->blockNull.size = 0;
  // Linking the terminator to itself lets list code follow and write its links without null tests.
  control->blockNull.nextFree = &control->blockNull;
  control->blockNull.prevFree = &control->blockNull;
  control->flBitmap = 0;
  for (int i = 0; i < kFlIndexCount; ++i) {
    control->slBitmap[i] = 0;
    for (int j = 0; j < kSlIndexCount; ++j) control->blocks[i][j] = &control->blockNull;
  }
  return control;
}

pool_t tlsf_add_pool(tlsf_t tlsf, void* mem, size_t bytes) {
  if (reinterpret_cast<uintptr_t>(mem) % kAlignSize != 0) {
    std::printf("tlsf_add_pool: Memory must be aligned by %u bytes.\n", (unsigned)kAlignSize);
    return nullptr;
  }
  // Of 1000 bytes, 984 become the first block; the sentinel's size word fills the last 8.
  size_t poolBytes = bytes < kPoolOverhead ? 0 : AlignDown(bytes - kPoolOverhead, kAlignSize);
  if (poolBytes < kBlockSizeMin || poolBytes > kBlockSizeMax) {
    std::printf("tlsf_add_pool: Memory size must be between %u and %u bytes.\n",
                (unsigned)(kPoolOverhead + kBlockSizeMin), (unsigned)(kPoolOverhead + kBlockSizeMax));
    return nullptr;
  }
  // The pool's first block starts one word before the pool, so its unused
  // back link lies outside it and its size word is the pool's first word.
  BlockHeader* block = OffsetToBlock(mem, -(ptrdiff_t)kBlockOverhead);
  block->size = 0;
  SetBlockSize(block, poolBytes);
  SetFree(block);
  // Nothing precedes the first block, so this flag stops a merge from reading the word before the
  // pool.
  SetPrevUsed(block);
  BlockInsert(static_cast<Control*>(tlsf), block);

  // A zero-size used sentinel closes the pool.
  BlockHeader* next = BlockLinkNext(block);
  next->size = 0;
  SetUsed(next);
  SetPrevFree(next);
  return mem;
}

tlsf_t tlsf_create_with_pool(void* mem, size_t bytes) {
  if (bytes < tlsf_size()) {
    std::printf("tlsf_add_pool: Memory size must be between %u and %u bytes.\n",
                (unsigned)(kPoolOverhead + kBlockSizeMin), (unsigned)(kPoolOverhead + kBlockSizeMax));
    return nullptr;
  }
  tlsf_t tlsf = tlsf_create(mem);
  if (!tlsf) return nullptr;
  if (!tlsf_add_pool(tlsf, static_cast<unsigned char*>(mem) + tlsf_size(), bytes - tlsf_size())) return nullptr;
  return tlsf;
}

void* tlsf_malloc(tlsf_t tlsf, size_t size) {
  Control* control = static_cast<Control*>(tlsf);
  // A refused size becomes 0, and the two calls below pass that on as null.
  size_t adjust = AdjustRequestSize(size, kAlignSize);
  BlockHeader* block = BlockLocateFree(control, adjust);
  return BlockPrepareUsed(control, block, adjust);
}

void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size) {
  Control* control = static_cast<Control*>(tlsf);
  if (align == 0 || (align & (align - 1)) != 0) return nullptr;
  size_t adjust = AdjustRequestSize(size, kAlignSize);
  if (adjust == 0) return nullptr;
  // Room for the request, the alignment and a free block in front of it.
  const size_t gapMinimum = sizeof(BlockHeader);
  if (align > kBlockSizeMax || adjust > kBlockSizeMax - align - gapMinimum) return nullptr;
  size_t sizeWithGap = AdjustRequestSize(adjust + align + gapMinimum, align);
  // Every block is already 8-aligned, so smaller alignments need no extra room.
  size_t alignedSize = align <= kAlignSize ? adjust : sizeWithGap;
  if (alignedSize == 0) return nullptr;

  BlockHeader* block = BlockLocateFree(control, alignedSize);
  if (block) {
    unsigned char* ptr = BlockToPtr(block);
    unsigned char* aligned = static_cast<unsigned char*>(AlignPtr(ptr, align));
    size_t gap = (size_t)(aligned - ptr);
    // A gap too small to be a free block moves to the next aligned address.
    if (gap && gap < gapMinimum) {
      size_t gapRemain = gapMinimum - gap;
      // Moves by at least one alignment step and far enough to fit a free block. With align 16 and
      // a gap of 8, 24 bytes are missing, and the next aligned address makes the gap 40.
      size_t offset = gapRemain > align ? gapRemain : align;
      aligned = static_cast<unsigned char*>(AlignPtr(aligned + offset, align));
      gap = (size_t)(aligned - ptr);
    }
    if (gap) block = BlockTrimFreeLeading(control, block, gap);
  }
  return BlockPrepareUsed(control, block, adjust);
}

void tlsf_free(tlsf_t tlsf, void* ptr) {
  if (!ptr) return;
  Control* control = static_cast<Control*>(tlsf);
  BlockHeader* block = BlockFromPtr(ptr);
  // Marking comes before merging, as it writes the back link and flag that the block after it will
  // need. The merged block is filed once, under its final size.
  BlockMarkAsFree(block);
  block = BlockMergePrev(control, block);
  block = BlockMergeNext(control, block);
  BlockInsert(control, block);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size) {
  Control* control = static_cast<Control*>(tlsf);
  if (ptr && size == 0) {
    tlsf_free(tlsf, ptr);
    return nullptr;
  }
  if (!ptr) return tlsf_malloc(tlsf, size);

  BlockHeader* block = BlockFromPtr(ptr);
  BlockHeader* next = BlockNext(block);
  size_t curSize = BlockSize(block);
  size_t combined = curSize + BlockSize(next) + kBlockOverhead;
  size_t adjust = AdjustRequestSize(size, kAlignSize);
  if (adjust == 0) return nullptr;  // too large: the block stays as it was

  // Moving is needed only when the next block cannot supply the growth. A block of 40 before a
  // free one of 56 can reach 40 + 56 + 8 = 104 in place.
  if (adjust > curSize && (!IsFree(next) || adjust > combined)) {
    void* p = tlsf_malloc(tlsf, size);
    if (p) {
      std::memcpy(p, ptr, curSize < size ? curSize : size);
      // Freed only after the copy; if the allocation fails, the old block stays valid.
      tlsf_free(tlsf, ptr);
    }
    return p;
  }
  // Grow into the next free block when needed, then give back the tail.
  if (adjust > curSize) {
    BlockMergeNext(control, block);
    // The merge leaves the following block marked as having a free predecessor; this clears it.
    BlockMarkAsUsed(block);
  }
  BlockTrimUsed(control, block, adjust);
  return ptr;
}
