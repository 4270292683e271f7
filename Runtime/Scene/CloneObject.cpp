/*
 * Deep-copies an object in three passes. Empty clones are first produced and wired together while
 * a table of source and clone IDs fills; then the data is streamed pair by pair from source to
 * clone and its references are remapped through that table; last, the clones are awakened
 * together. CloneObject and InstantiateObject both go through CloneAndAwake, which renames and
 * places the result between the second and third pass. The table has to be complete before any
 * data is copied, because a reference whose target is not in it keeps pointing at the original.
 */
#include "Runtime/Scene/CloneObject.h"
#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/MemoryCacherReadBlocks.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kClonedLoadMode = 4;
constexpr size_t kReservedPairs = 64;

Object* ProduceClone(Object& source)
{
    Object* clone = ProduceObject(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (clone == nullptr)
        return nullptr;
    // The managed instance must exist before the data is read into it.
    if (IsDerivedFromClassID(source.GetClassID(), kMonoBehaviourClassID))
        GetScriptingBridgeHooks().CopyScriptFrom(*static_cast<Component*>(clone), static_cast<Component&>(source));
    return clone;
}

// Produces empty clones of the game object, its components and (with a
// transform) its descendants, wired into the same shape. No component rules
// or callbacks run.
GameObject* CloneGameObjectHierarchy(GameObject& source, Transform* sourceTransform, TempRemapTable& table)
{
    GameObject* clone = static_cast<GameObject*>(ProduceObject(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clone == nullptr)
        return nullptr;
    table.Insert(source.GetInstanceID(), clone->GetInstanceID());

    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* component = source.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Object* componentClone = ProduceClone(*component);
        // A component whose clone can't be produced gets no pair in the table, so copied
        // references to it still name the source component.
        if (componentClone == nullptr)
            continue;
        clone->AttachComponentQuiet(*static_cast<Component*>(componentClone));
        table.Insert(component->GetInstanceID(), componentClone->GetInstanceID());
    }

    if (sourceTransform == nullptr)
        return clone;
    // The clone's own Transform came out of the component loop above; without one there is nothing
    // to hang the children on.
    Transform* cloneTransform = clone->QueryComponent<Transform>();
    if (cloneTransform == nullptr)
        return clone;
    TransformComList& children = cloneTransform->GetChildrenInternal();
    children.reserve(static_cast<size_t>(sourceTransform->GetChildrenCount()));
    for (int i = 0; i < sourceTransform->GetChildrenCount(); ++i)
    {
        Transform* child = sourceTransform->GetChild(i);
        GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
        if (childObject == nullptr)
            continue;
        GameObject* childClone = CloneGameObjectHierarchy(*childObject, child, table);
        Transform* childCloneTransform = childClone != nullptr ? childClone->QueryComponent<Transform>() : nullptr;
        if (childCloneTransform == nullptr)
            continue;
        // The link is kept at both ends, the child's parent and the parent's child list, so both
        // are set together.
        childCloneTransform->SetParentInternal(cloneTransform);
        children.push_back(LazyReference<Transform>(childCloneTransform));
    }
    return clone;
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    // A component stands for its whole game object. One that has no game object leaves gameObject
    // null and is cloned alone, like any other object.
    GameObject* gameObject = CastToGameObject(&source);
    if (gameObject == nullptr)
        if (Component* component = CastToComponent(&source))
            gameObject = component->GetGameObject();

    if (gameObject != nullptr)
        CloneGameObjectHierarchy(*gameObject, gameObject->QueryComponent<Transform>(), table);
    else if (Object* clone = ProduceClone(source))
        table.Insert(source.GetInstanceID(), clone->GetInstanceID());

    // One block writer for every object: its blocks stay allocated between them.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapper remapper(kTransferCloningOption, true);
    remapper.SetFunctor(&functor);

    // All pairs exist by now, so a reference read into one clone can be remapped to any other,
    // whatever order the IDs come in.
    for (const TempRemapTable::Pair& pair : table)
    {
        Object* sourceObject = PPtr<Object>::Dereference(pair.first);
        Object* clone = PPtr<Object>::Dereference(pair.second);
        if (sourceObject == nullptr || clone == nullptr)
            continue;
        {
            // The scope ends the writer before the reader opens the same blocks, and Finish comes
            // before the length is asked for.
            BinaryStreamWriter writer(kTransferCloningOption, blocks);
            sourceObject->TransferWrite(writer);
            writer.Finish();
        }
        {
            MemoryCacherReadBlocks source(blocks.GetBlocks(), blocks.GetLength(), BlockMemoryCacheWriter::kBlockSize);
            BinaryStreamReader reader(kTransferCloningOption, source, 0, blocks.GetLength());
            clone->TransferRead(reader);
        }
        // The data just read still holds the source's IDs; those found in the table are swapped
        // for the clones' here.
        clone->TransferRemap(remapper);
    }

    // Looks up the object asked for, not the game object the copy started from: for a component
    // this gives that component's clone.
    return PPtr<Object>::Dereference(table.Find(source.GetInstanceID()));
}

void AwakeClonedObjects(const TempRemapTable& table)
{
    // The clones are gathered first and awakened in one go, after their data and references are
    // complete.
    ObjectAwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.Size());
    for (const TempRemapTable::Pair& pair : table)
        if (Object* clone = Object::IDToPointer(pair.second))
        {
            // Clears whatever hide flags the data pass copied from the source.
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    queue.PostLoadAll(kClonedLoadMode);
}

void AppendCloneSuffix(Object& clone)
{
    // Cloning "Crate" gives "Crate(Clone)", and cloning that one gives "Crate(Clone)(Clone)",
    // since the suffix is added without looking for an earlier one.
    EngineString name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// Position and rotation are given together or not at all: position alone is tested, and rotation
// is dereferenced along with it.
Object* CloneAndAwake(Object& source, const Vector3f* position, const Quaternionf* rotation)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    // Name and placement come before the wake-up, so that callbacks run there already find the
    // final values.
    AppendCloneSuffix(*clone);

    if (position != nullptr)
    {
        // A component clone is placed through the Transform of its game object. A clone without a
        // Transform is left unplaced, without an error.
        Transform* transform = nullptr;
        if (Component* component = CastToComponent(clone))
        {
            if (GameObject* gameObject = component->GetGameObject())
                transform = gameObject->QueryComponent<Transform>();
        }
        else if (GameObject* gameObject = CastToGameObject(clone))
            transform = gameObject->QueryComponent<Transform>();
        if (transform != nullptr)
        {
            transform->SetPosition(*position);
            transform->SetRotation(*rotation);
        }
    }

    // The clone may go during the wake-up (a script destroying it in Awake).
    const SInt32 cloneID = clone->GetInstanceID();
    AwakeClonedObjects(table);
    return Object::IDToPointer(cloneID);
}
} // namespace

