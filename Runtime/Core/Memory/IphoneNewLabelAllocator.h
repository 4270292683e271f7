#pragma once
// Thin allocator behind the global operator new: the C library's heap. It
// tracks its live blocks (pointer and requested size) so that Contains never
// has to ask the C library about a pointer it did not hand out. It keeps no
// statistics: its counters stay 0.
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}
    ~IphoneNewLabelAllocator() override; // forgets the tracking; blocks stay with their users

    // Alignments above the C library's own 16 bytes are honoured too.
    void* Allocate(UInt32 size, UInt32 alignment) override;
    void* Reallocate(void* pointer, UInt32 size, UInt32 alignment) override;
    void Deallocate(void* pointer) override;
    bool Contains(const void* pointer) override;
    // The requested size of a tracked block; 0 for any other pointer.
    UInt32 GetAllocationSize(const void* pointer) override;
    // The C library's size of a tracked block (at least the requested size); 0 otherwise.
    virtual size_t GetCLibBlockSize(const void* pointer);

private:
    struct Slot
    {
        uintptr_t key; // 0 empty, 1 removed
        UInt32 size;
    };
    Slot* FindSlot(const void* pointer);
    bool Insert(const void* pointer, UInt32 size);
    bool Grow();

    Mutex m_Mutex;
    Slot* m_Slots = nullptr;
    UInt32 m_Capacity = 0; // a power of two
    UInt32 m_Live = 0;
    UInt32 m_Removed = 0;
};
