/*
 * Works out a rectangle from the parent's rectangle and writes the result into the Transform.
 * Refresh is the way in after a field changes: UpdateRect computes, moves the Transform and
 * caches, UpdateChildren carries a changed rectangle down, and a message follows. SaveRectState
 * and RestoreRectState form a pair around a change of parent, turning the remembered size and
 * world position back into size delta and anchored position.
 */
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Scene/Transform.h"

namespace UI
{
IMPLEMENT_OBJECT_CLASS(RectTransform)

namespace
{
// Deactivate's operation for a component being destroyed.
constexpr int kDeactivateDestroyComponent = 2;
// PostLoad's mode bit: the component was made from code.
constexpr int kPostLoadFromCode = 4;

// Registered so that moving the Transform leaves the rectangle as it is.
void IgnoreTransformChanged(Object&, int, MessageData&) {}

void BroadcastEmpty(Transform& transform, const MessageIdentifier& message)
{
    MessageData data;
    transform.BroadcastMessageAny(message, data);
}

} // namespace

Transform* TransformOfComponent(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectOrNull();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
}

RectTransform* RectTransformOfComponent(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectOrNull();
    return gameObject != nullptr ? static_cast<RectTransform*>(gameObject->QueryComponent(kRectTransformClassID)) : nullptr;
}

// With these defaults and no parent rectangle the cached rect is (-50, -50, 100, 100) around the
// pivot. Reset repeats the same values, so the two must change together.
RectTransform::RectTransform(MemLabelId label, int mode)
    : Component(label, mode), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_SizeDelta(100.0f, 100.0f),
      m_Pivot(0.5f, 0.5f)
{
}

RectTransform::~RectTransform() = default;

void RectTransform::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &IgnoreTransformChanged, kMessageParameterInt);
}

void RectTransform::CleanupClass() {}

Transform* RectTransform::GetTransformPtr() const { return TransformOfComponent(*this); }

void RectTransform::PostLoad(int mode)
{
    Component::PostLoad(mode);
    // Without a game object there is no Transform to read or move, so the layout is left alone.
    if (GetGameObjectOrNull() == nullptr)
        return;
    // With the default anchors and no parent rectangle, the pivot point equals this position, so a
    // component added from code leaves its object where it was.
    if ((mode & kPostLoadFromCode) != 0)
        if (Transform* transform = GetTransformPtr())
            m_Position = Vector2f(transform->GetLocalPosition().x, transform->GetLocalPosition().y);
    Refresh();
}

// Only the fields change here; the cached rect and the Transform keep their old state until a
// Refresh.
void RectTransform::Reset()
{
    Component::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Position = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ContextualReset()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr)
        return;
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(gameObject->QueryComponentExactClassID(kSpriteRendererClassID));
    if (renderer == nullptr)
        return;
    Sprite* sprite = renderer->GetSprite();
    // Without a sprite the size falls back to one unit and the pivot stays as it is.
    if (sprite == nullptr)
    {
        if (m_SizeDelta != Vector2f(1.0f, 1.0f))
        {
            m_SizeDelta = Vector2f(1.0f, 1.0f);
            Refresh();
        }
        return;
    }
    // Pixels become units: a 200 by 100 sprite at 100 pixels per unit gives a size of (2, 1).
    const float pixelsToUnits = sprite->GetPixelsToUnits();
    const Vector2f size(sprite->GetRect().width / pixelsToUnits, sprite->GetRect().height / pixelsToUnits);
    if (m_SizeDelta != size)
    {
        m_SizeDelta = size;
        Refresh();
    }
    // The pivot below divides by the size, so an empty sprite stops here with its size already
    // stored.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    // The pivot is how far the sprite's origin lies inside its bounds, as a fraction. With size
    // (2, 1) and a bounds minimum of (-1, -0.5) it is (0.5, 0.5).
    const Vector3f boundsMin = CalculateSpriteBounds(*sprite).GetMin();
    const Vector2f pivot(-boundsMin.x / size.x, -boundsMin.y / size.y);
    if (m_Pivot != pivot)
    {
        m_Pivot = pivot;
        Refresh();
    }
}

void RectTransform::Deactivate(int deactivationMode)
{
    if (deactivationMode != kDeactivateDestroyComponent)
        return;
    if (Transform* transform = GetTransformPtr())
        BroadcastEmpty(*transform, kOnRectTransformRemoved);
}

