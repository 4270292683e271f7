/*
 * Keeps the transform tree consistent, reorders it, searches it by path and spreads change notices
 * through it. Each link is stored twice, in the child's m_Father and in the parent's m_Children;
 * where the two disagree, CheckConsistency goes by the child's side. SetParent updates both and
 * refuses a parent that would close a loop, because the upward walks end only at a transform
 * without a parent. SendTransformChanged and InvalidateHierarchy both drop the cached matrices of
 * the whole subtree; the first also sends messages.
 */
#include "Runtime/Scene/Transform.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/SceneHooksInstall.h"

namespace
{
// Each path segment costs one nested Find, so "a/b/c" needs three. Beyond the limit Find returns
// null instead of using up the stack.
const int kMaxFindNesting = 2000;

constinit HookSlot<RectTransformHooks> s_RectTransformHooks;
// Process-wide, as the nesting of Find may pass through the root search.
int s_FindNesting = 0;

// Counts through its lifetime, so that every return in Find lowers the count again.
struct FindNestingScope
{
    FindNestingScope() { ++s_FindNesting; }
    ~FindNestingScope() { --s_FindNesting; }
};

void ReportTransformError(const char* text, const Object* context)
{
    ReportMessage(text, 0, __FILE__, __LINE__, kLogModeError, context, 0);
}
} // namespace

void SetRectTransformHooks(RectTransformHooks* hooks) { s_RectTransformHooks.Set(hooks); }
RectTransformHooks& GetRectTransformHooks() { return s_RectTransformHooks.Get(); }

// ---------------------------------------------------------------------------

Transform::Transform(MemLabelId label, int mode)
    : Component(label, mode), m_LocalScale(0.0f, 0.0f, 0.0f), m_Children(kMemDynamicArray)
{
}

Transform::~Transform()
{
    // The destroyer unlinks first; this only keeps resolved neighbours from
    // holding a pointer to freed memory if it did not.
    if (m_Father.IsResolved() && !m_Father.IsNull())
        RemoveFromChildList(m_Father.Get());
    for (LazyReference<Transform>& entry : m_Children)
    {
        if (!entry.IsResolved() || entry.IsNull())
            continue;
        Transform* child = entry.Get();
        // A child that already names another parent keeps that link.
        if (child->m_Father.RefersTo(this))
            child->m_Father.Set(nullptr);
    }
}

IMPLEMENT_OBJECT_CLASS(Transform)

void Transform::InitializeClass()
{
    InstallTransformHierarchyHooks();
}

void Transform::CleanupClass()
{
    UninstallTransformHierarchyHooks();
}

// ---------------------------------------------------------------------------
// Lifecycle

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    RecalculateScaleKind();
    // Repeated here because SendTransformChanged, which does the same, is skipped without a game
    // object.
    m_HasCachedTransformMatrix = 0;
    m_HasChanged = 1;
    if (GetGameObject() != nullptr)
        SendTransformChanged(kAllTransformChanged);
}

