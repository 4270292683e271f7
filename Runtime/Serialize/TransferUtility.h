#pragma once
// Transfer utilities that need objects: the type tree of an object, and the
// set of objects an object reaches through its collected references.
#include <set>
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
