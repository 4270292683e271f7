/*
 * Allocations form a linked list from m_Top downwards, threaded through the header words in front
 * of the user pointers. Allocate pushes onto it, from the block or from m_Manager, and Pop is the
 * one place that takes an entry off. Deallocate and the destructor are built on Pop, while
 * Reallocate resizes in place, moves the data to a new top, or relinks a moved heap region. The
 * header words must be valid before m_Top points at them.
 */
#include "Runtime/Core/Memory/StackAllocator.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Header words, counted back from the user pointer.
enum { kSizeWord = 3, kPreviousWord = 2, kRegionWord = 1 };

// Copies with memcpy because a header word need not be aligned: with alignment 4 the header is 24
// bytes and the user pointer may be no multiple of 8.
uintptr_t ReadWord(const void* user, int word)
{
    uintptr_t value;
    std::memcpy(&value, static_cast<const char*>(user) - word * sizeof(uintptr_t), sizeof(value));
    return value;
}
void WriteWord(void* user, int word, uintptr_t value)
{
    std::memcpy(static_cast<char*>(user) - word * sizeof(uintptr_t), &value, sizeof(value));
}
char* Previous(const void* user) { return reinterpret_cast<char*>(ReadWord(user, kPreviousWord)); }
char* Region(const void* user) { return reinterpret_cast<char*>(ReadWord(user, kRegionWord)); }
bool IsFreed(const void* user) { return (ReadWord(user, kSizeWord) & 1) != 0; }
uintptr_t AlignUp(uintptr_t value, UInt32 alignment) { return (value + alignment - 1) & ~uintptr_t(alignment - 1); }
} // namespace

StackAllocator::StackAllocator(UInt32 blockSize, const char* name, MemoryManager* manager)
    : BaseAllocator(name), m_Manager(manager != nullptr ? manager : &GetMemoryManager())
{
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    // Without a block the size is 0 and IsInBlock is false for any pointer, so Allocate sends its
    // requests to m_Manager.
    m_BlockSize = m_Block != nullptr ? blockSize : 0;
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    while (m_Top != nullptr)
        Pop();
    LowLevelAllocator::Free(m_Block);
}

// Shifts out the freed flag: 100 bytes are stored as 200, or 201 once flagged, and both read back
// as 100.
UInt32 StackAllocator::ReadSize(const void* pointer) { return static_cast<UInt32>(ReadWord(pointer, kSizeWord) >> 1); }

bool StackAllocator::IsInBlock(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    return m_Block != nullptr && p >= m_Block && p < m_Block + m_BlockSize;
}

void* StackAllocator::FreePosition() const { return m_Top != nullptr ? m_Top + ReadSize(m_Top) : m_Block; }

UInt32 StackAllocator::GetUsedBytesWithOverhead() const
{
    // Counts the three header words per allocation but not alignment padding: two allocations of
    // 150 bytes in total give 150 + 2 * 24 = 198 on a 64-bit platform.
    return m_Used.load(std::memory_order_relaxed) + m_Count.load(std::memory_order_relaxed) * kHeaderBytes;
}