void Transform::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Runs for every mode and sends no message. Only when bit 0 of mode is clear are the scale
    // kind recomputed and the listeners told.
    InvalidateHierarchy();
    if ((mode & 1) == 0)
    {
        RecalculateScaleKind();
        SendTransformChanged(kScaleChangedAll);
    }
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    // Each pointer walks on from x through the members that follow, so the rotation must be four
    // floats in a row and the two vectors three. Only the bad component is zeroed: (NaN, 2, 3)
    // becomes (0, 2, 3).
    float* values[3] = {&m_LocalRotation.x, &m_LocalPosition.x, &m_LocalScale.x};
    const int counts[3] = {4, 3, 3};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < counts[v]; ++i)
            if (!std::isfinite(values[v][i]))
                values[v][i] = 0.0f;
    // Measured after the repair above: a rotation of four NaNs is now all zeros, and the length
    // test turns it into the identity instead of dividing by 0. A rotation (0, 0, 0, 2) becomes
    // (0, 0, 0, 1).
    const float length = Magnitude(m_LocalRotation);
    m_LocalRotation = length < 0.00001f ? Quaternionf::identity() : m_LocalRotation / length;
    // A repaired scale changes the kind the reader computed.
    RecalculateScaleKind();

    // Mends a link that only the child knows about by appending this transform to the father's
    // list.
    Transform* father = GetParent();
    if (father != nullptr && father->FindChildSlot(this) == father->m_Children.end())
        father->m_Children.push_back(LazyReference<Transform>(this));

    // The index moves on only past an entry that is kept, since erasing brings the next entry to
    // the same place.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            ReportTransformError("CheckConsistency: Transform child can't be loaded", this);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The child's own link decides; a child that names no parent is not ours either.
        if (child->GetParent() != this)
        {
            ReportTransformError("CheckConsistency: Transform child has another parent", child);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The first entry of a child keeps its place and later ones go: A, B, A, A becomes A, B,
        // with one report for A however many were removed.
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
                continue;
            }
            ++j;
        }
        if (removed)
            ReportTransformError("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent", child);
        ++i;
    }

    // A parent chain that loops back to this transform would make every
    // upward walk endless: this transform becomes a root. (Two cursors, so a
    // loop further up that does not pass through here ends the walk too.)
    const Transform* slow = this;
    const Transform* fast = this;
    for (;;)
    {
        bool circular = false;
        for (int step = 0; step < 2 && fast != nullptr && !circular; ++step)
        {
            // Tested after each single step, as a test after both could jump over this transform.
            fast = fast->GetParent();
            circular = fast == this;
        }
        if (circular)
        {
            ReportTransformError("CheckConsistency: Transform parent chain is circular; the transform is made a root", this);
            // Must come before the link is cleared, because GetParent reads m_Father.
            RemoveFromChildList(GetParent());
            m_Father.Set(nullptr);
            break;
        }
        slow = slow->GetParent();
        // Null is the normal end at a root. Meeting the slow cursor means that the loop lies
        // further up and does not contain this transform, so its own link stays.
        if (fast == nullptr || fast == slow)
            break;
    }
}

UInt32 Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged) ? static_cast<UInt32>(kTransformChangedListener) : 0u;
}

void Transform::SupportedMessagesDidChange(UInt32 mask)
{
    // SendTransformChanged reads this instead of asking the game object each time. The flag has to
    // lie in the low eight bits, or the cast would drop it.
    m_SupportsTransformChanged = static_cast<UInt8>(mask & kTransformChangedListener);
}

// ---------------------------------------------------------------------------
// Hierarchy

Transform* Transform::GetParent() const
{
    return m_Father.Get();
}

Transform* Transform::GetChild(int index) const
{
    if (index < 0 || index >= GetChildrenCount())
        return nullptr;
    // Can be null for a valid index too, when the reference leads to no object; the loops over
    // children test for it.
    return m_Children[static_cast<size_t>(index)].Get();
}

// Gives the end iterator both for null and for a transform that is not in the list, so callers
// must compare before they erase.
TransformComList::iterator Transform::FindChildSlot(const Transform* child)
{
    if (child == nullptr)
        return m_Children.end();
    // The last entry first: removing the last child needs no search.
    if (!m_Children.empty() && m_Children.back().RefersTo(child))
        return m_Children.end() - 1;
    for (auto it = m_Children.begin(); it != m_Children.end(); ++it)
        if (it->RefersTo(child))
            return it;
    return m_Children.end();
}

// Changes the parent's list only. The caller has to set m_Father, or the two sides of the link
// disagree.
void Transform::RemoveFromChildList(Transform* parent)
{
    if (parent == nullptr)
        return;
    auto slot = parent->FindChildSlot(this);
    if (slot != parent->m_Children.end())
        parent->m_Children.erase(slot);
}

void Transform::RemoveFromParentList()
{
    RemoveFromChildList(GetParent());
}

