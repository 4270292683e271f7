// Replacement of the global operator new/delete for the engine's executables.
// C++ forbids the throwing forms from returning null, so when the labelled
// allocation fails (it has already reported) the process ends with the
// out-of-memory message; the nothrow forms return null. Sizes above what the
// allocators take are refused by the manager before they are narrowed.
#include <cstdio>
#include <cstdlib>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

[[noreturn]] static void OutOfMemory()
{
    std::fputs("Could not allocate memory: System out of memory!\n", stderr);
    std::abort();
}

static void* AlignedNew(size_t size, std::align_val_t alignment, bool array)
{
    return MallocWithLabel(size != 0 ? size : 4, static_cast<size_t>(alignment), kMemNewDelete, 0,
                           array ? "Overloaded New[]" : "Overloaded New", 0);
}

static void* Checked(void* p)
{
    if (p == nullptr)
        OutOfMemory();
    return p;
}

void* operator new(size_t size) { return Checked(GlobalOperatorNew(size)); }
void* operator new[](size_t size) { return Checked(GlobalOperatorNewArray(size)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return GlobalOperatorNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return GlobalOperatorNewArray(size); }
void* operator new(size_t size, std::align_val_t al) { return Checked(AlignedNew(size, al, false)); }
void* operator new[](size_t size, std::align_val_t al) { return Checked(AlignedNew(size, al, true)); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return AlignedNew(size, al, false); }
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return AlignedNew(size, al, true); }

void operator delete(void* p) noexcept { GlobalOperatorDelete(p); }
void operator delete[](void* p) noexcept { GlobalOperatorDeleteArray(p); }
void operator delete(void* p, size_t) noexcept { GlobalOperatorDelete(p); }
void operator delete[](void* p, size_t) noexcept { GlobalOperatorDeleteArray(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GlobalOperatorDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GlobalOperatorDeleteArray(p); }
void operator delete(void* p, std::align_val_t) noexcept { GlobalOperatorDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { GlobalOperatorDeleteArray(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { GlobalOperatorDelete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { GlobalOperatorDeleteArray(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { GlobalOperatorDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { GlobalOperatorDeleteArray(p); }
