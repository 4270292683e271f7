#pragma once
// Transform (class 4): every game object has exactly one. It holds the local
// rotation, position and scale relative to its parent and links game objects
// into a forest: at most one parent and an ordered child list. Parent and
// children are lazy references (resolved on first use and written back). The
// world values are derived by walking up the parents; the local-to-world
// matrix is cached per transform and invalidated by every change
// notification. The transform does not own its children: destroying a
// hierarchy is the destroyer's business (RemoveFromParentList first).
// Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/TransformType.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Transfer/TransferFlags.h"

class Transform;
class MessageIdentifier;
struct MessageData;

// Argument of every change notification ("OnTransformChanged" carries it).
enum TransformChangeFlags : int
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,             // always sent as 0x0B (with position and rotation)
    kParentChanged = 0x20,            // re-parenting and sibling-order changes
    kRectTransformChanged = 0x40,     // added by the UI rect transform; passed through
    kPositionAndRotationChanged = kPositionChanged | kRotationChanged,
    kScaleChangedAll = kPositionChanged | kRotationChanged | kScaleChanged,
    kAllTransformChanged = kScaleChangedAll | kParentChanged,
};

// The child list: lazy references in sibling order.
typedef dynamic_array<LazyReference<Transform>> TransformComList;

// The UI rect transform (class 224) keeps its world rectangle across
// re-parenting through these hooks; the GUI module implements and installs
// them. The defaults do nothing (no rect transform handling).
struct RectTransformPoseRecord
{
    float anchoredRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f worldPosition;
};
class RectTransformHooks
{
public:
    // Copies the rect transform's anchored rectangle and world position.
    virtual void RecordWorldRect(Component& rectTransform, RectTransformPoseRecord& out) {}
    // After re-parenting keeping the world pose: restores the recorded world
    // rectangle under the new parent (it may send 0x41 itself).
    virtual void RestoreWorldRect(Component& rectTransform, const RectTransformPoseRecord& record) {}

protected:
    RectTransformHooks() = default;
    ~RectTransformHooks() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it
// alive. Main thread, at start-up.
void SetRectTransformHooks(RectTransformHooks* hooks);
RectTransformHooks& GetRectTransformHooks();

class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component, kTransformClassID)
public:
    // Options of SetParent.
    enum SetParentOption : int
    {
        kLocalPositionStays = 0,
        kWorldPositionStays = 1,        // restore the world pose after re-parenting
        kDisableTransformMessage = 8,   // no notification at all
    };

    // Flags, position and scale cleared, no parent, no children.
    Transform(MemLabelId label, int mode);
    // Frees the child list; unlinking from the parent is the destroyer's job.
    ~Transform() override;

    // Identity pose, cache invalid, hasChanged; 0x2B when attached.
    void Reset() override;
    // Component post-load, InvalidateHierarchy; unless mode bit 0: scale kind
    // recomputed and 0x0B sent.
    void PostLoad(int mode) override;
    // After loading: non-finite values become 0, the rotation is normalised,
    // the father lists this transform, bad child entries are removed (each
    // repair reported).
    void CheckConsistency() override;
    // 8 when some component of the game object handles "OnTransformChanged".
    UInt32 GetSupportedMessages() override;
    // Listens when the game object's union holds 8.
    void SupportedMessagesDidChange(UInt32 mask) override;

    // Turns the transform hierarchy part of the scene runtime's SceneHooks on / off.
    static void InitializeClass();
    static void CleanupClass();

    // --- Hierarchy ---------------------------------------------------------
    // The parent (resolved) or null for a root.
    Transform* GetParent() const;
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    // Child index (resolved); null outside 0..count-1 or when it cannot be found.
    Transform* GetChild(int index) const;
    // Re-parents under parent (null: becomes a root), appended as its last
    // child. Refused (false, nothing changes) while either game object is
    // being destroyed, while the old or new parent's game object is in its
    // activation walk (error), or when parent is this transform or below it.
    bool SetParent(Transform* parent, int options = kWorldPositionStays);
    // Removes this transform from its parent's child list, no notification
    // (the parent link stays; used while destroying).
    void RemoveFromParentList();
    // Sibling moves; nothing for a root or an only child. Each move sends 0x20.
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // <= 0: first; >= count - 1: last; else moved to that position.
    void SetSiblingIndex(int index);
    // Position in the parent's list, 0 for a root.
    int GetSiblingIndex() const;
    // The entry of child in this transform's list, or end() when absent.
    TransformComList::iterator FindChildSlot(const Transform* child);
    // Topmost ancestor (this for a root).
    Transform& GetRoot();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    // Number of ancestors.
    int GetDepth() const;
    // Descendant by path: "" this, "..", "../B", "a/b", "a/" (child a); a
    // leading '/' searches from the scene roots. Null when nothing matches.
    Transform* Find(const char* path);
    // Delivers the message to this game object, then depth first in sibling
    // order to every descendant's game object.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    // For cloning: the child list itself and the bare parent link (stores
    // the link only; no list is touched, nothing is sent).
    TransformComList& GetChildrenInternal() { return m_Children; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father.Set(parent); }
    const LazyReference<Transform>& GetParentReference() const { return m_Father; }

    // --- Change notification -------------------------------------------------
    // Invalidates the cache, sets hasChanged, sends "OnTransformChanged" when
    // listening, re-evaluates the activation state on 0x20; the children get
    // flags | 1, recursively.
    void SendTransformChanged(int changeFlags);
    // Cache invalid and hasChanged on this transform and every descendant;
    // sends nothing.
    void InvalidateHierarchy();
    bool GetHasChanged() const { return m_HasChanged != 0; }
    void SetHasChanged(bool value) { m_HasChanged = value ? 1 : 0; }
    bool IsListeningForChanges() const { return m_SupportsTransformChanged != 0; }

    // --- Local values --------------------------------------------------------
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);        // sends 1
    void SetLocalRotation(const Quaternionf& rotation);     // normalised; sends 2
    void SetLocalScale(const Vector3f& scale);              // sends 0x0B
    // Bulk writers (animation) set local values without notices and send one afterwards.
    void SetLocalPositionSilently(const Vector3f& position) { m_LocalPosition = position; }
    void SetLocalRotationSilently(const Quaternionf& rotation) { m_LocalRotation = rotation; } // as given
    void SetLocalScaleSilently(const Vector3f& scale)
    {
        m_LocalScale = scale;
        RecalculateScaleKind();
    }
    // Degrees.
    Vector3f GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3f& degrees);      // sends 2
    // Kind of the local scale alone: 0, 1, 2 or 6.
    TransformType GetScaleKind() const { return static_cast<TransformType>(m_InternalTransformType); }
    // For code that writes the local scale directly (animation write-back).
    void RecalculateScaleKind();
    // Translation-rotation(-scale) matrix of the local values; returns the scale kind.
    TransformType GetLocalMatrix(Matrix4x4f& out) const;

    // --- World getters (walk the parents; no cache) --------------------------
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    TransformType GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    // Conjugate world rotation times the world rotation-and-scale matrix.
    Matrix3x3f GetWorldScaleMatrix() const;
    Vector3f GetLossyScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    // A zero scale component gives 0 for that coordinate.
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    // World position that would put localPoint on worldPoint.
    Vector3f PositionForLocalPoint(const Vector3f& localPoint, const Vector3f& worldPoint) const;

    // --- Matrix cache ----------------------------------------------------------
    // The local-to-world matrix and its world type, filling the caches of this
    // transform and of up to 30 uncached ancestors.
    TransformType CalculateTransformMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    bool IsTransformMatrixCached() const { return m_HasCachedTransformMatrix != 0; }
    // Scale part of the world matrix (translation cleared) when the world type
    // has scale, else the identity; returns the world type.
    TransformType CalculateScaleMatrix(Matrix4x4f& scaleMatrix) const;
    // World matrix without non-uniform scale, the non-uniform scale matrix and
    // the uniform scale factor; no cache used.
    TransformType CalculateMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const;

    // --- World setters -----------------------------------------------------------
    void SetPosition(const Vector3f& position);                 // sends 1
    void SetPositionSilently(const Vector3f& position);         // sends nothing
    void SetRotation(const Quaternionf& rotation);              // normalised; sends 2
    void SetRotationUnnormalized(const Quaternionf& rotation);  // sends 2
    void SetRotationSilently(const Quaternionf& rotation);      // unnormalised; sends nothing
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);          // sends 3
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    // Local scale chosen to reproduce the 3x3 world rotation-and-scale; sends 0x0B.
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    // Moves so that localPoint lands on worldTarget; sends 1.
    void MoveLocalPointTo(const Vector3f& worldTarget, const Vector3f& localPoint);
    // Radians. The world axis is turned into the transform's frame; sends 2.
    void RotateAround(const Vector3f& worldAxis, float angle);
    // Axis in the parent's space; sends 2. A (near) zero axis does nothing.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    Vector3f InverseTransformPointNoParent(const Vector3f& point) const;
    static TransformType CalculateTransformMatrixDeep(const Transform& transform, Matrix4x4f& out);
    static TransformType ResolveTransformType(UInt32 type, const Transform& transform);
    void SetLocalRotationRaw(const Quaternionf& rotation, bool notify);
    void RemoveFromChildList(Transform* parent);
    Transform* FindChildPath(const char* path);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable UInt8 m_CachedTransformType = 0;
    mutable UInt8 m_HasCachedTransformMatrix = 0;
    UInt8 m_HasChanged = 0;
    UInt8 m_InternalTransformType = 0;      // scale kind
    UInt8 m_SupportsTransformChanged = 0;   // 8 or 0
    TransformComList m_Children;
    LazyReference<Transform> m_Father;
};