void* StackAllocator::Allocate(UInt32 size, UInt32 alignment)
{
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    UInt32 header = HeaderSize(alignment);
    // For 100 bytes at alignment 16 the header is 32, so total is 132 rounded up to 144. As start
    // and header are both multiples of the alignment, user is aligned too.
    size_t total = AlignUp(size_t(size) + header, alignment);
    char* start = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(FreePosition()), alignment));
    // The comparison is strict, so an allocation that would end exactly at the block's end
    // overflows. This keeps user itself below the end, where IsInBlock still recognises it.
    if (!(IsInBlock(start) && total < size_t(m_Block + m_BlockSize - start)))
    {
        // Too big, or the top is already an overflow allocation.
        start = static_cast<char*>(m_Manager->Allocate(total, alignment, kMemTempOverflow, 0, __FILE__, __LINE__));
        if (start == nullptr)
            return nullptr;
    }
    char* user = start + header;
    WriteWord(user, kSizeWord, uintptr_t(size) << 1);
    // Must be written before m_Top changes, as it is the link by which Pop finds the allocation
    // below.
    WriteWord(user, kPreviousWord, reinterpret_cast<uintptr_t>(m_Top));
    WriteWord(user, kRegionWord, reinterpret_cast<uintptr_t>(start));
    m_Top = user;
    // A separate load and store is enough because one thread writes; the atomic type serves the
    // readers in other threads.
    m_Used.store(m_Used.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
    m_Count.store(m_Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return user;
}

// Needs a non-empty stack. The link and the size are read first, since for an overflow allocation
// they lie in the region that is handed back at the end.
void StackAllocator::Pop()
{
    char* user = m_Top;
    m_Top = Previous(user);
    m_Used.store(m_Used.load(std::memory_order_relaxed) - ReadSize(user), std::memory_order_relaxed);
    m_Count.store(m_Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    if (!IsInBlock(user))
        m_Manager->Deallocate(Region(user), kMemTempOverflow);
}

void StackAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    if (pointer == m_Top)
    {
        Pop();
        // With A, B and C stacked in that order, releasing B only flags it; releasing C then pops
        // C and B and stops at A.
        while (m_Top != nullptr && IsFreed(m_Top))
            Pop();
        return;
    }
    // Inside the block Contains checks no more than the address range, so pointer must be one that
    // Allocate or Reallocate returned: the word in front of it is changed.
    if (Contains(pointer))
        WriteWord(pointer, kSizeWord, ReadWord(pointer, kSizeWord) | 1);
}

void* StackAllocator::Reallocate(void* pointer, UInt32 size, UInt32 alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    char* user = static_cast<char*>(pointer);
    UInt32 oldSize = ReadSize(user);
    UInt32 kept = oldSize < size ? oldSize : size;

    if (IsInBlock(user))
    {
        bool aligned = (reinterpret_cast<uintptr_t>(user) & (alignment - 1)) == 0;
        bool fits = size <= oldSize;
        if (!fits && user == m_Top)
        {
            uintptr_t freeStart = AlignUp(reinterpret_cast<uintptr_t>(FreePosition()), alignment);
            uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block + m_BlockSize);
            // The first test keeps the unsigned subtraction from wrapping. With user at offset 32
            // of an aligned 1024-byte block, 100 old bytes and alignment 16, freeStart is at 144
            // and size must stay below 1024 - 144 + 100 = 980.
            fits = freeStart <= blockEnd && size < blockEnd - freeStart + oldSize;
        }
        if (aligned && fits)
        {
            // Carries the freed flag over, so that resizing does not change whether the allocation
            // counts as released.
            WriteWord(user, kSizeWord, (uintptr_t(size) << 1) | (ReadWord(user, kSizeWord) & 1));
            m_Used.store(m_Used.load(std::memory_order_relaxed) - oldSize + size, std::memory_order_relaxed);
            return user;
        }
        void* fresh = Allocate(size, alignment);
        if (fresh == nullptr)
            return nullptr;
        std::memcpy(fresh, user, kept);
        // The new allocation is the top by now, so the old one is merely flagged and its bytes
        // stay counted until it is popped.
        Deallocate(user);
        return fresh;
    }

    // An overflow allocation: its region moves, header and all.
    char* region = Region(user);
    UInt32 oldHeader = static_cast<UInt32>(user - region);
    UInt32 header = HeaderSize(alignment);
    // The data still sits behind the old header after the move. Going from alignment 64 to 16 with
    // 100 bytes, it ends at 64 + 100 = 164, which a region sized for the new 32-byte header (144)
    // would cut off.
    UInt32 room = header > oldHeader ? header : oldHeader;
    char* moved = static_cast<char*>(m_Manager->Reallocate(region, AlignUp(size_t(size) + room, alignment), alignment,
                                                          kMemTempOverflow, 0, __FILE__, __LINE__));
    if (moved == nullptr)
        return nullptr;
    // Link and flag are fetched before the memmove, which can overwrite the old header words when
    // the new header is smaller.
    uintptr_t previous = ReadWord(moved + oldHeader, kPreviousWord);
    uintptr_t flag = ReadWord(moved + oldHeader, kSizeWord) & 1;
    char* fresh = moved + header;
    if (header != oldHeader)
        std::memmove(fresh, moved + oldHeader, kept);
    WriteWord(fresh, kSizeWord, (uintptr_t(size) << 1) | flag);
    WriteWord(fresh, kPreviousWord, previous);
    WriteWord(fresh, kRegionWord, reinterpret_cast<uintptr_t>(moved));
    m_Used.store(m_Used.load(std::memory_order_relaxed) - oldSize + size, std::memory_order_relaxed);

    if (user == m_Top)
    {
        m_Top = fresh;
        return fresh;
    }
    // The allocation directly above still links to the old address and has to be redirected, or
    // popping it would make m_Top point into the old region. The walk covers just the overflow
    // allocations on top of the stack.
    for (char* above = m_Top; above != nullptr && !IsInBlock(above); above = Previous(above))
    {
        if (Previous(above) == user)
        {
            WriteWord(above, kPreviousWord, reinterpret_cast<uintptr_t>(fresh));
            return fresh;
        }
    }
    ReportMessage("Allocation no found in temp allocation list", 0, __FILE__, __LINE__, kLogModeOutOfMemory, nullptr, 0);
    return fresh;
}

bool StackAllocator::Contains(const void* pointer)
{
    if (m_Top == nullptr)
        return false;
    if (IsInBlock(pointer))
        return true;
    // Stops at the first block allocation, so the cost grows with the number of overflow
    // allocations.
    for (const char* user = m_Top; user != nullptr && !IsInBlock(user); user = Previous(user))
        if (user == pointer)
            return true;
    return false;
}
