/*
 * Allocate takes a raw block from Source, writes a header into it and sets the tree bit of the
 * user address. Deallocate clears that bit before the raw block goes back, and Reallocate does
 * both around Source::Realloc. The mutex covers the tree and the counters, whereas blocks are
 * obtained and returned outside it. That makes the order vital: once a block is freed, another
 * thread may receive the same address and set the same bit. Empty leaves are freed along the way,
 * the upper nodes only by the destructor.
 */
#pragma once
// The label allocator behind almost all engine memory: header blocks from a
// page source (LowLevelAllocator in the engine), plus a tree with one bit per
// 16-byte granule so that Contains answers exactly whether this allocator
// handed out a pointer. Any thread may call it; it guards itself.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include <mutex>

template<class Source>
class VelmoDefaultAllocator : public BaseAllocator
{
public:
    // Bookkeeping counted per allocation (header and size words).
    static constexpr UInt32 kBlockOverhead = 19;

    explicit VelmoDefaultAllocator(const char* name) : BaseAllocator(name) {}
    // Frees the tracking tree; blocks still handed out are not returned.
    ~VelmoDefaultAllocator() override;

    void* Allocate(UInt32 size, UInt32 alignment) override;
    void* Reallocate(void* pointer, UInt32 size, UInt32 alignment) override;
    void Deallocate(void* pointer) override;
    bool DeallocateIfOwned(void* pointer) override;
    bool Contains(const void* pointer) override;
    UInt32 GetAllocationSize(const void* pointer) override { return AllocationHeader::GetSize(pointer); }
    void* GetAllocationHeader(void* pointer) override { return pointer; }

private:
    // One bit per 16-byte granule. A leaf covers 8 KB (16 words, bits 4-12);
    // the levels above pick bits 13-17, 18-24 and 25-31; a small top table
    // keyed by bits 32-63 keeps the answers exact on 64-bit addresses.
    struct Leaf
    {
        // Address bits 9-12 pick the word and bits 4-8 the bit in it. For 0x12345670 the path is
        // root child 9, second child 13, third child 2, then word 11, bit 7.
        UInt32 bits[16];
        // Number of set bits plus the pins of reallocations under way; at zero the leaf can be
        // freed.
        UInt32 count;
    };
    struct Third
    {
        // 32 leaves of 8 KB cover 256 KB; a Second then covers 32 MB and a Root 4 GB.
        Leaf* children[32];
    };
    struct Second
    {
        Third* children[128];
    };
    struct Root
    {
        Second* children[128];
    };
    struct TopEntry
    {
        uintptr_t high;
        Root* root;
    };

public:
    // Node sizes as counted into the overhead.
    static constexpr UInt32 kLeafBytes = sizeof(Leaf);
    static constexpr UInt32 kThirdBytes = sizeof(Third);
    // One constant serves both Root and Second, since each is an array of 128 pointers.
    static constexpr UInt32 kUpperBytes = sizeof(Root);

private:
    // This and the other tree helpers expect the caller to hold m_Mutex.
    Leaf* FindLeaf(uintptr_t address) const;
    Leaf* FindOrCreateLeaf(uintptr_t address);
    bool IsTracked(const void* user) const;
    // Under the mutex: when tracked, uncounts and untracks the block and
    // answers true (the caller then frees its raw memory).
    bool UntrackForFree(void* user);
    // False when a tree node could not be allocated; the address is then not tracked.
    bool Track(const void* user);
    // keepCount leaves the leaf's count as it was, which pins the leaf while a
    // reallocation is under way; DropCount releases that pin.
    void ClearBit(const void* user, bool keepCount);
    void SetBit(const void* user);
    void DropCount(const void* user);
    void FreeLeafIfEmpty(const void* user);
    template<class Node> Node* NewNode();

    // Never taken twice by one thread (reports are made after releasing it),
    // so a plain mutex: the recursive one costs more on every call.
    std::mutex m_Mutex;
    // Unsorted and searched from the front, with one entry per 4 GB range in which a block was
    // tracked.
    TopEntry* m_Top = nullptr;
    UInt32 m_TopCount = 0;
    UInt32 m_TopCapacity = 0;
};

static_assert(sizeof(UInt32) * 17 == 68, "a leaf is 16 bit words and a count");

