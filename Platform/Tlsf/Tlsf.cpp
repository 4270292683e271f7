#include "Platform/Tlsf/Tlsf.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

// Block layout (offsets from the block address b, all pointer-aligned):
//   b + 0   previous physical block; this word is the last word of the
//           previous block's payload and means something only while that
//           block is free
//   b + 8   payload size, low bits: this block free, previous block free
//   b + 16  payload = user pointer; while free: next and previous free block
// The next physical block starts at b + 8 + size. A pool ends in a sentinel
// block of size 0 that is always in use, so no walk needs a bounds test.
//
// Every header word may sit in what was (or will be) user memory, so all of
// them are read and written through memcpy, never through a struct overlay.

namespace
{
constexpr size_t kWord = sizeof(void*);
constexpr size_t kAlignLog2 = 3;
static_assert(size_t(1) << kAlignLog2 == kWord, "blocks are pointer-aligned");

constexpr int kSlLog2 = 5; // 32 linear steps per power of two
constexpr int kSlCount = 1 << kSlLog2;
constexpr int kFlShift = kSlLog2 + kAlignLog2; // below 2^8 one step is one alignment unit
constexpr size_t kSmallBlock = size_t(1) << kFlShift;
constexpr int kFlMax = 30; // highest bit of a block size: blocks go up to 1 GB
constexpr int kFlCount = kFlMax - kFlShift + 2; // level 0 is the small range

constexpr size_t kPrevPhysOffset = 0;
constexpr size_t kSizeOffset = kWord;
constexpr size_t kPayloadOffset = 2 * kWord;
constexpr size_t kNextFreeOffset = kPayloadOffset;
constexpr size_t kPrevFreeOffset = kPayloadOffset + kWord;

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagMask = kWord - 1;

// A free block holds two links and the next block's back link.
constexpr size_t kMinBlock = 3 * kWord;
constexpr size_t kMaxBlock = size_t(1) << kFlMax;
// First block's back link and size word, plus the sentinel's size word.
constexpr size_t kPoolOverhead = 3 * kWord;
} // namespace

namespace tlsf
{
struct Control
{
    uint32_t flBitmap; // bit f: some list of level f is non-empty
    uint32_t slBitmap[kFlCount]; // bit s of word f: heads[f][s] is non-empty
    char* sentinel; // end-of-pool block
    char* heads[kFlCount][kSlCount]; // free lists, null when empty
};
} // namespace tlsf

using tlsf::Control;

