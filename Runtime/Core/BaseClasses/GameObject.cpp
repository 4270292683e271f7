/*
 * Keeps a game object's component list and what depends on it: active state, message dispatch,
 * registry membership and repair after loading. Each entry pairs a class ID with a lazy reference,
 * so searches and dispatch can pick entries by class and resolve just those. Attaching, removing
 * and repairing end by rebuilding the mask of supported messages. A change of active state walks
 * down the transform hierarchy, deactivating components on the way but queueing activated ones,
 * whose PostLoad runs after the walk. The hierarchy itself is reached through the scene hooks.
 */
#include "Runtime/Core/BaseClasses/GameObject.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
GameObjectRegistry* s_GameObjectRegistry = nullptr;

// Passed to PostLoad for components of an active game object; AttachComponent passes 0 for an
// inactive one.
const int kActivatedLoadMode = 8;
const int kHideFlagsHiddenEngineObject = 13;

void ReportError(const EngineString& text, const Object* context)
{
    ReportMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, context, 0);
}

// The game object of child index of transform, or null.
GameObject* ChildGameObject(Component& transform, int index)
{
    Component* child = GetSceneHooks().GetTransformChild(transform, index);
    return child != nullptr ? child->GetGameObject() : nullptr;
}

int ChildCount(Component& transform)
{
    return GetSceneHooks().GetTransformChildCount(transform);
}
} // namespace

// ---------------------------------------------------------------------------

GameObjectRegistry* GetGameObjectRegistry()
{
    return s_GameObjectRegistry;
}

// ---------------------------------------------------------------------------

GameObject::GameObject(MemLabelId label, int mode)
    : EditorExtension(label, mode), m_Component(kMemBaseObject), m_RegistryNode(this)
{
}

GameObject::~GameObject()
{
    // The node is a member of this object, so it has to leave its list before the memory goes
    // away.
    m_RegistryNode.RemoveFromList();
}

IMPLEMENT_OBJECT_CLASS(GameObject)

void GameObject::InitializeClass()
{
    // Until the registry exists, RelinkRegistryNode leaves nodes unlinked. A repeated call keeps
    // the existing registry.
    if (s_GameObjectRegistry == nullptr)
        s_GameObjectRegistry = VELMO_NEW(GameObjectRegistry, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    if (s_GameObjectRegistry != nullptr)
    {
        // Deleting the lists unlinks every node.
        VELMO_DELETE(s_GameObjectRegistry, kMemBaseObject);
        // Null makes later RelinkRegistryNode calls stop after unlinking, and lets InitializeClass
        // create a new registry.
        s_GameObjectRegistry = nullptr;
    }
    DestroyMessageHandlers();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    // A null name is stored as the empty string.
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    // Components carry the same hide flags as their game object; AttachComponent copies them to
    // newcomers for the same reason.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            component->SetHideFlags(flags);
    }
}

// Rebuilds what is derived from the loaded fields: the message mask from the components, then the
// registry list from active state and tag.
void GameObject::PostLoad(int mode)
{
    UpdateSupportedMessages();
    RelinkRegistryNode(IsActive());
}

void GameObject::RelinkRegistryNode(bool active)
{
    // Unlinking first turns a repeated call into a move. An active object whose tag goes from 0 to
    // 5 leaves the untagged list and enters the tagged one; an inactive object ends up in neither.
    m_RegistryNode.RemoveFromList();
    if (!active || s_GameObjectRegistry == nullptr)
        return;
    (m_Tag != 0 ? s_GameObjectRegistry->taggedGameObjects : s_GameObjectRegistry->untaggedGameObjects).PushFront(m_RegistryNode);
}

// ---------------------------------------------------------------------------
// Components

void GameObject::AttachComponentQuiet(Component& component)
{
    // Links both directions and nothing more: no duplicate or owner check, hide flags, PostLoad,
    // message or mask update. A caller that needs those must use AttachComponent or do them
    // itself.
    int classID = component.GetCachedClassID() != 0 ? component.GetCachedClassID() : component.GetClassID();
    m_Component.push_back(ComponentPair(classID, LazyReference<Component>(&component)));
    component.SetGameObjectInternal(this);
}