// ---- implementation ----

template<class Source>
template<class Node>
Node* VelmoDefaultAllocator<Source>::NewNode()
{
    // Zeroed memory is a valid empty node: null children, or clear bits and a count of 0.
    Node* node = static_cast<Node*>(Source::Calloc(1, sizeof(Node)));
    if (node != nullptr)
        m_OverheadBytes += sizeof(Node);
    return node;
}

template<class Source>
VelmoDefaultAllocator<Source>::~VelmoDefaultAllocator()
{
    // Takes no lock, so no other thread may still be using the allocator.
    for (UInt32 t = 0; t < m_TopCount; ++t)
    {
        Root* root = m_Top[t].root;
        for (Second* second : root->children)
        {
            if (second == nullptr)
                continue;
            for (Third* third : second->children)
            {
                if (third == nullptr)
                    continue;
                for (Leaf* leaf : third->children)
                    Source::Free(leaf);
                Source::Free(third);
            }
            Source::Free(second);
        }
        Source::Free(root);
    }
    Source::Free(m_Top);
}

template<class Source>
typename VelmoDefaultAllocator<Source>::Leaf* VelmoDefaultAllocator<Source>::FindLeaf(uintptr_t address) const
{
    // Widened to 64 bits first, because shifting a 32-bit uintptr_t by 32 would be undefined; on
    // such a platform high is simply 0.
    uintptr_t high = static_cast<uintptr_t>(static_cast<UInt64>(address) >> 32);
    for (UInt32 t = 0; t < m_TopCount; ++t)
    {
        if (m_Top[t].high != high)
            continue;
        Second* second = m_Top[t].root->children[(address >> 25) & 127];
        if (second == nullptr)
            return nullptr;
        Third* third = second->children[(address >> 18) & 127];
        if (third == nullptr)
            return nullptr;
        return third->children[(address >> 13) & 31];
    }
    return nullptr;
}

template<class Source>
typename VelmoDefaultAllocator<Source>::Leaf* VelmoDefaultAllocator<Source>::FindOrCreateLeaf(uintptr_t address)
{
    uintptr_t high = static_cast<uintptr_t>(static_cast<UInt64>(address) >> 32);
    Root* root = nullptr;
    for (UInt32 t = 0; t < m_TopCount && root == nullptr; ++t)
        if (m_Top[t].high == high)
            root = m_Top[t].root;
    if (root == nullptr)
    {
        if (m_TopCount == m_TopCapacity)
        {
            // The capacity goes 4, 8, 16 and so on. Moving the table is harmless to the tree, as
            // the entries hold pointers to the roots, not the roots themselves.
            UInt32 capacity = m_TopCapacity == 0 ? 4 : m_TopCapacity * 2;
            void* grown = Source::Realloc(m_Top, capacity * sizeof(TopEntry));
            if (grown == nullptr)
                return nullptr;
            // Adds just the growth: from 4 to 8 entries of 16 bytes that is 64 bytes.
            m_OverheadBytes += (capacity - m_TopCapacity) * sizeof(TopEntry);
            m_Top = static_cast<TopEntry*>(grown);
            m_TopCapacity = capacity;
        }
        root = NewNode<Root>();
        if (root == nullptr)
            return nullptr;
        // Stored after both allocations have succeeded, so that an entry below m_TopCount has a
        // root.
        m_Top[m_TopCount++] = TopEntry{high, root};
    }
    // A reference to the slot, so a new node is linked as soon as it exists. If a lower level then
    // fails, the nodes above stay in the tree and serve a later call.
    Second*& second = root->children[(address >> 25) & 127];
    if (second == nullptr && (second = NewNode<Second>()) == nullptr)
        return nullptr;
    Third*& third = second->children[(address >> 18) & 127];
    if (third == nullptr && (third = NewNode<Third>()) == nullptr)
        return nullptr;
    Leaf*& leaf = third->children[(address >> 13) & 31];
    if (leaf == nullptr)
        leaf = NewNode<Leaf>();
    return leaf;
}

template<class Source>
bool VelmoDefaultAllocator<Source>::IsTracked(const void* user) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(user);
    const Leaf* leaf = FindLeaf(address);
    return leaf != nullptr && (leaf->bits[(address >> 9) & 15] & (1u << ((address >> 4) & 31))) != 0;
}

