#pragma once
// Pairs the instance ID of every persistent object with the serialized file
// index and the local identifier (path ID) it comes from. Persistent IDs are
// positive and even; new ones count up by 2 from the counter. While one file
// is loaded as a whole, the IDs of that file are computed from an active range
// (first + 2 x local identifier) and stored nowhere. Not locked: the
// PersistentManager uses it under its main mutex.
#include <functional>
#include <map>
#include <set>
#include <utility>
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Serialize/PoolNodeAllocator.h"

struct SerializedObjectIdentifier
{
    SInt32 serializedFileIndex = -1;
    SInt32 localIdentifierInFile = 0;

    bool operator<(const SerializedObjectIdentifier& o) const
    {
        if (serializedFileIndex != o.serializedFileIndex)
            return serializedFileIndex < o.serializedFileIndex;
        return localIdentifierInFile < o.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
};

class Remapper
{
public:
    // Node size of both maps on a 64-bit build (the tree header plus 12 bytes).
    static constexpr int kPoolBlockSize = 48;
    static constexpr int kPoolBubbleSize = 16 * 1024;

    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // (file index, local identifier) of id: computed inside the active range,
    // else stored; false and (-1, 0) when neither knows it.
    bool InstanceIDToSerializedObjectIdentifier(SInt32 id, SerializedObjectIdentifier& out) const;
    // The ID of (file, local): 0 for file index -1; first + 2 x local for the
    // active file (0 and an error when local lies outside its range); else the
    // stored ID, or a new one (counter + 2) stored in both maps.
    SInt32 GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    // Removes id's pair from both maps (nothing when absent).
    void Remove(SInt32 id);
    // Removes every pair of the file and appends the IDs removed.
    void RemoveFile(SInt32 fileIndex, dynamic_array<SInt32>& outIDs);
    // Adds the IDs of the file whose objects are in the instance-ID map.
    void CollectLoadedIDs(SInt32 fileIndex, std::set<SInt32>& outIDs) const;
    // Every stored pair of the file (the active range is not enumerated).
    void GetAllIDsOfFile(SInt32 fileIndex, dynamic_array<SInt32>& outIDs) const;

    SInt32 GetCounter() const { return m_Counter; }
    // Raises the counter to at least value (never lowers it).
    void RaiseCounter(SInt32 value);
    // Reserves count IDs after the counter for a whole-file load (see
    // PersistentManager::LoadFileCompletelyThreaded): returns first and sets
    // the active range [first, first + 2 x highestLocal]. False (and nothing
    // changed) when the range would leave the 32-bit ID space.
    bool ReserveActiveRange(SInt32 fileIndex, SInt32 highestLocal, SInt32& outFirst);
    void ClearActiveRange();
    bool IsInActiveRange(SInt32 id) const { return m_ActiveFile != -1 && id >= m_ActiveFirst && id <= m_ActiveLast; }
    SInt32 GetActiveFile() const { return m_ActiveFile; }
    SInt32 GetActiveFirst() const { return m_ActiveFirst; }
    SInt32 GetActiveLast() const { return m_ActiveLast; }

    size_t GetEntryCount() const { return m_ByID.size(); }

private:
    typedef std::pair<const SerializedObjectIdentifier, SInt32> ByFileValue;
    typedef std::pair<const SInt32, SerializedObjectIdentifier> ByIDValue;
    typedef std::map<SerializedObjectIdentifier, SInt32, std::less<SerializedObjectIdentifier>, PoolNodeAllocator<ByFileValue>> ByFileMap;
    typedef std::map<SInt32, SerializedObjectIdentifier, std::less<SInt32>, PoolNodeAllocator<ByIDValue>> ByIDMap;

    MemoryPool m_Pool;
    ByFileMap m_ByFile;
    ByIDMap m_ByID;
    SInt32 m_Counter = 0;
    SInt32 m_ActiveFirst = 0;
    SInt32 m_ActiveLast = 0;
    SInt32 m_ActiveFile = -1;
};