void GameObject::AttachComponent(Component& component)
{
    if (GetComponentIndex(&component) != -1)
    {
        ReportError(FormatString("Component %s is already attached to this game object.", component.GetClassName()), this);
        return;
    }
    GameObject* owner = component.GetGameObject();
    // A recorded owner blocks the attach only if it also lists the component. A component whose
    // old owner has dropped its entry can therefore be taken over, which CheckConsistency relies
    // on for extra transforms.
    if (owner != nullptr && owner != this && owner->GetComponentIndex(&component) != -1)
    {
        ReportError(FormatString("Component %s is attached to another game object.", component.GetClassName()), this);
        return;
    }

    // The class ID cached at registration; the virtual one for an object
    // that is not registered (yet).
    int classID = component.GetCachedClassID() != 0 ? component.GetCachedClassID() : component.GetClassID();
    // The list entry and the back reference are both set before PostLoad, so the component can
    // already reach its game object, and be found on it, from there.
    m_Component.push_back(ComponentPair(classID, LazyReference<Component>(&component)));
    component.SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    component.PostLoad(IsActive() ? kActivatedLoadMode : 0);

    // The new component is already in the list, so it receives this message too if its class has a
    // handler.
    MessageData data = MessageData::Pointer(&component, Component::kClassID);
    SendMessageAny(kOnDidAddComponent, data);
    UpdateSupportedMessages();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
    {
        ReportError(FormatString("RemoveComponentAtIndex: index %d is outside the component list (%d entries).", index, GetComponentCount()), this);
        return;
    }
    // The pointer is taken before the entry goes, because the component's back reference still has
    // to be cleared afterwards.
    Component* component = m_Component[index].second.Get();
    RemoveEntry(static_cast<size_t>(index));
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    UpdateSupportedMessages();
}

int GameObject::GetComponentIndex(const Component* component) const
{
    if (component == nullptr)
        return -1;
    // RefersTo compares unresolved entries by instance ID, so this search loads nothing. A null
    // component yields -1 rather than matching an empty entry.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].second.RefersTo(component))
            return static_cast<int>(i);
    return -1;
}

Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    if (index < 0 || index >= GetComponentCount())
        return nullptr;
    return m_Component[index].second.Get();
}

int GameObject::GetComponentClassIDAtIndex(int index) const
{
    if (index < 0 || index >= GetComponentCount())
        return -1;
    return m_Component[index].first;
}

Component* GameObject::QueryComponentExactClassID(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].first == classID)
            return m_Component[i].second.Get();
    return nullptr;
}

// Returns the first entry, in list order, whose class is classID or derives from it. The test uses
// the stored class ID, so entries that do not match are not loaded. The first match ends the
// search even if its reference resolves to null.
Component* GameObject::QueryComponent(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsDerivedFromClassID(m_Component[i].first, classID))
            return m_Component[i].second.Get();
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    // Counts by stored class ID alone, without resolving, so an entry whose component cannot be
    // loaded is counted as well.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsDerivedFromClassID(m_Component[i].first, classID))
            ++count;
    return count;
}

