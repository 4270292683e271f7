#pragma once
// Two-level segregated-fit pool: constant-time allocate and free inside one
// block of memory that the caller provides and keeps. Sizes fall into classes:
// a first level per power of two and 32 linear steps inside each, so a request
// rounded to a multiple of 2^(h-5) (h = index of its highest set bit, h >= 8)
// is exactly one class. Below 256 bytes the classes are 8 bytes apart.
// Not thread-safe: the owner locks around calls when it shares a pool.
#include <cstddef>

namespace tlsf
{
typedef struct Control* Pool;

// Smallest and largest byte counts Create accepts (both fit in 32 bits).
size_t MinPoolSize();
size_t MaxPoolSize();

// Builds a pool over memory[0, bytes): the control structure at its start, the
// blocks behind it. The caller owns memory and keeps it alive and untouched
// while the pool is in use; there is no destroy, the caller just drops it.
// Null, with a message on stdout, when bytes lies outside
// [MinPoolSize, MaxPoolSize] or memory is null or not pointer-aligned.
Pool Create(void* memory, size_t bytes);

// A block of at least size usable bytes, pointer-aligned; null for size 0 or
// when no free block is large enough.
void* Allocate(Pool pool, size_t size);

// Returns a block of this pool; null is ignored. A block that is already free
// or lies outside the pool is reported on stdout and ignored.
void Free(Pool pool, void* block);

// Resizes a block, keeping its first min(old, new) bytes. Null block: Allocate;
// size 0: Free and null. Shrinks and grows in place when it can, else moves.
// Null when no memory can be had; the old block then stays valid and unchanged.
void* Reallocate(Pool pool, void* block, size_t size);

// Usable bytes of a used block (the size class it was cut to); 0 for null.
size_t BlockSize(const void* block);

// Full consistency check of bitmaps, free lists and physical block chain;
// true when everything agrees. Safe on a corrupted pool (reads stay inside it).
bool Check(Pool pool);

// Calls walker once per block in address order with the block's user pointer,
// its usable size and whether it is allocated. The walker must not change the pool.
typedef void (*Walker)(void* block, size_t size, bool used, void* user);
void Walk(Pool pool, Walker walker, void* user);
} // namespace tlsf
