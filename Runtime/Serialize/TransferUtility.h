#pragma once
// Transfer utilities that need objects: the type tree of an object, and the
// set of objects an object reaches through its collected references.
#include <set>
#include <utility>
#include <vector>
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTree.h"

class Object;

// Empties tree and fills it with the object's fields: the root "Base" of the
// object's class name, byte offsets inside the object's instance size.
void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 transferFlags = 0);

// Follows references whose field flags hold kFieldFlagCollectReference:
// each ID is resolved (loaded when needed, main thread); an object found
// for the first time is added to the set and its own references are then
// visited. IDs are returned unchanged.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    // The caller keeps ids.
    explicit IDCollectorFunctor(std::set<SInt32>& ids) : m_IDs(ids) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 fieldFlags) override;
    // Visits, until none is left, the objects found but not visited yet.
    void VisitPending();

private:
    std::set<SInt32>& m_IDs;
    dynamic_array<SInt32> m_Pending{kMemSerialization};
};

// Adds the object and everything reachable from it through collected
// references to ids (objects already in ids are not visited again).
void CollectReferencedObjects(Object& object, std::set<SInt32>& ids);

// A multimap travels as an array of (key, value) pairs under a "map" node:
// the stream layout of the array, equal keys kept in stream order.
template<class TransferFunction, class MultiMap>
void TransferMultiMapAsPairs(TransferFunction& transfer, MultiMap& map, const char* name)
{
    std::vector<std::pair<typename MultiMap::key_type, typename MultiMap::mapped_type>> pairs;
    if constexpr (!TransferFunction::IsReading())
        pairs.assign(map.begin(), map.end());
    if constexpr (TransferFunction::IsTypeTree())
    {
        transfer.BeginTransfer(name, "map", &map, 0);
        transfer.TransferSTLStyleArray(pairs);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(pairs, name);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
    {
        map.clear();
        for (auto& pair : pairs)
            map.emplace_hint(map.upper_bound(pair.first), std::move(pair.first), std::move(pair.second));
    }
}