template<class Source>
bool VelmoDefaultAllocator<Source>::Track(const void* user)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(user);
    Leaf* leaf = FindOrCreateLeaf(address);
    if (leaf == nullptr)
        return false;
    UInt32& word = leaf->bits[(address >> 9) & 15];
    UInt32 bit = 1u << ((address >> 4) & 31);
    // Counts a bit once even if it is already set, which keeps the count in step with the bits.
    if ((word & bit) == 0)
    {
        word |= bit;
        ++leaf->count;
    }
    return true;
}

template<class Source>
void VelmoDefaultAllocator<Source>::ClearBit(const void* user, bool keepCount)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(user);
    Leaf* leaf = FindLeaf(address);
    if (leaf == nullptr)
        return;
    UInt32& word = leaf->bits[(address >> 9) & 15];
    UInt32 bit = 1u << ((address >> 4) & 31);
    if ((word & bit) != 0)
    {
        word &= ~bit;
        // Kept during a reallocation: without the pin, another thread's release could empty and
        // free this leaf, and SetBit would have nowhere to restore the bit.
        if (!keepCount)
            --leaf->count;
    }
}

template<class Source>
void VelmoDefaultAllocator<Source>::SetBit(const void* user)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(user);
    // Leaves the count alone, because the matching ClearBit did not lower it. It creates no node
    // either, so restoring a bit cannot fail for lack of memory.
    if (Leaf* leaf = FindLeaf(address))
        leaf->bits[(address >> 9) & 15] |= 1u << ((address >> 4) & 31);
}

template<class Source>
void VelmoDefaultAllocator<Source>::DropCount(const void* user)
{
    // The bit is left as it is: another thread may have been given the old address meanwhile, and
    // the bit would then be its own.
    if (Leaf* leaf = FindLeaf(reinterpret_cast<uintptr_t>(user)))
        --leaf->count;
    FreeLeafIfEmpty(user);
}

template<class Source>
void VelmoDefaultAllocator<Source>::FreeLeafIfEmpty(const void* user)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(user);
    uintptr_t high = static_cast<uintptr_t>(static_cast<UInt64>(address) >> 32);
    for (UInt32 t = 0; t < m_TopCount; ++t)
    {
        if (m_Top[t].high != high)
            continue;
        Second* second = m_Top[t].root->children[(address >> 25) & 127];
        Third* third = second != nullptr ? second->children[(address >> 18) & 127] : nullptr;
        if (third == nullptr)
            return;
        Leaf*& leaf = third->children[(address >> 13) & 31];
        if (leaf != nullptr && leaf->count == 0)
        {
            Source::Free(leaf);
            // The slot has to be cleared, or lookups would follow it into freed memory; the next
            // Track in this range makes a new leaf.
            leaf = nullptr;
            m_OverheadBytes -= sizeof(Leaf);
        }
        return;
    }
}

template<class Source>
void* VelmoDefaultAllocator<Source>::Allocate(UInt32 size, UInt32 alignment)
{
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    void* raw = Source::Malloc(AllocationHeader::RawSize(size, alignment));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Write(raw, size, alignment);
    m_Mutex.lock();
    // Creating nodes may fail. The block is then not counted and goes back to Source, because an
    // untracked pointer could not be released through Deallocate.
    bool tracked = Track(user);
    if (tracked)
    {
        CountAllocation(size, kBlockOverhead);
        // Reserved bytes include the fixed overhead, so a request for 100 bytes adds 119.
        m_ReservedBytes += size + kBlockOverhead;
    }
    m_Mutex.unlock();
    if (!tracked)
    {
        Source::Free(raw);
        return nullptr;
    }
    return user;
}

template<class Source>
bool VelmoDefaultAllocator<Source>::UntrackForFree(void* pointer)
{
    // The bit is tested before the header is read, so a pointer that is not tracked is not
    // dereferenced.
    if (!IsTracked(pointer))
        return false;
    UInt32 size = AllocationHeader::GetSize(pointer);
    UncountAllocation(size, kBlockOverhead);
    m_ReservedBytes -= size + kBlockOverhead;
    ClearBit(pointer, false);
    FreeLeafIfEmpty(pointer);
    return true;
}