// Makes all its refusals before the first change, so false means that the tree is as it was. A
// null parent makes this transform a root. Passing the current parent is accepted and moves the
// transform to the end of the sibling list.
bool Transform::SetParent(Transform* parent, int options)
{
    GameObject* gameObject = GetGameObject();
    GameObject* newParentGameObject = parent != nullptr ? parent->GetGameObject() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) ||
        (newParentGameObject != nullptr && newParentGameObject->IsDestroying()))
        return false;

    Transform* oldParent = GetParent();
    GameObject* oldParentGameObject = oldParent != nullptr ? oldParent->GetGameObject() : nullptr;
    if ((oldParentGameObject != nullptr && oldParentGameObject->IsActivating()) ||
        (newParentGameObject != nullptr && newParentGameObject->IsActivating()))
    {
        ReportTransformError("Cannot change GameObject hierarchy while activating or deactivating the parent.", this);
        return false;
    }

    // Walks up from the new parent, which refuses both this transform itself and its descendants.
    for (const Transform* t = parent; t != nullptr; t = t->GetParent())
        if (t == this)
            return false;

    // The world pose has to be read while the old links still stand; after relinking it would
    // follow from the new parent.
    const Vector3f worldPosition = GetPosition();
    const Quaternionf worldRotation = GetRotation();
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    Component* rectTransform = gameObject != nullptr ? gameObject->QueryComponentExactClassID(kRectTransformClassID) : nullptr;
    RectTransformPoseRecord rectRecord;
    if (rectTransform != nullptr)
        s_RectTransformHooks.Get().RecordWorldRect(*rectTransform, rectRecord);

    // Removing comes before appending, so that an unchanged parent does not end up with two
    // entries.
    RemoveFromChildList(oldParent);
    if (parent != nullptr)
        parent->m_Children.push_back(LazyReference<Transform>(this));
    m_Father.Set(parent);

    // With kDisableTransformMessage the world pose is not restored either, even if
    // kWorldPositionStays is set: the local values stay as they are.
    if ((options & kDisableTransformMessage) == 0)
    {
        if (options & kWorldPositionStays)
        {
            SetRotation(worldRotation);
            SetPosition(worldPosition);
            SetWorldRotationAndScale(worldRotationAndScale);
            if (rectTransform != nullptr)
                s_RectTransformHooks.Get().RestoreWorldRect(*rectTransform, rectRecord);
            SendTransformChanged(kParentChanged);
        }
        else
            SendTransformChanged(kAllTransformChanged);
    }

    // Needed for the path without messages, where nothing has yet dropped the cached matrices
    // below this transform.
    InvalidateHierarchy();
    return true;
}

void Transform::SetAsLastSibling()
{
    Transform* parent = GetParent();
    if (parent == nullptr || parent->m_Children.size() < 2)
        return;
    auto slot = parent->FindChildSlot(this);
    // Already last, or missing from the list: nothing changes and no message goes out.
    if (slot == parent->m_Children.end() || slot == parent->m_Children.end() - 1)
        return;
    parent->m_Children.erase(slot);
    parent->m_Children.push_back(LazyReference<Transform>(this));
    SendTransformChanged(kParentChanged);
}

void Transform::SetAsFirstSibling()
{
    Transform* parent = GetParent();
    if (parent == nullptr || parent->m_Children.size() < 2)
        return;
    auto slot = parent->FindChildSlot(this);
    if (slot == parent->m_Children.end() || slot == parent->m_Children.begin())
        return;
    parent->m_Children.erase(slot);
    parent->m_Children.insert(parent->m_Children.begin(), LazyReference<Transform>(this));
    SendTransformChanged(kParentChanged);
}

void Transform::SetSiblingIndex(int index)
{
    if (index <= 0)
    {
        SetAsFirstSibling();
        return;
    }
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    const int count = parent->GetChildrenCount();
    if (index >= count - 1)
    {
        SetAsLastSibling();
        return;
    }
    auto slot = parent->FindChildSlot(this);
    if (slot == parent->m_Children.end())
        return;
    // Erasing first makes index the final position: moving A to 2 in A, B, C, D leaves B, C, D and
    // then gives B, C, A, D. A transform already at index is put back in place, and the message is
    // still sent.
    parent->m_Children.erase(slot);
    parent->m_Children.insert(parent->m_Children.begin() + index, LazyReference<Transform>(this));
    SendTransformChanged(kParentChanged);
}

int Transform::GetSiblingIndex() const
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return 0;
    auto slot = parent->FindChildSlot(this);
    // The parent does not list this transform. A root answers 0 above, the same as a first child.
    if (slot == parent->m_Children.end())
        return -1;
    return static_cast<int>(slot - parent->m_Children.begin());
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* parent = root->GetParent())
        root = parent;
    return *root;
}

bool Transform::IsChildOf(const Transform& other) const
{
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        if (t == &other)
            return true;
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

Transform* Transform::Find(const char* path)
{
    FindNestingScope scope;
    if (s_FindNesting > kMaxFindNesting || path == nullptr)
        return nullptr;
    if (path[0] == '\0')
        return this;
    // ".." is the parent and "../x" goes on from there. A name that merely begins with two dots,
    // such as "..x", falls through and is looked up as a child.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '\0')
            return GetParent();
        if (path[2] == '/')
        {
            Transform* parent = GetParent();
            return parent != nullptr ? parent->Find(path + 3) : nullptr;
        }
    }
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);
    return FindChildPath(path);
}