Component* GameObject::FindConflictingComponent(int classID) const
{
    dynamic_array<SInt32> conflicting(kMemTempAlloc);
    GetSceneHooks().GetConflictingClasses(classID, conflicting);
    if (conflicting.empty())
        return nullptr;
    // Entries form the outer loop, so the result is the earliest conflicting component in the
    // list, whatever order the hook gave the classes in. Subclasses of a conflicting class count
    // too.
    for (size_t i = 0; i < m_Component.size(); ++i)
        for (SInt32 other : conflicting)
            if (IsDerivedFromClassID(m_Component[i].first, other))
                return m_Component[i].second.Get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Activation

bool GameObject::ComputeIsActive() const
{
    // Being active takes the object's own flag, not being persistent and, below a parent, an
    // active parent. With its own flag true under an inactive parent the result is false. Without
    // a transform or a parent, the first two conditions decide.
    bool active = m_IsActive && !IsPersistent();
    if (active)
    {
        Component* transform = GetTransformComponent();
        if (transform != nullptr)
        {
            Component* parent = GetSceneHooks().GetTransformParent(*transform);
            if (parent != nullptr)
            {
                // A parent transform without a game object breaks the
                // hierarchy's invariant; its children count as inactive.
                GameObject* parentGameObject = parent->GetGameObject();
                active = parentGameObject != nullptr && parentGameObject->IsActive();
            }
        }
    }
    // Storing 0 or 1 replaces kActiveCacheUnknown. The value goes stale when the own flag or an
    // ancestor changes, which is why those changes are followed by an activation walk.
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::ActivateAwakeRecursivelyInternal(int deactivationMode, ObjectAwakeQueue& queue)
{
    // Stops a callback made during the walk from starting a second walk through the same object,
    // which would otherwise interleave with this one.
    if (m_IsActivating)
    {
        ReportMessage("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__, kLogModeError, this, 0);
        return;
    }
    m_IsActivating = 1;

    bool state;
    bool changed;
    const UInt8 old = m_IsActiveCached;
    // With no earlier state to compare against, the object counts as changed, so its components
    // are queued or deactivated whatever the state turns out to be.
    if (old == kActiveCacheUnknown)
    {
        state = IsActive();
        changed = true;
    }
    else
    {
        // Dropping the cached value forces a fresh evaluation from the own flag and the parent. If
        // old was 1 and the flag is now false, state is false and changed is true; if old was 0
        // and the parent is still inactive, changed is false. This happens before the children are
        // visited because their state depends on this one.
        m_IsActiveCached = kActiveCacheUnknown;
        state = IsActive();
        changed = state != (old != 0);
    }

    // The transform is looked up again each step: a callback of a child's
    // walk may change this game object's list.
    for (int i = 0;; ++i)
    {
        Component* transform = GetTransformComponent();
        if (transform == nullptr || i >= ChildCount(*transform))
            break;
        GameObject* child = ChildGameObject(*transform, i);
        if (child != nullptr)
            child->ActivateAwakeRecursivelyInternal(deactivationMode, queue);
    }

    // The children were handled first, so their components are queued or deactivated ahead of this
    // object's own. They are visited even when nothing changed here.
    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component == nullptr)
                continue;
            if (state)
            {
                component->SetGameObjectInternal(this);
                // PostLoad is left to ActivateAwakeRecursively, so it runs once the walk has
                // updated the states below. Deactivate, in contrast, is called right away in the
                // middle of the walk.
                queue.Add(*component);
            }
            else
                component->Deactivate(deactivationMode);
        }
        RelinkRegistryNode(state);
    }

    m_IsActivating = 0;
}

void GameObject::ActivateAwakeRecursively(int deactivationMode)
{
    ObjectAwakeQueue queue(kMemTempAlloc);
    // The walk must finish before the queue is run: PostLoad may ask for the active state of
    // relatives, which is settled only by then.
    ActivateAwakeRecursivelyInternal(deactivationMode, queue);
    queue.PostLoadAll(kActivatedLoadMode);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    // Under an inactive parent this just records the wish: a cached 0 is evaluated to false again
    // and no component is told. The object becomes active when a walk from an activated ancestor
    // reaches it.
    m_IsActive = true;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int deactivationMode)
{
    // Asked before the flag is cleared, while the answer still reflects the old state. An object
    // that is already inactive needs no walk, since clearing its flag cannot change the effective
    // state of anything below it.
    if (IsActive())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(deactivationMode);
    }
    else
        m_IsActive = false;
}

void GameObject::SetActive(int value)
{
    // Only 1 activates; any other value, 2 for example, deactivates.
    if (value == 1)
        Activate();
    else
        Deactivate(0);
}

