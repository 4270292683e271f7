/*
 * Hands out integer indices from a free chain threaded through an array, so both operations touch
 * only the head of the chain.
 */
#include "Runtime/Core/Containers/IndexFreeList.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

IndexFreeList::IndexFreeList() : m_Next(kMemDynamicArray), m_FirstFree(1)
{
    m_Next.push_back(2);
}

SInt32 IndexFreeList::Allocate()
{
    SInt32 index = m_FirstFree;
    // The chain ends one past the array, which grows by one entry: the first call returns 1 and
    // leaves 2 as next.
    if (static_cast<size_t>(index) == m_Next.size())
        m_Next.push_back(index + 1);
    m_FirstFree = m_Next[static_cast<size_t>(index)];
    return index;
}

void IndexFreeList::Free(SInt32 index)
{
    // Entry 0 only seeds the list; indices past the last entry were never handed out.
    if (index <= 0 || static_cast<size_t>(index) >= m_Next.size())
    {
        ErrorString(FormatString("IndexFreeList: index %d was never allocated", static_cast<int>(index)).c_str());
        return;
    }
    m_Next[static_cast<size_t>(index)] = m_FirstFree;
    m_FirstFree = index;
}
