#pragma once
// Labelled allocation entry points. Every engine allocation goes through one
// of these; the memory manager routes the label to its allocator.
#include <new>
#include <utility>
#include "Runtime/Core/Memory/MemLabel.h"

enum AllocateOptions : UInt32
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // silent null instead of the report
};

// Sizes above 2^31 - 1 are refused (null). Alignment is rounded up to 16.
void* LabelNew(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* MallocWithLabel(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line);
void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line);
void FreeWithLabel(void* pointer, MemLabelId label); // null is ignored

// Bodies of the global operator new/delete: label NewDelete, size 0 becomes 4,
// null after the report, never throw.
void* GlobalOperatorNew(size_t size);
void* GlobalOperatorNewArray(size_t size);
void GlobalOperatorDelete(void* pointer);
void GlobalOperatorDeleteArray(void* pointer);

#define VELMO_MALLOC(label, size) MallocWithLabel((size), 16, (label), 0, __FILE__, __LINE__)
#define VELMO_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), 0, __FILE__, __LINE__)
#define VELMO_REALLOC(label, ptr, size) ReallocWithLabel((ptr), (size), 16, (label), 0, __FILE__, __LINE__)
#define VELMO_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Labelled placement of engine objects and records: the owner destroys with
// VELMO_DELETE under the same label.
#define VELMO_NEW(type, label) new (LabelNew(sizeof(type), (label), alignof(type) > 16 ? alignof(type) : 16, __FILE__, __LINE__)) type

template<class T>
inline void VelmoDelete(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(object)), label);
}
#define VELMO_DELETE(ptr, label) VelmoDelete((ptr), (label))

// The one process-wide manager that maps labels to allocators.
// (Provisional declaration: the labelled allocators extend it.)
class MemoryManager
{
public:
    // First thing on every thread that uses TempAlloc; on the main thread it
    // also runs the full initialisation once.
    void ThreadInitialize();
    // Last thing on such a thread.
    void ThreadCleanup();
    // Once a frame with false; at runtime clean-up with true.
    void FrameMaintenance(bool inCleanup);
};

MemoryManager& GetMemoryManager();