namespace
{
constexpr size_t kMinPoolSize = sizeof(Control) + kPoolOverhead + kMinBlock;
constexpr size_t kMaxPoolSize = sizeof(Control) + kPoolOverhead + kMaxBlock;
static_assert(kMaxPoolSize <= UINT32_MAX, "bounds are printed with %u");
static_assert(kFlCount < 32 && kSlCount <= 32, "bitmaps are 32-bit words");

template <typename T> T Load(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void Store(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

size_t SizeWord(const char* b) { return Load<size_t>(b + kSizeOffset); }
size_t SizeOf(const char* b) { return SizeWord(b) & ~kFlagMask; }
bool IsFree(const char* b) { return (SizeWord(b) & kFreeBit) != 0; }
bool IsPrevFree(const char* b) { return (SizeWord(b) & kPrevFreeBit) != 0; }

void SetSize(char* b, size_t size) { Store(b + kSizeOffset, size | (SizeWord(b) & kFlagMask)); }

void SetFlag(char* b, size_t flag, bool on)
{
    size_t word = SizeWord(b);
    Store(b + kSizeOffset, on ? (word | flag) : (word & ~flag));
}

char* PrevPhysical(const char* b) { return Load<char*>(b + kPrevPhysOffset); }
char* NextFree(const char* b) { return Load<char*>(b + kNextFreeOffset); }
char* PrevFree(const char* b) { return Load<char*>(b + kPrevFreeOffset); }
void SetPrevPhysical(char* b, char* prev) { Store(b + kPrevPhysOffset, prev); }
void SetNextFree(char* b, char* next) { Store(b + kNextFreeOffset, next); }
void SetPrevFree(char* b, char* prev) { Store(b + kPrevFreeOffset, prev); }

char* NextPhysical(char* b) { return b + kSizeOffset + SizeOf(b); }
char* FromUser(const void* p) { return const_cast<char*>(static_cast<const char*>(p)) - kPayloadOffset; }
void* ToUser(char* b) { return b + kPayloadOffset; }

char* FirstBlock(Control* c) { return reinterpret_cast<char*>(c) + sizeof(Control); }

int HighBit(size_t x) { return std::bit_width(x) - 1; }

struct Mapping
{
    int fl;
    int sl;
};

// The class of a free block of this size.
Mapping MapSize(size_t size)
{
    if (size < kSmallBlock)
        return {0, int(size >> kAlignLog2)};
    int h = HighBit(size);
    return {h - (kFlShift - 1), int((size >> (h - kSlLog2)) & (kSlCount - 1))};
}

// Usable size a request is cut to: aligned, at least a minimum block, and
// rounded up to the lower bound of its class, so every block on that class's
// list is large enough and a freed block goes back to the same class.
size_t ClassSize(size_t request)
{
    size_t size = (request + kWord - 1) & ~(kWord - 1);
    if (size < kMinBlock)
        size = kMinBlock;
    if (size >= kSmallBlock)
    {
        size_t step = size_t(1) << (HighBit(size) - kSlLog2);
        size = (size + step - 1) & ~(step - 1);
    }
    return size;
}

void InsertFree(Control* c, char* b)
{
    Mapping m = MapSize(SizeOf(b));
    char* head = c->heads[m.fl][m.sl];
    SetNextFree(b, head);
    SetPrevFree(b, nullptr);
    if (head)
        SetPrevFree(head, b);
    c->heads[m.fl][m.sl] = b;
    c->slBitmap[m.fl] |= 1u << m.sl;
    c->flBitmap |= 1u << m.fl;
}

void RemoveFree(Control* c, char* b)
{
    Mapping m = MapSize(SizeOf(b));
    char* next = NextFree(b);
    char* prev = PrevFree(b);
    if (next)
        SetPrevFree(next, prev);
    if (prev)
    {
        SetNextFree(prev, next);
        return;
    }
    c->heads[m.fl][m.sl] = next;
    if (!next)
    {
        c->slBitmap[m.fl] &= ~(1u << m.sl);
        if (c->slBitmap[m.fl] == 0)
            c->flBitmap &= ~(1u << m.fl);
    }
}

// First free block of a class at or above the one of size (a class bound).
char* FindFree(Control* c, size_t size)
{
    Mapping m = MapSize(size);
    uint32_t sl = c->slBitmap[m.fl] & (~0u << m.sl);
    int fl = m.fl;
    if (!sl)
    {
        uint32_t fls = c->flBitmap & (~0u << (fl + 1));
        if (!fls)
            return nullptr;
        fl = std::countr_zero(fls);
        sl = c->slBitmap[fl];
    }
    return c->heads[fl][std::countr_zero(sl)];
}

// Absorbs b, the physical successor of a, into a. Flags of a stay.
void Absorb(char* a, char* b)
{
    SetSize(a, SizeOf(a) + kSizeOffset + SizeOf(b));
}

// Marks a block that is in no list free, merges it with free neighbours and
// lists the result.
void ReleaseBlock(Control* c, char* b)
{
    SetFlag(b, kFreeBit, true);
    if (IsPrevFree(b))
    {
        char* prev = PrevPhysical(b);
        RemoveFree(c, prev);
        Absorb(prev, b);
        b = prev;
    }
    char* next = NextPhysical(b);
    if (IsFree(next))
    {
        RemoveFree(c, next);
        Absorb(b, next);
        next = NextPhysical(b);
    }
    SetPrevPhysical(next, b);
    SetFlag(next, kPrevFreeBit, true);
    InsertFree(c, b);
}

// Cuts a used block down to size and frees the tail when it can hold a block.
void TrimUsed(Control* c, char* b, size_t size)
{
    size_t total = SizeOf(b);
    if (total < size + kSizeOffset + kMinBlock)
        return;
    SetSize(b, size);
    char* rest = NextPhysical(b);
    Store(rest + kSizeOffset, total - size - kSizeOffset); // used, previous used
    ReleaseBlock(c, rest);
}

void MarkUsed(char* b)
{
    SetFlag(b, kFreeBit, false);
    SetFlag(NextPhysical(b), kPrevFreeBit, false);
}

// A block address inside the pool, before the sentinel, on a word boundary.
// Compared as integers: a corrupted link or a foreign pointer may point anywhere.
bool InPool(Control* c, const char* b)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(b);
    uintptr_t first = reinterpret_cast<uintptr_t>(FirstBlock(c));
    return at >= first && at < reinterpret_cast<uintptr_t>(c->sentinel) && (at - first) % kWord == 0;
}

// Room from b to the sentinel for b's header and payload.
bool FitsBeforeSentinel(Control* c, const char* b, size_t size)
{
    return size <= reinterpret_cast<uintptr_t>(c->sentinel) - reinterpret_cast<uintptr_t>(b) - kSizeOffset;
}

// A pointer this pool handed out and has not taken back, as far as a cheap
// test can tell.
bool IsLiveBlock(Control* c, const void* p, const char* operation)
{
    const char* b = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) - kPayloadOffset);
    bool inPool = InPool(c, b);
    if (inPool && !IsFree(b))
        return true;
    std::printf("%s: %p is %s.\n", operation, p, inPool ? "already free" : "not a block of this pool");
    std::fflush(stdout);
    return false;
}
} // namespace