// Reading can move the Transform through UpdateRect, and ComputeRect in turn asks the parent, so
// uncomputed ancestors are filled in too. A rectangle that really is all zero is computed again on
// each call.
Rectf RectTransform::GetRect()
{
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        UpdateRect();
    return m_Rect;
}

Rectf RectTransform::ComputeRect()
{
    // Stays zero without a parent RectTransform, which takes the anchors out of the result.
    Rectf parentRect;
    if (Transform* transform = GetTransformPtr())
        if (Transform* parent = transform->GetParent())
            if (RectTransform* parentRectTransform = RectTransformOfComponent(*parent))
                parentRect = parentRectTransform->GetRect();
    // The size delta adds to the span between the anchors. For a parent rect (-100, -50, 200,
    // 100), anchors (0, 0) to (1, 1), size delta (-20, -20), pivot (0.5, 0.5) and position zero,
    // the result is (-90, -40, 180, 80), ten units inside each edge.
    return Rectf(parentRect.x + parentRect.width * m_AnchorMin.x + m_Position.x - m_SizeDelta.x * m_Pivot.x,
                 parentRect.y + parentRect.height * m_AnchorMin.y + m_Position.y - m_SizeDelta.y * m_Pivot.y,
                 parentRect.width * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x,
                 parentRect.height * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y);
}

int RectTransform::UpdateRect()
{
    const Rectf r = ComputeRect();
    const Vector2f pivotPoint(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y);
    int bits = 0;
    if (Transform* transform = GetTransformPtr())
    {
        const Vector3f& local = transform->GetLocalPosition();
        if (local.x != pivotPoint.x || local.y != pivotPoint.y)
        {
            // The local z is kept, since the layout works only in x and y.
            transform->SetLocalPositionSilently(Vector3f(pivotPoint.x, pivotPoint.y, local.z));
            transform->SendTransformChanged(kRectTransformChanged | kPositionChanged);
            bits |= kMoved;
        }
    }
    // Relative to the pivot point, so a pure move sets kMoved alone. Children depend only on this
    // relative rectangle and need no new layout then.
    const Rectf local(r.x - pivotPoint.x, r.y - pivotPoint.y, r.width, r.height);
    if (local != m_Rect)
    {
        m_Rect = local;
        bits |= kRectChanged;
    }
    return bits;
}

// A child without a RectTransform ends its branch, which matches ComputeRect: objects below it see
// no parent rectangle.
void RectTransform::UpdateChildren(Transform& transform)
{
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        RectTransform* rectTransform = child != nullptr ? RectTransformOfComponent(*child) : nullptr;
        if (rectTransform != nullptr && (rectTransform->UpdateRect() & kRectChanged) != 0)
            UpdateChildren(*child);
    }
}

void RectTransform::Refresh()
{
    const int bits = UpdateRect();
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // The children are laid out before the broadcast, so receivers of the message read the new
    // rectangles.
    if ((bits & kRectChanged) != 0)
        UpdateChildren(*transform);
    if (bits != 0)
        BroadcastEmpty(*transform, kOnRectTransformDimensionsChange);
}

void RectTransform::SaveRectState(Vector3f& worldPosition, Rectf& rect)
{
    rect = GetRect();
    if (Transform* transform = GetTransformPtr())
        worldPosition = transform->GetPosition();
}

void RectTransform::RestoreRectState(const Vector3f& worldPosition, const Rectf& rect)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    UpdateRect();
    // The size delta enters the size one to one, so the difference corrects it directly: a saved
    // width of 100 against 150 under the new parent takes 50 off.
    m_SizeDelta += Vector2f(rect.width - m_Rect.width, rect.height - m_Rect.height);
    // Moves the Transform to the pivot point of the corrected size, so that the offset below is
    // measured from there.
    UpdateRect();
    const Vector3f d = worldPosition - transform->GetPosition();
    Transform* parent = transform->GetParent();
    const Matrix4x4f m = (parent != nullptr ? parent : transform)->GetWorldToLocalMatrix();
    // The offset is a direction, so the matrix's translation column is left out.
    m_Position.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_Position.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    Refresh();
}
} // namespace UI