// --- TempRemapTable ------------------------------------------------------------

TempRemapTable::TempRemapTable()
    : m_Pairs(kMemTempAlloc)
{
    m_Pairs.reserve(kReservedPairs);
}

// The first pair whose source ID is not below sourceID, or end(). The binary search needs m_Pairs
// sorted, which Insert maintains.
const TempRemapTable::Pair* TempRemapTable::LowerBound(SInt32 sourceID) const
{
    return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                            [](const Pair& pair, SInt32 id) { return pair.first < id; });
}

void TempRemapTable::Insert(SInt32 sourceID, SInt32 cloneID)
{
    const Pair* at = LowerBound(sourceID);
    if (at != m_Pairs.end() && at->first == sourceID)
        return;
    // Inserting at the lower bound keeps the order: with sources 3 and 8 present, 5 goes in at
    // index 1. The const pointer is turned into an index to get a mutable position.
    m_Pairs.insert(m_Pairs.begin() + (at - m_Pairs.begin()), Pair(sourceID, cloneID));
}

SInt32 TempRemapTable::Find(SInt32 sourceID) const
{
    const Pair* at = LowerBound(sourceID);
    // 0 doubles as "not found", which GenerateInstanceID relies on to fall back to the old ID.
    return at != m_Pairs.end() && at->first == sourceID ? at->second : 0;
}

SInt32 RemapFunctorTempRemapTable::GenerateInstanceID(SInt32 oldInstanceID, UInt32)
{
    if (oldInstanceID == 0)
        return 0;
    const SInt32 cloneID = m_Table.Find(oldInstanceID);
    // With the pair 12 -> -6 in the table, a reference to 12 becomes -6, while one to 99, which is
    // not in it, stays 99.
    return cloneID != 0 ? cloneID : oldInstanceID;
}

// --- Cloning -----------------------------------------------------------------------

GameObject* CastToGameObject(Object* object)
{
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kGameObjectClassID) ? static_cast<GameObject*>(object) : nullptr;
}

Component* CastToComponent(Object* object)
{
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kComponentClassID) ? static_cast<Component*>(object) : nullptr;
}

Object* CloneObject(Object& source)
{
    return CloneAndAwake(source, nullptr, nullptr);
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return CloneAndAwake(source, &position, &rotation);
}
