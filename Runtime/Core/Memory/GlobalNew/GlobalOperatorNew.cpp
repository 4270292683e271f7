// Replacement of the global operator new/delete for the engine's executables.
// C++ forbids the throwing forms from returning null, so when the labelled
// allocation fails (it has already reported) the process ends with the
// out-of-memory message; the nothrow forms return null.
#include <cstdio>
#include <cstdlib>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

static void* NewOrDie(size_t size, bool array)
{
    void* p = array ? GlobalOperatorNewArray(size) : GlobalOperatorNew(size);
    if (p == nullptr)
    {
        std::fputs("Could not allocate memory: System out of memory!\n", stderr);
        std::abort();
    }
    return p;
}

static void* AlignedNew(size_t size, std::align_val_t al)
{
    return MallocWithLabel(size ? size : 4, static_cast<size_t>(al), kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new(size_t size) { return NewOrDie(size, false); }
void* operator new[](size_t size) { return NewOrDie(size, true); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return GlobalOperatorNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return GlobalOperatorNewArray(size); }
void* operator new(size_t size, std::align_val_t al)
{
    void* p = AlignedNew(size, al);
    if (p == nullptr)
    {
        std::fputs("Could not allocate memory: System out of memory!\n", stderr);
        std::abort();
    }
    return p;
}
void* operator new[](size_t size, std::align_val_t al) { return operator new(size, al); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return AlignedNew(size, al); }
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return AlignedNew(size, al); }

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
