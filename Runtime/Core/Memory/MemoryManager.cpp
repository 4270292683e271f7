/*
 * Routes each allocation by its label to one of a fixed set of allocators that are built inside a
 * caller-supplied arena. It runs in three phases: at first only the fallback allocator exists; the
 * main thread's ThreadInitialize builds the others, fills m_Labels and sets m_Routing; the main
 * thread's ThreadCleanup destroys them and returns to the fallback. Deallocate and Reallocate try
 * the label's allocator first and then search all of them, so a block may outlive a phase or
 * arrive under another label. A separate registry, guarded by m_GfxMutex, records graphics
 * allocations by key, and the free functions at the end forward to the process-wide manager.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/VelmoDefaultAllocator.h"
#include "Runtime/Core/Threads/CurrentThread.h"

static_assert(std::is_same<MemoryReportText, TempString>::value, "the report text is a TempString");

typedef VelmoDefaultAllocator<LowLevelAllocator> LabelAllocatorType;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocatorType;
typedef TLSAllocator<StackAllocator> TemporaryAllocatorType;

// file is kept as a bare pointer, so the string must outlive the entry; a __FILE__ literal does.
struct GfxAllocationEntry
{
    uintptr_t key;
    SInt64 size;
    uintptr_t owner;
    const char* file;
    int line;
};
// A struct rather than a typedef, so that the header can declare it without including the map. Its
// nodes are allocated under kMemMemoryProfiler, while the map object itself is created under
// kMemNewDelete.
struct GfxAllocationMap
    : std::map<uintptr_t, GfxAllocationEntry, std::less<uintptr_t>,
               stl_allocator<std::pair<const uintptr_t, GfxAllocationEntry>, kMemMemoryProfiler>>
{
};

// Indexed by label, so the order must match MemLabelIdentifier. The compiler does not object to a
// shorter list: the missing entries at the end would be null.
static const char* const kMemLabelNames[kMemLabelCount] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager",
    "DynamicGeometry", "VertexData", "ImmediateGeometry", "Geometry", "BatchedGeometry",
    "Particles", "Texture", "Shader", "TextureCache", "GfxDevice", "GfxThread", "Animation",
    "Audio", "AudioData", "AudioProcessing", "FMOD", "FMODStream", "FMODSample",
    "FMODExtraDSP", "Font", "Physics", "Serialization", "Input", "IO", "IO2", "ThreadStack",
    "TextAsset", "GarbageCollector", "GLib", "GLibImage", "Mono", "MonoCode", "BaseObject",
    "Resource", "Renderer", "Transform", "File", "TempOverflow", "Network", "WebCam",
    "Profiler", "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning", "Terrain",
    "Shadow", "STL", "String", "StaticString", "DynamicArray", "UTF16String", "Utility",
    "Curl", "PoolAlloc", "Navigation", "AssetServerCache", "TypeTree", "ScriptManager",
    "Substance", "Sprites", "ClusterRenderer", "EditorGui", "EditorUtility",
    "VersionControl", "UndoBuffer", "Undo", "AssetDatabase", "PreviewImage",
    "AssetImporter", "FBXImporter", "TempAlloc", "PS3VideoMemory", "PS3RingBuffers",
    "PS3RSXBuffers", "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData", "WinRTTLS",
};

const char* GetMemLabelName(MemLabelId label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemLabelNames[label];
}

// 0 to 16 become 16, 32 stays 32 (0 would wrap in the formula).
static size_t RoundAlignment(size_t alignment)
{
    return alignment == 0 ? 16 : ((alignment - 1) | 15) + 1;
}

// Expects a value from RoundAlignment. Example: 40 was rounded to 48, and 48 & 47 is 32, so it is
// refused.
static bool IsUsableAlignment(size_t alignment)
{
    return alignment <= kMaxAllocationAlignment && (alignment & (alignment - 1)) == 0;
}

static void ReportBadAlignment(size_t alignment, const char* file, int line)
{
    char text[160];
    snprintf(text, sizeof(text), "Allocation alignment %zu is not a power of two up to %u", alignment, (unsigned)kMaxAllocationAlignment);
    ReportMessage(text, 0, file != nullptr ? file : "", line, kLogModeError, nullptr, 0);
}

// ---------------------------------------------------------------------------

MemoryManager::MemoryManager(void* arena, size_t arenaBytes)
    : m_Arena(static_cast<char*>(arena)), m_ArenaBytes(arenaBytes)
{
    // Must come before anything is allocated through this manager, because every path ends at
    // m_Fallback. Pointing all labels at it keeps GetAllocator valid before full initialisation.
    m_Fallback = NewInArena<FallbackAllocatorType>(kFallbackPoolSize, 0u, true, "ALLOC_FALLBACK");
    for (BaseAllocator*& entry : m_Labels)
        entry = m_Fallback;
}

MemoryManager::~MemoryManager()
{
    // Goes through m_BuiltTemporary because ThreadCleanup on the main thread has already cleared
    // m_Temporary. The calling thread's stack is released before the object that holds it is
    // destroyed.
    if (m_BuiltTemporary != nullptr)
    {
        m_BuiltTemporary->ThreadCleanup();
        m_BuiltTemporary->~TemporaryAllocatorType();
    }
    // Does nothing after the main thread's ThreadCleanup, which destroyed these allocators and set
    // the count to 0; that keeps a destructor from running twice.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
        m_Allocators[i]->~BaseAllocator();
    if (m_GfxAllocations != nullptr)
        VELMO_DELETE(m_GfxAllocations, kMemNewDelete);
    m_Fallback->~BaseAllocator();
}

// Constructs an object at the next 16-byte boundary of the arena. Nothing is ever given back, and
// the destructor must be called by hand. With 40 bytes used, the offset is (40 + 15) & ~15 = 48.
template<class T, class... Args>
T* MemoryManager::NewInArena(Args&&... args)
{
    static_assert(alignof(T) <= 16, "arena objects are 16-byte aligned");
    size_t offset = (m_ArenaUsed + 15) & ~size_t(15);
    if (offset + sizeof(T) > m_ArenaBytes)
        __builtin_trap(); // the fixed set of allocators always fits
    m_ArenaUsed = offset + sizeof(T);
    return new (m_Arena + offset) T(std::forward<Args>(args)...);
}

// The order of registration is the order in which FindOwningAllocator searches and the memory
// overview prints.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[m_AllocatorCount++] = allocator;
}

BaseAllocator* MemoryManager::GetRegisteredAllocator(int index) const
{
    return index >= 0 && index < m_AllocatorCount ? m_Allocators[index] : nullptr;
}

void MemoryManager::FullInitialize()
{
    // Not registered with the others, so the owner search, frame maintenance and clean-up each
    // handle the temporary allocator separately.
    m_Temporary = m_BuiltTemporary = NewInArena<TemporaryAllocatorType>("ALLOC_TEMP_THREAD", this);
    BaseAllocator* defaultAllocator = NewInArena<LabelAllocatorType>("ALLOC_DEFAULT");
    BaseAllocator* newDelete = NewInArena<IphoneNewLabelAllocator>("IOS new_delete");
    BaseAllocator* gameObject = NewInArena<LabelAllocatorType>("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = NewInArena<LabelAllocatorType>("ALLOC_GFX");
    BaseAllocator* profiler = NewInArena<LabelAllocatorType>("ALLOC_PROFILER");
    for (BaseAllocator* allocator : {defaultAllocator, newDelete, gameObject, gfx, profiler})
        RegisterAllocator(allocator);

    // Default serves every label first; the lines below override single entries, so they have to
    // come after this loop.
    for (BaseAllocator*& entry : m_Labels)
        entry = defaultAllocator;
    m_Labels[kMemNewDelete] = newDelete;
    for (MemLabelId label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_Labels[label] = gfx;
    m_Labels[kMemBaseObject] = gameObject;
    for (MemLabelId label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_Labels[label] = profiler;
    // The fallback allocator survives the main thread's clean-up, so static strings can still be
    // found and freed afterwards.
    m_Labels[kMemStaticString] = m_Fallback;
    // Seen through GetAllocator only; Allocate and Reallocate deal with kMemTempAlloc before they
    // read the table.
    m_Labels[kMemTempAlloc] = m_Temporary;

    // Set last, when the table is complete. m_Initialized stays true for good, so the full
    // initialisation cannot run again after clean-up, whereas m_Routing goes back to false.
    m_Initialized = true;
    m_Routing = true;
}

// Labels outside 0-85 are served like Default.
BaseAllocator* MemoryManager::LabelAllocator(MemLabelId label) const
{
    return m_Labels[label >= 0 && label < kMemLabelCount ? label : kMemDefault];
}

// Unlike LabelAllocator, tells the caller about an unknown label by returning null instead of
// Default's allocator.
BaseAllocator* MemoryManager::GetAllocator(MemLabelId label)
{
    return label >= 0 && label < kMemLabelCount ? m_Labels[label] : nullptr;
}

// Tries the temporary stack for kMemTempAlloc, then the label's allocator, then reports. The
// result is null on every failure, so callers have to check it even after a report.
void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line)
{
    alignment = RoundAlignment(alignment);
    // Without routing, the label and the options are ignored and a failure returns null without a
    // report.
    if (!m_Routing)
        return size <= kMaxAllocationSize && IsUsableAlignment(alignment)
                   ? m_Fallback->Allocate(static_cast<UInt32>(size), static_cast<UInt32>(alignment))
                   : nullptr;
    // A bad alignment is logged even when the caller asked for a silent null.
    if (!IsUsableAlignment(alignment))
    {
        ReportBadAlignment(alignment, file, line);
        return nullptr;
    }
    void* p = nullptr;
    // Tested before the casts to 32 bits, which would turn a request for 2^32 + 16 bytes into one
    // for 16.
    if (size <= kMaxAllocationSize)
    {
        if (label == kMemTempAlloc)
        {
            if (m_Temporary != nullptr && (p = m_Temporary->Allocate(static_cast<UInt32>(size), static_cast<UInt32>(alignment))) != nullptr)
                return p;
            // When the temporary allocator cannot serve the request, it moves to the default heap,
            // and a report then names the label Default. The caller still frees it under
            // kMemTempAlloc; Deallocate finds the real owner.
            label = kMemDefault;
        }
        p = LabelAllocator(label)->Allocate(static_cast<UInt32>(size), static_cast<UInt32>(alignment));
        if (p != nullptr)
            return p;
    }
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, alignment, label, line, file);
    return nullptr;
}

// Three ways to a result: the temporary allocator, resizing in the label's own allocator, or a
// move from whichever allocator owns the block. Every failure path returns before the old block is
// released.
void* MemoryManager::Reallocate(void* pointer, size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line)
{
    if (pointer == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    size_t rounded = RoundAlignment(alignment);
    if (!m_Routing)
        return size <= kMaxAllocationSize && IsUsableAlignment(rounded)
                   ? m_Fallback->Reallocate(pointer, static_cast<UInt32>(size), static_cast<UInt32>(rounded))
                   : nullptr;
    if (!IsUsableAlignment(rounded))
    {
        ReportBadAlignment(rounded, file, line);
        return nullptr;
    }
    if (size > kMaxAllocationSize)
    {
        if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, rounded, label, line, file);
        return nullptr;
    }
    UInt32 size32 = static_cast<UInt32>(size);
    UInt32 alignment32 = static_cast<UInt32>(rounded);

    if (label == kMemTempAlloc)
    {
        if (m_Temporary != nullptr)
            if (void* p = m_Temporary->Reallocate(pointer, size32, alignment32))
                return p;
        // From here on the block is treated as a Default one, so the Allocate call further down
        // does not try the temporary allocator again.
        label = kMemDefault;
    }
    BaseAllocator* allocator = LabelAllocator(label);
    // An allocator may only resize its own blocks. The check matters for blocks handed out by the
    // fallback before initialisation, or allocated under another label.
    if (allocator->Contains(pointer))
    {
        void* p = allocator->Reallocate(pointer, size32, alignment32);
        if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, rounded, label, line, file);
        return p;
    }

    // The memory belongs to another allocator: move it over.
    BaseAllocator* owner = FindOwningAllocator(pointer);
    if (owner == nullptr)
    {
        ReportMessage("Reallocating a pointer that no allocator owns", 0, file != nullptr ? file : "", line, kLogModeError, nullptr, 0);
        return nullptr;
    }
    // The new block is obtained before the old one is touched, so a failure leaves the caller's
    // data intact. Allocate has already reported it if the options ask for that.
    void* fresh = Allocate(size, alignment, label, options, file, line);
    if (fresh == nullptr)
        return nullptr;
    UInt32 oldSize = owner->GetAllocationSize(pointer);
    // Copies the smaller of the two sizes: going from 100 bytes to 40 copies 40, going from 40 to
    // 100 copies 40 and leaves the rest uninitialised.
    std::memcpy(fresh, pointer, oldSize < size32 ? oldSize : size32);
    owner->Deallocate(pointer);
    return fresh;
}

// The label is only a hint that saves the search. When its allocator does not own the block, all
// allocators are asked.
void MemoryManager::Deallocate(void* pointer, MemLabelId label)
{
    if (pointer == nullptr)
        return;
    if (m_Routing)
    {
        if (label == kMemTempAlloc)
        {
            if (m_Temporary != nullptr && m_Temporary->TryDeallocate(pointer))
                return;
        }
        else
        {
            if (LabelAllocator(label)->DeallocateIfOwned(pointer))
                return;
        }
    }
    // Reached without routing, after a wrong label, or for a temporary request that the default
    // heap served. With routing off, a pointer without an owner is left alone: it may come from an
    // allocator that clean-up has already destroyed, and std::free must not see it.
    if (BaseAllocator* owner = FindOwningAllocator(pointer))
        owner->Deallocate(pointer);
    else if (m_Routing)
        std::free(pointer); // memory from outside the engine's allocators
}

// Asks the temporary allocator, the registered ones and finally the fallback. Before full
// initialisation and after the main thread's clean-up, m_Temporary is null and the count is 0, so
// only the fallback is asked.
BaseAllocator* MemoryManager::FindOwningAllocator(const void* pointer)
{
    if (m_Temporary != nullptr && m_Temporary->Contains(pointer))
        return m_Temporary;
    for (int i = 0; i < m_AllocatorCount; ++i)
        if (m_Allocators[i]->IsAssigned() && m_Allocators[i]->Contains(pointer))
            return m_Allocators[i];
    if (m_Fallback->Contains(pointer))
        return m_Fallback;
    return nullptr;
}

// Gives the calling thread its own temporary stack. The main thread has to come first: until it
// has run FullInitialize, m_Temporary is null and other threads leave here without a stack.
void MemoryManager::ThreadInitialize()
{
    bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !m_Initialized)
        FullInitialize();
    if (m_Temporary == nullptr || m_Temporary->IsAssigned())
        return;
    // kMemManager is served by the default allocator, so this does not depend on the temporary
    // stack that is about to be created. If it fails, the thread simply goes without a stack.
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory) StackAllocator(mainThread ? kMainThreadStackSize : kThreadStackSize, "ALLOC_TEMP_THREAD", this);
    m_Temporary->ThreadInitialize(stack);
}

// Releases per-thread state on any thread; only the main thread, and only while routing is on,
// goes on to dismantle the allocators. Other threads should be finished with them by then.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (m_Temporary != nullptr)
        m_Temporary->ThreadCleanup();
    if (!CurrentThreadIsMainThread() || !m_Routing)
        return;
    // Both are cleared before the destructors run, so an allocation made from here on goes to the
    // fallback and not through table entries whose allocators are being destroyed.
    m_Temporary = nullptr;
    m_Routing = false;
    // Their memory stays in the arena; what they handed out is not returned.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
        m_Allocators[i]->~BaseAllocator();
    // Hides the destroyed allocators from FindOwningAllocator and from the destructor.
    m_AllocatorCount = 0;
    for (BaseAllocator*& entry : m_Labels)
        entry = m_Fallback;
}

void MemoryManager::FrameMaintenance(bool inCleanup)
{
    if (m_Temporary != nullptr)
        m_Temporary->FrameMaintenance(inCleanup);
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(inCleanup);
}

// ---------------------------------------------------------------------------

static void AppendFormat(MemoryReportText& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a stack buffer first, so the text allocates only when it is appended. The buffer
// takes 10 KB of the calling thread's stack.
static void AppendFormat(MemoryReportText& text, const char* format, ...)
{
    char piece[10240]; // longer pieces are cut
    va_list args;
    va_start(args, format);
    vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    text += piece;
}

// Covers the registered allocators only; the fallback and the temporary allocator do not appear.
void MemoryManager::AppendMemoryOverview(MemoryReportText& text)
{
    AppendFormat(text, "Memory overview\n\n");
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* a = m_Allocators[i];
        AppendFormat(text, "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                     size_t(a->GetUsedBytes()), size_t(a->GetPeakUsedBytes()), size_t(a->GetReservedBytes()));
    }
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int line, const char* file)
{
    // The report allocates its text; running out again while building it must
    // not report once more.
    static thread_local bool t_Reporting = false;
    // The flag is per thread, so one thread's report does not suppress another's.
    if (t_Reporting)
        return;
    t_Reporting = true;
    static const char kHeadline[] = "Could not allocate memory: System out of memory!\n";
    try
    {
        MemoryReportText text;
        // Reserving up front keeps the text from being reallocated again and again while memory is
        // short.
        text.reserve(30720);
        AppendFormat(text, "%s", kHeadline);
        AppendFormat(text, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, int(alignment), GetMemLabelName(label));
        AppendFormat(text, "Allocation happend at: Line:%d in %s\n", line, file != nullptr ? file : "");
        AppendMemoryOverview(text);
        // Passed as an argument, not as the format, so a percent sign in a file name is printed as
        // it is.
        PrintConsole("%s", text.c_str());
        ReportMessage(text.c_str(), 0, "", 0, kLogModeOutOfMemory, nullptr, 0);
    }
    catch (const std::bad_alloc&)
    {
        // If the text throws for lack of memory, the fixed headline still goes out, and it needs
        // no text object.
        PrintConsole("%s", kHeadline);
        ReportMessage(kHeadline, 0, "", 0, kLogModeOutOfMemory, nullptr, 0);
    }
    t_Reporting = false;
}

// ---------------------------------------------------------------------------

void MemoryManager::RegisterGfxAllocation(uintptr_t key, SInt64 size, const void* owner, const char* file, int line)
{
    // Held through the duplicate report too, since stored refers to an entry that another thread
    // could otherwise erase.
    MutexLock lock(m_GfxMutex);
    // The map is created on first use. If that fails, the allocation goes unrecorded and the
    // caller is not told.
    if (m_GfxAllocations == nullptr && (m_GfxAllocations = VELMO_NEW(GfxAllocationMap, kMemNewDelete)()) == nullptr)
        return;
    if (file == nullptr)
        file = "";
    auto found = m_GfxAllocations->find(key);
    if (found != m_GfxAllocations->end())
    {
        const GfxAllocationEntry& stored = found->second;
        char text[1024];
        snprintf(text, sizeof(text), "allocation 0x%p already registered @ %s:l%d size %lld; now calling from %s:l%d size %lld?",
                 reinterpret_cast<void*>(key), stored.file, stored.line, (long long)stored.size, file, line, (long long)size);
        ReportMessage(text, 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
        return;
    }
    uintptr_t ownerValue = owner != nullptr ? reinterpret_cast<uintptr_t>(owner) : key;
    try
    {
        m_GfxAllocations->emplace(key, GfxAllocationEntry{key, size, ownerValue, file, line});
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory was reported; the key stays unregistered.
    }
}

// Returning -1 keeps an absent key apart from one registered with size 0.
SInt64 MemoryManager::GetGfxAllocationSize(uintptr_t key)
{
    MutexLock lock(m_GfxMutex);
    if (m_GfxAllocations == nullptr)
        return -1;
    auto found = m_GfxAllocations->find(key);
    return found != m_GfxAllocations->end() ? found->second.size : -1;
}

void MemoryManager::UnregisterGfxAllocation(uintptr_t key)
{
    if (key == 0)
        return;
    MutexLock lock(m_GfxMutex);
    if (m_GfxAllocations == nullptr && (m_GfxAllocations = VELMO_NEW(GfxAllocationMap, kMemNewDelete)()) == nullptr)
        return;
    m_GfxAllocations->erase(key);
}

// ---------------------------------------------------------------------------

MemoryManager& GetMemoryManager()
{
    // Static storage lets the manager exist before any heap does. The object is built by placement
    // new and held through a pointer, so its destructor does not run at exit and late frees still
    // find a working manager.
    alignas(64) static unsigned char s_Arena[MemoryManager::kArenaBytes];
    alignas(MemoryManager) static unsigned char s_Storage[sizeof(MemoryManager)];
    static MemoryManager* s_Manager = new (s_Storage) MemoryManager(s_Arena, sizeof(s_Arena));
    return *s_Manager;
}

void* LabelNew(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, 0, file, line);
}
void* MallocWithLabel(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}
void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(pointer, size, alignment, label, options, file, line);
}
void FreeWithLabel(void* pointer, MemLabelId label)
{
    // Tested here as well, so that freeing null does not create the manager.
    if (pointer != nullptr)
        GetMemoryManager().Deallocate(pointer, label);
}

// The name passed as the file is what an out-of-memory report shows as the place, because operator
// new does not know its caller.
void* GlobalOperatorNew(size_t size)
{
    return GetMemoryManager().Allocate(size != 0 ? size : 4, 16, kMemNewDelete, 0, "Overloaded New", 0);
}
void* GlobalOperatorNewArray(size_t size)
{
    return GetMemoryManager().Allocate(size != 0 ? size : 4, 16, kMemNewDelete, 0, "Overloaded New[]", 0);
}
// Both deletes use the label of both news, so memory from either form reaches the same allocator.
void GlobalOperatorDelete(void* pointer) { FreeWithLabel(pointer, kMemNewDelete); }
void GlobalOperatorDeleteArray(void* pointer) { FreeWithLabel(pointer, kMemNewDelete); }

void RegisterGfxAllocation(uintptr_t key, SInt64 size, const void* owner, const char* file, int line)
{
    GetMemoryManager().RegisterGfxAllocation(key, size, owner, file, line);
}
void UnregisterGfxAllocation(uintptr_t key) { GetMemoryManager().UnregisterGfxAllocation(key); }
