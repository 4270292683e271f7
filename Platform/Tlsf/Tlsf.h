#pragma once
// Two-level segregated-fit pool: constant-time allocation inside one block of
// memory the caller provides and keeps. (Provisional header; the real pool lands next.)
#include <cstddef>

namespace tlsf
{
typedef struct Control* Pool;

size_t MinPoolSize();
size_t MaxPoolSize();
// Builds a pool over memory[0, bytes); null (with the bounds message printed)
// when bytes lies outside [MinPoolSize, MaxPoolSize]. The caller owns memory.
Pool Create(void* memory, size_t bytes);
void* Allocate(Pool pool, size_t size);
void Free(Pool pool, void* block);
void* Reallocate(Pool pool, void* block, size_t size);
size_t BlockSize(const void* block);
bool Check(Pool pool);
typedef void (*Walker)(void* block, size_t size, bool used, void* user);
void Walk(Pool pool, Walker walker, void* user);
} // namespace tlsf
