#pragma once
// GameObject (class 1): a named container of components with a layer, a tag,
// its own active flag and a cached active-in-hierarchy state. Activation and
// deactivation walk the transform hierarchy (through SceneHooks) and wake or
// deactivate components; game objects that are active in the hierarchy sit
// in the process-wide GameObjectRegistry. The game object does not own its
// components' memory: components are destroyed by their owner (DeleteObject),
// after they have been removed from the list. Main thread only.
#include <utility>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/InternedName.h"

class GameObject;
class ObjectAwakeQueue;
class MessageIdentifier;
struct MessageData;

// Node of a game object in one of the registry's lists. A node is in a
// list exactly while its game object is active in the hierarchy.
typedef IntrusiveListNode<GameObject> GameObjectListNode;

// The two lists of active game objects, tagged (tag not 0) and untagged;
// each runs from the most recently linked game object. Created by the
// GameObject class's initialisation function.
struct GameObjectRegistry
{
    IntrusiveList<GameObject> taggedGameObjects;
    IntrusiveList<GameObject> untaggedGameObjects;
};

// The registry; null before the GameObject class's initialisation and after
// its clean-up.
GameObjectRegistry* GetGameObjectRegistry();

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, kGameObjectClassID)
public:
    // (class ID, component) in component order.
    typedef std::pair<SInt32, LazyReference<Component>> ComponentPair;
    typedef dynamic_array<ComponentPair> Container;

    static constexpr UInt8 kActiveCacheUnknown = 255;

    // Inactive, no components, untagged, cache unknown.
    GameObject(MemLabelId label, int mode);
    ~GameObject() override;

    // Updates the supported messages and relinks the registry node.
    void PostLoad(int mode) override;
    // After loading: drops unavailable and foreign components, moves extra
    // transforms onto new game objects and adds a missing transform, each
    // with an error report.
    void CheckConsistency() override;
    void Reset() override; // layer and tag 0
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Its own flags, then every component's.
    void SetHideFlags(int flags) override;

    // Creates / destroys the registry (the clean-up also destroys the message
    // registry).
    static void InitializeClass();
    static void CleanupClass();

    // --- Components -------------------------------------------------------
    // Appends the component, hands it the hide flags and this owner, wakes it
    // (PostLoad 8 when active, else 0), sends "OnDidAddComponent" and updates
    // the supported messages. A component already listed here or by another
    // game object is refused with an error.
    void AttachComponent(Component& component);
    // Appends and sets the owner; nothing else.
    void AttachComponentQuiet(Component& component);
    // Removes the entry (later ones move down), clears the removed component's
    // owner and updates the supported messages. Bad indices are reported.
    void RemoveComponentAtIndex(int index);
    // Index of the entry that holds component (nothing is resolved), or -1.
    int GetComponentIndex(const Component* component) const;
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    // Resolves entry index (null outside the list or when it cannot be found).
    Component* GetComponentPtrAtIndex(int index) const;
    int GetComponentClassIDAtIndex(int index) const;
    const Container& GetComponentContainer() const { return m_Component; }

    // First component of exactly classID / of classID or a derived class.
    Component* QueryComponentExactClassID(int classID) const;
    Component* QueryComponent(int classID) const;
    template<class T> T* QueryComponent() const { return static_cast<T*>(QueryComponent(T::kClassID)); }
    int CountDerivedComponents(int classID) const;
    // First component whose class derives from a class the component rules
    // list as conflicting with classID; null without rules (SceneHooks).
    Component* FindConflictingComponent(int classID) const;
    // The Transform component (exact class 4) or null. It is nearly always the
    // first entry, answered inline; the search only otherwise.
    Component* GetTransformComponent() const
    {
        if (!m_Component.empty() && m_Component[0].first == kTransformClassID)
            return m_Component[0].second.Get();
        return QueryComponentExactClassID(kTransformClassID);
    }

    // --- Activation --------------------------------------------------------
    // Active in the hierarchy: own flag set, not persistent, and the parent
    // transform's game object active. Cached until the next walk through it.
    // Inline for the cached answer: every script callback asks it.
    bool IsActive() const { return m_IsActiveCached != kActiveCacheUnknown ? m_IsActiveCached != 0 : ComputeIsActive(); }
    bool IsSelfActive() const { return m_IsActive; }
    // 255 (unknown), 0 or 1, for tests and diagnostics.
    UInt8 GetActiveCacheState() const { return m_IsActiveCached; }
    void Activate();
    void Deactivate(int deactivationMode);
    // 1 activates; any other value deactivates with mode 0.
    void SetActive(int value);
    // Sets the own flag of this game object and of every descendant, then walks.
    void SetActiveRecursively(bool value);
    // The activation walk with an awake queue, then PostLoad 8 on everything
    // woken, bucket by bucket.
    void ActivateAwakeRecursively(int deactivationMode);
    // One step of the walk (children first, then this one's components).
    void ActivateAwakeRecursivelyInternal(int deactivationMode, ObjectAwakeQueue& queue);
    // Called by the transform when its parent changes.
    void TransformParentHasChanged();
    bool IsActivating() const { return m_IsActivating != 0; }

    // Sets the being-destroyed flag, then WillDestroy on every component.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying != 0; }

    // --- Messages ----------------------------------------------------------
    // Recomputes the OR of the components' masks and tells every component
    // when it changed; stays 0 once destruction has begun.
    void UpdateSupportedMessages();
    UInt32 GetSupportedMessages() const { return m_SupportedMessages; }
    // Delivers to every component whose class handles the message, in list
    // order, re-reading the list each step.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // Some component can handle the message (asks the can-handle functions).
    bool WillHandleMessage(const MessageIdentifier& message);

    // --- Layer, tag, static ------------------------------------------------
    UInt32 GetLayer() const { return m_Layer; }
    UInt32 GetLayerMask() const { return 1u << m_Layer; }
    // 0..31, then "OnLayersChanged"; larger values are refused with an error.
    void SetLayer(UInt32 layer);
    UInt16 GetTag() const { return m_Tag; }
    // Stores, relinks the registry node, sends "OnLayersChanged".
    void SetTag(UInt16 tag);
    bool GetIsStatic() const { return false; }
    bool IsStaticBatchable() const { return false; }
    void SetIsStatic(bool) {}

    const GameObjectListNode& GetRegistryNode() const { return m_RegistryNode; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // Unlink; link at the head of the tagged or untagged list when active.
    void RelinkRegistryNode(bool active);
    // Own flags of the descendants (children first) and of this one; no walk.
    void SetSelfActiveRecursively(bool value);
    void RemoveEntry(size_t index) { m_Component.erase(m_Component.begin() + index); }
    // Own flag and the parent chain; fills the cache.
    bool ComputeIsActive() const;

    Container m_Component;
    UInt32 m_Layer = 0;
    UInt16 m_Tag = 0;
    bool m_IsActive = false;
    mutable UInt8 m_IsActiveCached = kActiveCacheUnknown;
    UInt8 m_IsDestroying = 0;
    UInt8 m_IsActivating = 0;
    UInt32 m_SupportedMessages = 0;
    InternedName m_Name;
    GameObjectListNode m_RegistryNode;
};

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Cloning rebuilds the list by attaching the copied components.
    if ((transfer.GetFlags() & kTransferCloningOption) == 0)
        transfer.Transfer(m_Component, "m_Component", kLazyReferenceFieldFlags);
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        transfer.Transfer(m_Layer, "m_Layer");
        EngineString name;
        if constexpr (!TransferFunction::IsReading())
            name = m_Name.c_str();
        transfer.Transfer(name, "m_Name");
        if constexpr (TransferFunction::IsReading())
            m_Name.Assign(name.c_str(), GetMemoryLabel());
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Transfer(m_IsActive, "m_IsActive");
    }
}

// Made from code: allocated and constructed under label, a run-time instance
// ID, Reset, PostLoad(loadMode). The caller owns it (DeleteObject).
template<class T>
T* CreateObjectFromCode(int loadMode = 4, MemLabelId label = kMemBaseObject)
{
    void* memory = AllocateObjectMemory(sizeof(T), alignof(T), label);
    if (memory == nullptr)
        return nullptr;
    T* object = new (memory) T(label, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    object->PostLoad(loadMode);
    return object;
}