void GameObject::SetSelfActiveRecursively(bool value)
{
    // The activating flag marks the path, so a cycle in a broken hierarchy
    // ends instead of recursing forever.
    if (m_IsActivating)
        return;
    m_IsActivating = 1;
    for (int i = 0;; ++i)
    {
        Component* transform = GetTransformComponent();
        if (transform == nullptr || i >= ChildCount(*transform))
            break;
        GameObject* child = ChildGameObject(*transform, i);
        if (child != nullptr)
            child->SetSelfActiveRecursively(value);
    }
    m_IsActivating = 0;
    // Just the flag is written. The cached state stays as it was, so that the walk that follows in
    // SetActiveRecursively can compare old with new.
    m_IsActive = value;
}

void GameObject::SetActiveRecursively(bool value)
{
    // The flags of the whole subtree are set first, so that one walk sees their final values and
    // each object's components are told of a single change.
    SetSelfActiveRecursively(value);
    ActivateAwakeRecursively(0);
}

void GameObject::TransformParentHasChanged()
{
    // While the cache is unknown there is no earlier state to correct; the next evaluation will
    // take the new parent into account. Otherwise moving from an active to an inactive parent
    // deactivates the subtree, and the reverse may activate it.
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateAwakeRecursively(0);
}

void GameObject::WillDestroyGameObject()
{
    // Set before the callbacks, so that an UpdateSupportedMessages triggered by them leaves the
    // mask at 0 and calls no component.
    m_IsDestroying = 1;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            component->WillDestroy();
    }
}

// ---------------------------------------------------------------------------
// Messages

void GameObject::UpdateSupportedMessages()
{
    const UInt32 old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    UInt32 messages = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            messages |= component->GetSupportedMessages();
    }
    // Stored before the notifications, so a component that reads the mask from its callback sees
    // the new value.
    m_SupportedMessages = messages;
    // Components hear of changes to the union alone. If a component with bit 7 joins one with bit
    // 0, the mask goes from 1 to 129 and both are told; another one with bit 0 leaves it at 129
    // and nobody is called.
    if (messages == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Get();
        if (component != nullptr)
            component->SupportedMessagesDidChange(messages);
    }
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandlerRegistry* registry = GetMessageHandlersPtr();
    if (registry == nullptr)
        return;
    const int messageID = message.messageID;
    // The ID indexes the registered messages, so one outside 0 to count - 1 is reported and
    // dropped before any handler lookup.
    if (messageID < 0 || messageID >= registry->GetMessageCount())
    {
        ReportError(FormatString("The message %s has no message ID and cannot be sent.", message.name != nullptr ? message.name : ""), this);
        return;
    }
    // By index, re-reading the list: handlers may add or remove components.
    // A handler may also destroy this game object: its list goes with it.
    const SInt32 instanceID = GetInstanceID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        // Tested by class ID before resolving, so a component that does not handle the message is
        // not loaded for it.
        if (!registry->HasHandler(classID, messageID))
            continue;
        Component* component = m_Component[i].second.Get();
        if (component == nullptr)
            continue;
        registry->HandleMessage(*component, classID, messageID, data);
        // The saved ID is looked up instead of reading a member, because this object's memory may
        // already be gone. The data object is shared by the handlers, so a later one sees what an
        // earlier one wrote.
        if (Object::IDToPointer(instanceID) != this)
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandlerRegistry* registry = GetMessageHandlersPtr();
    if (registry == nullptr)
        return false;
    // HasHandler answers for the class and CanHandle for the particular component. Both must
    // agree, and the first component that does ends the search.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (!registry->HasHandler(classID, message.messageID))
            continue;
        Component* component = m_Component[i].second.Get();
        if (component != nullptr && registry->CanHandle(*component, classID, message.messageID))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Layer and tag