template<class Source>
void VelmoDefaultAllocator<Source>::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    m_Mutex.lock();
    // If two threads release the same pointer, just one finds the bit set and frees the block.
    // Clearing it after Source::Free could erase the bit of a new owner of that address.
    const bool owned = UntrackForFree(pointer);
    m_Mutex.unlock();
    if (!owned)
    {
        ReportMessage("Freeing a pointer that this allocator does not own", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
        return;
    }
    Source::Free(AllocationHeader::GetRaw(pointer));
}

// Works like Deallocate but reports nothing for a pointer it does not own; the result tells the
// caller instead.
template<class Source>
bool VelmoDefaultAllocator<Source>::DeallocateIfOwned(void* pointer)
{
    if (pointer == nullptr)
        return false;
    m_Mutex.lock();
    const bool owned = UntrackForFree(pointer);
    m_Mutex.unlock();
    if (owned)
        Source::Free(AllocationHeader::GetRaw(pointer));
    return owned;
}

template<class Source>
void* VelmoDefaultAllocator<Source>::Reallocate(void* pointer, UInt32 size, UInt32 alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;

    // The old pointer is untracked while the source moves the block, so a block
    // another thread gets at the freed address is never untracked by us.
    m_Mutex.lock();
    if (!IsTracked(pointer))
    {
        m_Mutex.unlock();
        ReportMessage("Reallocating a pointer that this allocator does not own", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
        return nullptr;
    }
    UInt32 oldSize = AllocationHeader::GetSize(pointer);
    // The old size, pad and raw address are read now, since the header may no longer be there once
    // the source has moved the block.
    UInt32 oldPad = AllocationHeader::GetPad(pointer);
    void* oldRaw = AllocationHeader::GetRaw(pointer);
    // Until the new address is tracked, Contains answers false for this block, and a second
    // release of it is refused.
    ClearBit(pointer, true);
    m_Mutex.unlock();

    UInt32 kept = oldSize < size ? oldSize : size;
    size_t rawSize = AllocationHeader::RawSize(size, alignment);
    // Realloc keeps bytes at their old offset, so the result must reach to the end of the kept
    // data there. With an old pad of 60 and 100 kept bytes that is at least 164.
    if (size_t(oldPad) + 4 + kept > rawSize)
        rawSize = size_t(oldPad) + 4 + kept; // a smaller alignment than before
    void* raw = Source::Realloc(oldRaw, rawSize);
    if (raw == nullptr)
    {
        m_Mutex.lock();
        // A failed Realloc is taken to leave the old block in place, so setting the bit again
        // restores the former state; the counters were not touched yet.
        SetBit(pointer);
        m_Mutex.unlock();
        return nullptr;
    }
    // The pad depends on where the raw block now lies, so it can change even when the alignment
    // does not.
    UInt32 pad = AllocationHeader::PadFor(raw, alignment);
    // The data moves before Write puts down the new header, which could otherwise land on bytes
    // not yet moved. The two ranges may overlap, hence memmove.
    if (pad != oldPad)
        std::memmove(static_cast<char*>(raw) + pad + 4, static_cast<char*>(raw) + oldPad + 4, kept);
    void* user = AllocationHeader::Write(raw, size, alignment);

    m_Mutex.lock();
    // The new address is tracked before the old pin is dropped. If both share a leaf that holds
    // nothing else, its count goes 1, 2, 1 and the leaf is not freed in between.
    bool tracked = Track(user);
    DropCount(pointer);
    // The old size is uncounted whether or not tracking worked, because the old block is gone in
    // both cases.
    UncountAllocation(oldSize, kBlockOverhead);
    m_ReservedBytes -= oldSize + kBlockOverhead;
    if (tracked)
    {
        CountAllocation(size, kBlockOverhead);
        m_ReservedBytes += size + kBlockOverhead;
    }
    m_Mutex.unlock();
    if (!tracked)
    {
        // No node for the new address: the moved block cannot be owned.
        Source::Free(raw);
        return nullptr;
    }
    return user;
}

template<class Source>
bool VelmoDefaultAllocator<Source>::Contains(const void* pointer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return IsTracked(pointer);
}

// Keeps files that include this header from instantiating the engine's variant again; other
// sources are still instantiated where they are used.
extern template class VelmoDefaultAllocator<LowLevelAllocator>;