// The transform at path, searched from the active game objects (tagged ones
// first); "/R/C" names root R only. Null when nothing active matches.
Transform* FindActiveTransformWithPath(const char* path);

// The field list, here so that every transfer backend (the content builder's
// too) can run it.
namespace transform_transfer
{
constexpr UInt32 kLocalValueFieldFlags = 2048;
constexpr UInt32 kChildrenFieldFlags = 0x10041;
constexpr UInt32 kFatherFieldFlags = 0x10001;

template<class TransferFunction>
inline void TransferFloats(TransferFunction& transfer, float* values, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        transfer.Transfer(values[i], names[i]);
}

// A run of named floats that backends see as one compound field.
struct FloatRecord
{
    float* values;
    int count;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[4] = {"x", "y", "z", "w"};
        TransferFloats(transfer, values, kNames, count);
    }
};

// "Quaternionf" (x, y, z, w) and "Vector3f" (x, y, z) as compound fields.
template<class TransferFunction>
inline void TransferFloatRecord(TransferFunction& transfer, float* values, int count, const char* name, const char* typeName, UInt32 fieldFlags)
{
    FloatRecord record{values, count};
    if constexpr (TransferFunction::IsTypeTree())
    {
        transfer.BeginTransfer(name, typeName, values, fieldFlags);
        record.Transfer(transfer);
        transfer.EndTransfer();
    }
    else if constexpr (!TransferFunction::IsRemapping())
        transfer.Transfer(record, name, fieldFlags);
}
} // namespace transform_transfer

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    using namespace transform_transfer;
    Super::Transfer(transfer);
    TransferFloatRecord(transfer, &m_LocalRotation.x, 4, "m_LocalRotation", "Quaternionf", kLocalValueFieldFlags);
    TransferFloatRecord(transfer, &m_LocalPosition.x, 3, "m_LocalPosition", "Vector3f", kLocalValueFieldFlags);
    TransferFloatRecord(transfer, &m_LocalScale.x, 3, "m_LocalScale", "Vector3f", kLocalValueFieldFlags);
    if constexpr (TransferFunction::IsReading())
        RecalculateScaleKind();
    if ((transfer.GetFlags() & (kTransferCloningOption | kTransferSkipReferences)) != 0)
        return;
    transfer.Transfer(m_Children, "m_Children", kChildrenFieldFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherFieldFlags);
}