Transform* Transform::FindChildPath(const char* path)
{
    const char* slash = std::strchr(path, '/');
    // Length of the first segment. Comparing it with the whole name keeps "Arm" from matching a
    // child called "Arms".
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChild(i);
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // When the rest is not found here, the loop tries the next child of the same name. "Arm/"
        // leaves an empty rest, which finds the child itself, while the rest of "a//b" starts with
        // a slash and goes to the root search.
        if (Transform* found = child->Find(slash + 1))
            return found;
    }
    return nullptr;
}

namespace
{
// One candidate of the root search; path is the remainder after a leading '/'.
Transform* MatchActiveCandidate(GameObject& gameObject, const char* path, bool rooted)
{
    const char* name = gameObject.GetName();
    // A path shorter than the name already differs at its terminator, so path[length] is read only
    // inside the string.
    const size_t length = std::strlen(name);
    // The name must be the whole first segment.
    if (std::strncmp(path, name, length) != 0 || (path[length] != '\0' && path[length] != '/'))
        return nullptr;
    // Without a leading slash, the first segment may match a transform at any depth.
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentExactClassID(Transform::kClassID));
    if (transform == nullptr || (rooted && transform->GetParent() != nullptr))
        return nullptr;
    const char* rest = path + length;
    if (*rest == '/')
        ++rest;
    if (*rest == '\0')
        return gameObject.IsActive() ? transform : nullptr;
    Transform* found = transform->Find(rest);
    if (found == nullptr)
        return nullptr;
    // Only the object at the end of the path is asked whether it is active, not the one that
    // matched the first segment.
    GameObject* foundGameObject = found->GetGameObject();
    return foundGameObject != nullptr && foundGameObject->IsActive() ? found : nullptr;
}
} // namespace

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool rooted = false;
    if (*path == '/')
    {
        rooted = true;
        ++path;
    }
    GameObjectRegistry* registry = GetGameObjectRegistry();
    if (*path == '\0' || registry == nullptr)
        return nullptr;
    // The first match wins, so a tagged object comes before an untagged one with the same path.
    for (const IntrusiveList<GameObject>* list : {&registry->taggedGameObjects, &registry->untaggedGameObjects})
        for (GameObjectListNode& node : *list)
            if (node.GetOwner() != nullptr)
                if (Transform* found = MatchActiveCandidate(*node.GetOwner(), path, rooted))
                    return found;
    return nullptr;
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessageAny(message, data);
    // The count is read again on each pass and GetChild checks its range, so a handler that
    // removes children cannot cause a read past the end.
    for (int i = 0; i < GetChildrenCount(); ++i)
        if (Transform* child = GetChild(i))
            child->BroadcastMessageAny(message, data);
}

// ---------------------------------------------------------------------------
// Change notification

void Transform::SendTransformChanged(int changeFlags)
{
    // Dropped before any message goes out, so that a handler asking for the matrix does not get
    // the old one.
    m_HasCachedTransformMatrix = 0;
    m_HasChanged = 1;
    if (m_SupportsTransformChanged || (changeFlags & kParentChanged))
    {
        if (GameObject* gameObject = GetGameObject())
        {
            if (m_SupportsTransformChanged)
            {
                MessageData data = MessageData::Int(changeFlags);
                gameObject->SendMessageAny(kOnTransformChanged, data);
            }
            if (changeFlags & kParentChanged)
                gameObject->TransformParentHasChanged();
        }
    }
    // A change here moves the children in the world, hence the added position flag. The other
    // flags are passed on, so with kParentChanged the game objects further down are told as well.
    for (int i = 0; i < GetChildrenCount(); ++i)
        if (Transform* child = GetChild(i))
            child->SendTransformChanged(changeFlags | kPositionChanged);
}

// The silent counterpart of SendTransformChanged: it marks the same state in the whole subtree but
// calls no handler.
void Transform::InvalidateHierarchy()
{
    m_HasCachedTransformMatrix = 0;
    m_HasChanged = 1;
    for (int i = 0; i < GetChildrenCount(); ++i)
        if (Transform* child = GetChild(i))
            child->InvalidateHierarchy();
}
