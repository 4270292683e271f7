/*
 * Keeps two maps in step, one from file and local identifier to instance ID and one back, so a
 * pair is added to and erased from both. Look-ups try the active range first and answer by
 * arithmetic, then turn to the maps. New pairs and reserved ranges draw on the same counter, which
 * only moves upward, so an ID is not handed out twice. ReserveActiveRange opens the computed range
 * and ClearActiveRange closes it, after which its IDs no longer resolve.
 */
#include "Runtime/Serialize/Remapper.h"
#include <climits>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// The pool is declared before the maps and so is built first; their allocators keep its address.
Remapper::Remapper()
    : m_Pool(false, "Remapper pool", kPoolBlockSize, kPoolBubbleSize, kMemPoolAlloc)
    , m_ByFile(std::less<SerializedObjectIdentifier>(), PoolNodeAllocator<ByFileValue>(&m_Pool))
    , m_ByID(std::less<SInt32>(), PoolNodeAllocator<ByIDValue>(&m_Pool))
{
}

Remapper::~Remapper()
{
    // The maps give their nodes back before the pool releases its bubbles.
    m_ByFile.clear();
    m_ByID.clear();
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(SInt32 id, SerializedObjectIdentifier& out) const
{
    if (IsInActiveRange(id))
    {
        out.serializedFileIndex = m_ActiveFile;
        // Inverse of the formula in GetOrCreateInstanceID: with a first ID of 102, ID 108 gives
        // local identifier 3.
        out.localIdentifierInFile = (id - m_ActiveFirst) / 2;
        return true;
    }
    ByIDMap::const_iterator i = m_ByID.find(id);
    if (i == m_ByID.end())
    {
        out.serializedFileIndex = -1;
        out.localIdentifierInFile = 0;
        return false;
    }
    out = i->second;
    return true;
}

SInt32 Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    // Must come before the active-file test: without an active range m_ActiveFile is -1 too and
    // would match.
    if (identifier.serializedFileIndex == -1)
        return 0;

    if (identifier.serializedFileIndex == m_ActiveFile)
    {
        // Only identifiers up to the file's largest have a reserved ID; any
        // other would land on an ID of another object.
        SInt64 local = identifier.localIdentifierInFile;
        SInt64 highest = (static_cast<SInt64>(m_ActiveLast) - m_ActiveFirst) / 2;
        if (local < 0 || local > highest)
        {
            ErrorString(FormatString("Local identifier %d is outside the identifiers of the file being loaded (0 to %d)",
                                     identifier.localIdentifierInFile, static_cast<int>(highest)).c_str());
            return 0;
        }
        return m_ActiveFirst + static_cast<SInt32>(2 * local);
    }

    ByFileMap::iterator found = m_ByFile.find(identifier);
    if (found != m_ByFile.end())
        return found->second;

    // Tested before adding, since signed overflow is undefined: a counter of 2147483646 is
    // refused, 2147483644 still yields 2147483646.
    if (m_Counter > INT_MAX - 2)
    {
        ErrorString("No persistent instance IDs are left");
        return 0;
    }
    m_Counter += 2;
    SInt32 id = m_Counter;
    m_ByFile.insert(ByFileValue(identifier, id));
    m_ByID.insert(ByIDValue(id, identifier));
    return id;
}

void Remapper::Remove(SInt32 id)
{
    ByIDMap::iterator i = m_ByID.find(id);
    if (i == m_ByID.end())
        return;
    // This erase reads its key from the node i points to, so that node has to go last.
    m_ByFile.erase(i->second);
    m_ByID.erase(i);
}

void Remapper::RemoveFile(SInt32 fileIndex, dynamic_array<SInt32>& outIDs)
{
    // INT_MIN is the lowest local identifier, so lower_bound lands on the file's first pair.
    SerializedObjectIdentifier low{fileIndex, INT_MIN};
    ByFileMap::iterator i = m_ByFile.lower_bound(low);
    while (i != m_ByFile.end() && i->first.serializedFileIndex == fileIndex)
    {
        outIDs.push_back(i->second);
        m_ByID.erase(i->second);
        i = m_ByFile.erase(i);
    }
    // The ordering guarantees the walk stopped at the next file; anything else
    // means the two maps disagree.
    if (i != m_ByFile.end() && i->first.serializedFileIndex < fileIndex)
        ErrorString("i->first.serializedFileIndex != serializedFileIndex");
}

void Remapper::CollectLoadedIDs(SInt32 fileIndex, std::set<SInt32>& outIDs) const
{
    SerializedObjectIdentifier low{fileIndex, INT_MIN};
    for (ByFileMap::const_iterator i = m_ByFile.lower_bound(low);
         i != m_ByFile.end() && i->first.serializedFileIndex == fileIndex; ++i)
    {
        if (Object::IDToPointer(i->second) != nullptr)
            outIDs.insert(i->second);
    }
}

void Remapper::GetAllIDsOfFile(SInt32 fileIndex, dynamic_array<SInt32>& outIDs) const
{
    SerializedObjectIdentifier low{fileIndex, INT_MIN};
    for (ByFileMap::const_iterator i = m_ByFile.lower_bound(low);
         i != m_ByFile.end() && i->first.serializedFileIndex == fileIndex; ++i)
        outIDs.push_back(i->second);
}

void Remapper::RaiseCounter(SInt32 value)
{
    if (m_Counter < value)
        m_Counter = value;
}

// With a counter of 100 and a highest local identifier of 4, the range is 102 to 110 and the next
// new ID is 112. A negative highest counts as 0 and reserves one ID.
bool Remapper::ReserveActiveRange(SInt32 fileIndex, SInt32 highestLocal, SInt32& outFirst)
{
    SInt64 span = 2 * static_cast<SInt64>(highestLocal < 0 ? 0 : highestLocal);
    SInt64 first = static_cast<SInt64>(m_Counter) + 2;
    if (first + span > INT_MAX)
        return false;
    m_ActiveFirst = static_cast<SInt32>(first);
    m_ActiveLast = static_cast<SInt32>(first + span);
    m_ActiveFile = fileIndex;
    m_Counter = m_ActiveLast;
    outFirst = m_ActiveFirst;
    return true;
}

void Remapper::ClearActiveRange()
{
    m_ActiveFirst = 0;
    m_ActiveLast = 0;
    m_ActiveFile = -1;
}