namespace tlsf
{
size_t MinPoolSize() { return kMinPoolSize; }
size_t MaxPoolSize() { return kMaxPoolSize; }

Pool Create(void* memory, size_t bytes)
{
    if (bytes < kMinPoolSize || bytes > kMaxPoolSize)
    {
        std::printf("tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(kMinPoolSize),
                    unsigned(kMaxPoolSize));
        std::fflush(stdout);
        return nullptr;
    }
    if (!memory || reinterpret_cast<uintptr_t>(memory) % alignof(Control) != 0)
    {
        std::printf("tlsf_create: Memory must be non-null and aligned to %u bytes.\n", unsigned(alignof(Control)));
        std::fflush(stdout);
        return nullptr;
    }

    Control* c = new (memory) Control{};
    char* first = FirstBlock(c);
    size_t size = (bytes - sizeof(Control) - kPoolOverhead) & ~(kWord - 1);
    Store<char*>(first + kPrevPhysOffset, nullptr);
    Store(first + kSizeOffset, size); // used until released below
    c->sentinel = NextPhysical(first);
    Store(c->sentinel + kSizeOffset, size_t(0));
    ReleaseBlock(c, first);
    return c;
}

void* Allocate(Pool pool, size_t size)
{
    if (!pool || size == 0 || size > kMaxBlock)
        return nullptr;
    size_t want = ClassSize(size);
    if (want > kMaxBlock)
        return nullptr;
    char* b = FindFree(pool, want);
    if (!b)
        return nullptr;
    RemoveFree(pool, b);
    MarkUsed(b);
    TrimUsed(pool, b, want);
    return ToUser(b);
}

void Free(Pool pool, void* block)
{
    if (!pool || !block || !IsLiveBlock(pool, block, "tlsf_free"))
        return;
    ReleaseBlock(pool, FromUser(block));
}

void* Reallocate(Pool pool, void* block, size_t size)
{
    if (!pool)
        return nullptr;
    if (!block)
        return Allocate(pool, size);
    if (!IsLiveBlock(pool, block, "tlsf_realloc"))
        return nullptr;
    if (size == 0)
    {
        Free(pool, block);
        return nullptr;
    }
    if (size > kMaxBlock)
        return nullptr;

    char* b = FromUser(block);
    size_t have = SizeOf(b);
    size_t want = ClassSize(size);
    if (want <= have)
    {
        TrimUsed(pool, b, want);
        return block;
    }
    char* next = NextPhysical(b);
    if (IsFree(next) && have + kSizeOffset + SizeOf(next) >= want)
    {
        RemoveFree(pool, next);
        Absorb(b, next);
        MarkUsed(b);
        TrimUsed(pool, b, want);
        return block;
    }
    void* moved = Allocate(pool, size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, have < size ? have : size);
    ReleaseBlock(pool, b);
    return moved;
}

size_t BlockSize(const void* block)
{
    return block ? SizeOf(FromUser(block)) : 0;
}

bool Check(Pool pool)
{
    if (!pool)
        return false;
    Control* c = pool;
    char* first = FirstBlock(c);
    char* sentinel = c->sentinel;
    if (!InPool(c, first)) // the sentinel must lie behind the first block
        return false;
    if ((reinterpret_cast<uintptr_t>(sentinel) - reinterpret_cast<uintptr_t>(first)) % kWord != 0 ||
        (SizeWord(sentinel) & ~kPrevFreeBit) != 0)
        return false;

    // Physical chain: sizes stay inside the pool, flags and back links agree,
    // no two free blocks touch.
    size_t freeBlocks = 0;
    bool prevFree = false;
    char* prev = nullptr;
    for (char* b = first; b != sentinel; b = NextPhysical(b))
    {
        size_t size = SizeOf(b);
        if (size < kMinBlock || size > kMaxBlock || !FitsBeforeSentinel(c, b, size))
            return false;
        if (IsPrevFree(b) != prevFree || (prevFree && PrevPhysical(b) != prev))
            return false;
        bool isFree = IsFree(b);
        if (isFree && prevFree)
            return false;
        freeBlocks += isFree;
        prevFree = isFree;
        prev = b;
    }
    if (IsPrevFree(sentinel) != prevFree || (prevFree && PrevPhysical(sentinel) != prev))
        return false;

    // Free lists: bitmaps match the heads, every listed block is a free block
    // of that class with intact links, and the lists hold every free block.
    size_t listed = 0;
    for (int fl = 0; fl < kFlCount; ++fl)
    {
        if (((c->flBitmap >> fl) & 1u) != (c->slBitmap[fl] != 0 ? 1u : 0u))
            return false;
        for (int sl = 0; sl < kSlCount; ++sl)
        {
            char* b = c->heads[fl][sl];
            if (((c->slBitmap[fl] >> sl) & 1u) != (b != nullptr ? 1u : 0u))
                return false;
            for (char* before = nullptr; b; before = b, b = NextFree(b))
            {
                if (++listed > freeBlocks || !InPool(c, b))
                    return false;
                size_t size = SizeOf(b);
                if (size < kMinBlock || !FitsBeforeSentinel(c, b, size) || !IsFree(b) || IsPrevFree(b))
                    return false;
                Mapping m = MapSize(size);
                if (m.fl != fl || m.sl != sl || PrevFree(b) != before || IsFree(NextPhysical(b)))
                    return false;
            }
        }
    }
    if (c->flBitmap >> kFlCount != 0)
        return false;
    return listed == freeBlocks;
}

void Walk(Pool pool, Walker walker, void* user)
{
    if (!pool || !walker)
        return;
    for (char* b = FirstBlock(pool); b != pool->sentinel; b = NextPhysical(b))
        walker(ToUser(b), SizeOf(b), !IsFree(b), user);
}
} // namespace tlsf
