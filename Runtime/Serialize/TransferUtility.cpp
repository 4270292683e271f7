/*
 * Builds an object's type tree and gathers the IDs of the objects it reaches. Collection runs each
 * found object through a remapping transfer that calls back into the functor, which records new
 * IDs and queues them for their own visit.
 */
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 transferFlags)
{
    tree.Clear();
    const ClassInfo* info = FindClassInfo(object.GetClassID());
    // Without class information the builder gets a size of 0.
    size_t size = info != nullptr && info->instanceSize > 0 ? (size_t)info->instanceSize : 0;
    TypeTreeBuilder builder(tree, transferFlags, &object, size);
    object.TransferTypeTree(builder);
}

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, UInt32 fieldFlags)
{
    if ((fieldFlags & kFieldFlagCollectReference) == 0 || instanceID == 0)
        return instanceID;
    // Tested before the dereference, so a known ID is not resolved again; this also ends cycles.
    if (m_IDs.count(instanceID) != 0)
        return instanceID;
    Object* object = DereferenceObject(instanceID);
    if (object == nullptr)
        return instanceID;
    m_IDs.insert(instanceID);
    // Visited later from a list rather than by recursion: long reference
    // chains must not run the stack out.
    m_Pending.push_back(instanceID);
    return instanceID;
}

void IDCollectorFunctor::VisitPending()
{
    while (!m_Pending.empty())
    {
        SInt32 instanceID = m_Pending.back();
        m_Pending.pop_back();
        Object* object = DereferenceObject(instanceID);
        if (object == nullptr)
            continue;
        ReferenceRemapper remapper(0, false);
        remapper.SetFunctor(this);
        object->TransferRemap(remapper);
    }
}

void CollectReferencedObjects(Object& object, std::set<SInt32>& ids)
{
    IDCollectorFunctor functor(ids);
    // The start object enters like any flagged reference, so nothing is visited if its ID is
    // already in the set.
    functor.GenerateInstanceID(object.GetInstanceID(), kFieldFlagCollectReference);
    functor.VisitPending();
}
