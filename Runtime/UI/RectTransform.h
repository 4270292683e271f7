#pragma once
// RectTransform (class 224): lays its game object out as a rectangle inside
// the rectangle of its parent's RectTransform, from anchors (fractions of the
// parent rectangle), an anchored position, a size delta and a pivot. It writes
// the pivot point into the x and y of the Transform's local position and keeps
// the rectangle relative to that point. A plain component beside the Transform
// (moving the Transform directly does not touch it). Changes travel down the
// hierarchy and are announced by "OnRectTransformDimensionsChange". Main
// thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"

class Transform;

namespace UI
{
class RectTransform : public Component
{
    DECLARE_OBJECT_CLASS(RectTransform, Component, kRectTransformClassID)
public:
    // UpdateRect's answer bits.
    enum ChangeBits : int
    {
        kMoved = 1,         // the Transform's local x or y changed
        kRectChanged = 2,   // the cached rectangle changed
    };

    // Defaults below; the cached rect zero.
    RectTransform(MemLabelId label, int mode);
    ~RectTransform() override;

    // "OnTransformChanged" handled with nothing, so moving the Transform
    // leaves the rectangle alone.
    static void InitializeClass();
    static void CleanupClass();

    // Component::PostLoad; mode bit 4 takes the position from the Transform; then Refresh.
    void PostLoad(int mode) override;
    // The serialized fields to their defaults.
    void Reset() override;
    // Fits the size and pivot to a SpriteRenderer's sprite on the same object.
    void ContextualReset() override;
    // Operation 2 (destroyed): "OnRectTransformRemoved" to the object and below.
    void Deactivate(int deactivationMode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The cached rect (relative to the pivot point), computed first when all zero.
    Rectf GetRect();
    // UpdateRect, the children when the rectangle changed, then the message
    // when anything changed.
    void Refresh();
    // Transform::SetParent's record and restore of the world rectangle.
    void SaveRectState(Vector3f& worldPosition, Rectf& rect);
    void RestoreRectState(const Vector3f& worldPosition, const Rectf& rect);

    // The rectangle in the parent's space (not cached).
    Rectf ComputeRect();
    // Moves the Transform to the pivot point and caches the rect; ChangeBits.
    int UpdateRect();
    // UpdateRect on every child RectTransform, recursing where its rect changed.
    static void UpdateChildren(Transform& transform);

    // Setters store only: the caller ends with Refresh.
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_Position; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value) { m_AnchorMin = value; }
    void SetAnchorMax(const Vector2f& value) { m_AnchorMax = value; }
    void SetAnchoredPosition(const Vector2f& value) { m_Position = value; }
    void SetSizeDelta(const Vector2f& value) { m_SizeDelta = value; }
    void SetPivot(const Vector2f& value) { m_Pivot = value; }
    // The cached rect as it stands (no computing).
    const Rectf& GetCachedRect() const { return m_Rect; }

private:
    Transform* GetTransformPtr() const;

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_Position;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// The component's Transform, and its RectTransform (class 224 or derived);
// null when unattached or absent.
Transform* TransformOfComponent(const Component& component);
RectTransform* RectTransformOfComponent(const Component& component);

// The vector fields carry the vector node flag.
constexpr UInt32 kRectTransformVectorFlags = 0x200000;

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kRectTransformVectorFlags);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kRectTransformVectorFlags);
    transfer.Transfer(m_Position, "m_Position", kRectTransformVectorFlags);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kRectTransformVectorFlags);
    transfer.Transfer(m_Pivot, "m_Pivot", kRectTransformVectorFlags);
}
} // namespace UI