void GameObject::SetLayer(UInt32 layer)
{
    // The parameter is unsigned, so a negative argument arrives as a huge number and is refused
    // here too. A refused layer leaves the old one in place and sends no message.
    if (layer > 31)
    {
        ReportError("A game object can only be in one layer. The layer needs to be in the range [0...31]", nullptr);
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(UInt16 tag)
{
    // The tag has to be stored before relinking, which chooses the list by it. Listeners get the
    // same message as for a layer change.
    m_Tag = tag;
    RelinkRegistryNode(IsActive());
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

// ---------------------------------------------------------------------------
// Component-list repair after loading

void GameObject::CheckConsistency()
{
    // The steps build on each other: unavailable entries go first, the rest are resolved, then
    // owners and class IDs are put right, and the transforms are counted last by those class IDs.
    Super::CheckConsistency();

    // 1. Entries whose component cannot be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        // Read without resolving, so that a missing object is detected before any attempt to load
        // it.
        SInt32 instanceID = m_Component[i].second.GetInstanceID();
        if (!IsObjectAvailable(instanceID))
        {
            ReportError(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                     ClassIDToString(m_Component[i].first).c_str()), this);
            // The index is not advanced after a removal, so the entry that takes this place is
            // checked as well.
            RemoveEntry(i);
            continue;
        }
        ++i;
    }

    // 2. Resolve what remains.
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].second.Get();

    // 3. Components that are gone or belong elsewhere.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second.Get();
        if (component == nullptr)
        {
            ReportError(EngineString("Failed to load component (") + ClassIDToString(m_Component[i].first).c_str() + ")! Removing it!", this);
            RemoveEntry(i);
            continue;
        }
        GameObject* owner = component->GetGameObject();
        if (owner == nullptr)
        {
            // A component without an owner is adopted, as this list is the one link left. One that
            // names another owner is dropped from this list instead, and its reference stays
            // untouched.
            component->SetGameObjectInternal(this);
            ReportError(EngineString("Component (") + component->GetClassName() + ") has a broken GameObject reference. Fixing!", this);
        }
        else if (owner != this)
        {
            ReportError(EngineString("Failed to load component (") + component->GetClassName() + ")! Removing it!", this);
            component->SetHideFlags(kHideFlagsHiddenEngineObject);
            RemoveEntry(i);
            continue;
        }
        // The entry's class ID picks the message forwarder: keep it true to
        // the component whatever the file said.
        const int actualClassID = component->GetClassID();
        if (m_Component[i].first != actualClassID)
        {
            ReportError(FormatString("Component entry of class %d holds a %s; class ID corrected.", (int)m_Component[i].first,
                                     component->GetClassName()), this);
            // Must precede the transform count below: a transform filed under another class ID
            // would be missed there and a second one added.
            m_Component[i].first = actualClassID;
        }
        ++i;
    }

    // 4. Extra transforms.
    int transforms = 0;
    // The first transform in list order stays. Each further one is moved to a game object of its
    // own, except on a persistent object, where it is reported and kept.
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].first != kTransformClassID)
        {
            ++i;
            continue;
        }
        ++transforms;
        if (transforms == 1)
        {
            ++i;
            continue;
        }
        if (IsPersistent())
        {
            ReportError("Object has multiple transform components!", this);
            ++i;
            continue;
        }
        Component* transform = m_Component[i].second.Get();
        if (transform != nullptr)
            GetSceneHooks().DetachTransformKeepingWorldPose(*transform);
        // The entry has to be gone before the orphan attaches the transform. The transform still
        // names this object as its owner, and AttachComponent refuses a component that its owner
        // lists.
        RemoveEntry(i);
        GameObject* orphan = CreateObjectFromCode<GameObject>(4, kMemBaseObject);
        if (orphan != nullptr && transform != nullptr)
        {
            orphan->SetName("!! ORPHAN TRANSFORM !!");
            orphan->AttachComponent(*transform);
        }
        ReportError("Object has multiple transform components. Created dummy GameObject and added transform to it!", this);
    }

    if (transforms > 0)
    {
        // Entries may have been removed or corrected above, so the mask is rebuilt from what is
        // left.
        UpdateSupportedMessages();
        return;
    }

    // 6. No transform at all.
    ReportError("Transform component could not be found on game object. Adding one!", this);
    // Activation and hierarchy code finds parent and children through the transform, so one is
    // added instead of leaving the object without.
    GetSceneHooks().AddComponentForClass(*this, kTransformClassID);
    UpdateSupportedMessages();
}
