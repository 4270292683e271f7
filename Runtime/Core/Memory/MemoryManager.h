#pragma once
// Labelled allocation entry points. Every engine allocation goes through one
// of these; the memory manager routes the label to its allocator.
#include <new>
#include <string>
#include <utility>
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Threads/Mutex.h"

enum AllocateOptions : UInt32
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // silent null instead of the report
};

// Sizes above 2^31 - 1 are refused (null, after the report unless silent).
// Alignment is rounded up to a multiple of 16; it must then be a power of two
// up to 65536.
void* LabelNew(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* MallocWithLabel(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line);
// Null leaves the old block as it was. A null pointer allocates.
void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line);
// Memory of any allocator may be released under any label (the owner is searched).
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

class BaseAllocator;
class StackAllocator;
template<class StackType> class TLSAllocator;
template<class T, MemLabelId Label, size_t Align> class stl_allocator;
// The same type as TempString: a short-lived text under TempAlloc.
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAlloc, 16>> MemoryReportText;
struct GfxAllocationMap;

// The one process-wide manager that maps labels to allocators. Before full
// initialisation and after the main thread's clean-up every label goes to the
// fallback allocator. It takes no lock on the allocation paths: each
// allocator guards itself and the temporary stacks are per thread.
class MemoryManager
{
public:
    static constexpr size_t kArenaBytes = 8192;
    static constexpr int kMaxAllocators = 16;
    static constexpr UInt32 kFallbackPoolSize = 1048576;
    static constexpr UInt32 kMainThreadStackSize = 131072;
    static constexpr UInt32 kThreadStackSize = 65536;

    // Builds the fallback allocator inside arena (16-byte aligned, at least
    // kArenaBytes; the caller keeps it) and points every label at it. The
    // process manager is GetMemoryManager(); other instances are for tests.
    MemoryManager(void* arena, size_t arenaBytes);
    // Destroys the allocators (test instances; the process manager lives on).
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line);
    void* Reallocate(void* pointer, size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line);
    void Deallocate(void* pointer, MemLabelId label);
    // The allocator that handed out pointer, or null.
    BaseAllocator* FindOwningAllocator(const void* pointer);
    // The label table's allocator; null for a label outside 0-85.
    BaseAllocator* GetAllocator(MemLabelId label);

    // First thing on every thread that uses TempAlloc; on the main thread it
    // also runs the full initialisation once. Again on the same thread: nothing.
    void ThreadInitialize();
    // Last thing on such a thread; on the main thread it also shuts routing down.
    void ThreadCleanup();
    // Once a frame with false; at runtime clean-up with true.
    void FrameMaintenance(bool inCleanup);
    void BeginScriptHeapWalk() {}
    void EndScriptHeapWalk() {}

    // Prints the out-of-memory report (with the overview) and reports it; not fatal.
    void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int line, const char* file);
    // Appends "Memory overview" and one line per registered allocator.
    void AppendMemoryOverview(MemoryReportText& text);

    // Registry of graphics allocations by key (an address or a tagged handle).
    // owner null means the key itself. A key already present is reported and kept.
    void RegisterGfxAllocation(uintptr_t key, SInt64 size, const void* owner, const char* file, int line);
    void UnregisterGfxAllocation(uintptr_t key); // 0 and absent keys are ignored
    // The registered size of a key, -1 when absent (64-bit: render targets outgrow int32).
    SInt64 GetGfxAllocationSize(uintptr_t key);

    bool IsInitialized() const { return m_Initialized; }
    bool IsRouting() const { return m_Routing; }
    BaseAllocator* GetFallbackAllocator() const { return m_Fallback; }
    TLSAllocator<StackAllocator>* GetTemporaryAllocator() const { return m_Temporary; }
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const;

private:
    template<class T, class... Args> T* NewInArena(Args&&... args);
    void FullInitialize();
    void RegisterAllocator(BaseAllocator* allocator);
    BaseAllocator* LabelAllocator(MemLabelId label) const;

    int m_AllocatorCount = 0;
    bool m_Initialized = false;
    bool m_Routing = false;
    TLSAllocator<StackAllocator>* m_Temporary = nullptr;
    BaseAllocator* m_Fallback = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    BaseAllocator* m_Labels[kMemLabelCount] = {};

    char* m_Arena;
    size_t m_ArenaBytes;
    size_t m_ArenaUsed = 0;
    TLSAllocator<StackAllocator>* m_BuiltTemporary = nullptr; // kept after clean-up clears m_Temporary
    Mutex m_GfxMutex;
    GfxAllocationMap* m_GfxAllocations = nullptr;
};

// The process manager, created on first use in a static arena (no heap).
MemoryManager& GetMemoryManager();

void RegisterGfxAllocation(uintptr_t key, SInt64 size, const void* owner, const char* file, int line);
void UnregisterGfxAllocation(uintptr_t key);
