// World-space values of a transform, the world setters, the rotate
// operations and the cached local-to-world matrix.
#include <cmath>
#include "Runtime/Scene/Transform.h"

namespace
{
// Absolute, not relative, tolerance. Because x-y and y-z are tested separately, x and z may differ
// by almost 0.0002 and still count as uniform.
const float kScaleKindEpsilon = 0.0001f;
const float kInverseScaleEpsilon = 0.00001f;
const float kQuaternionEpsilon = 0.00001f;
// Compared with the squared length of an axis, so axes up to about 0.0032 long count as zero.
const float kAxisEpsilon = 0.00001f;
// One unit in the last place above / below the floats nearest to pi/180 and 180/pi.
const float kDegreesToRadians = 0.0174532942f;
const float kRadiansToDegrees = 57.2957764f;
// Transforms collected per matrix query: the queried one and 30 ancestors.
const int kMaxCachedChain = 31;

// Falls back to the identity for a quaternion too short to divide by its length, so an all-zero
// input gives a usable rotation.
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < kQuaternionEpsilon ? Quaternionf::identity() : q / length;
}

// Reciprocal that maps tiny scales to 0 instead of a huge or infinite value: 0.5 gives 2, -4 gives
// -0.25, 0.000001 gives 0.
float InverseScale(float s)
{
    return std::fabs(s) > kInverseScaleEpsilon ? 1.0f / s : 0.0f;
}

// Expects an axis of length 1 and an angle in radians; both callers normalise the axis first,
// otherwise the result would not be a unit quaternion.
Quaternionf AxisAngle(const Vector3f& unitAxis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(angle * 0.5f));
}

// The on-the-fly world type: kinds OR-ed, negative bits XOR-ed.
UInt32 AccumulateType(UInt32 type, UInt32 kind)
{
    // Two mirrored levels cancel, which an OR alone could not express. Starting from 1, a parent
    // of kind 6 gives (1 | 2) ^ 4 = 7, and a second parent of kind 6 gives 7 ^ 4 = 3.
    return (type | (kind & 3u)) ^ (kind & kOddNegativeScaleTransform);
}

// Once some level is non-uniform the whole chain is, so the uniform bit is dropped: 3 becomes 2
// and 7 becomes 6.
UInt32 ClearUniformUnderNonUniform(UInt32 type)
{
    return (type & kNonUniformScaleTransform) ? (type & ~static_cast<UInt32>(kUniformScaleTransform)) : type;
}
} // namespace

// ---------------------------------------------------------------------------
// Local values

void Transform::RecalculateScaleKind()
{
    // The kind must match m_LocalScale whenever matrices are built, because GetLocalMatrix and the
    // inverse functions skip the scale altogether when the kind is 0. Every writer of the scale
    // therefore has to run this before those functions are used.
    const float x = m_LocalScale.x, y = m_LocalScale.y, z = m_LocalScale.z;
    UInt8 kind;
    if (std::fabs(x - y) < kScaleKindEpsilon && std::fabs(y - z) < kScaleKindEpsilon)
    {
        // Scales within 0.0001 of 1 are treated as unscaled. A uniform zero scale passes the next
        // test and counts as uniform.
        if (std::fabs(x - 1.0f) < kScaleKindEpsilon)
            kind = kNoScaleTransform;
        else if (x >= 0.0f)
            kind = kUniformScaleTransform;
        else
            kind = kNonUniformScaleTransform | kOddNegativeScaleTransform; // negative uniform: 6
    }
    else
        kind = x * y * z < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kNonUniformScaleTransform;
    // An even number of negative components is no mirroring: (-1, -1, 1) has a positive product
    // and gets 2, while (-1, 1, 1) gets 6.
    m_InternalTransformType = kind;
}

TransformType Transform::GetLocalMatrix(Matrix4x4f& out) const
{
    if (m_InternalTransformType == kNoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return GetScaleKind();
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    // Normalising here matters because the world getters multiply rotations without renormalising
    // and use the conjugate as the inverse, which holds for unit quaternions.
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // Must precede the notification, so that a listener asking for a matrix does not get one built
    // with the old kind.
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangedAll);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    Vector3f euler;
    // Works on a normalised copy, since the silent setters can store a rotation that is not of
    // unit length.
    QuaternionToEuler(NormalizeSafe(m_LocalRotation), euler);
    return euler * kRadiansToDegrees;
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians));
}

// ---------------------------------------------------------------------------
// World getters

Vector3f Transform::GetPosition() const
{
    // Carries the point outwards one parent at a time: scale, then rotate, then translate. Local
    // (1, 0, 0) under an unrotated parent at (5, 0, 0) with scale 2 gives (7, 0, 0). The
    // transform's own rotation and scale do not affect its position.
    Vector3f position = m_LocalPosition;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        position = parent->m_LocalPosition + RotateVectorByQuat(parent->m_LocalRotation, Scale(parent->m_LocalScale, position));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    // Each parent is multiplied on the left because it applies after the levels below it. Scale is
    // ignored, so mirroring does not show up in the result.
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        rotation = parent->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        position = parent->m_LocalPosition + RotateVectorByQuat(parent->m_LocalRotation, Scale(parent->m_LocalScale, position));
        rotation = parent->m_LocalRotation * rotation;
    }
}

TransformType Transform::GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    UInt32 type = m_InternalTransformType;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        position = parent->m_LocalPosition + RotateVectorByQuat(parent->m_LocalRotation, Scale(parent->m_LocalScale, position));
        rotation = parent->m_LocalRotation * rotation;
        // The XOR in AccumulateType keeps the mirror parity right during this walk, so no second
        // pass like the one in ResolveTransformType is needed.
        type = AccumulateType(type, parent->m_InternalTransformType);
    }
    return static_cast<TransformType>(ClearUniformUnderNonUniform(type));
}

// Recurses to the root and multiplies downwards, each level as rotation times scale. A root
// multiplies onto the default-constructed matrix, so this relies on that being the identity.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f world;
    if (const Transform* parent = GetParent())
        world = parent->GetWorldRotationAndScale();
    Matrix3x3f local;
    QuaternionToMatrix(m_LocalRotation, local);
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    local *= scale;
    world *= local;
    return world;
}

// Removing the pure rotation leaves the scale. With a rotated child under a non-uniformly scaled
// parent, the result also has off-diagonal shear terms.
Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    Matrix3x3f result;
    QuaternionToMatrix(Conjugate(GetRotation()), result);
    result *= GetWorldRotationAndScale();
    return result;
}

Vector3f Transform::GetLossyScale() const
{
    // Takes the diagonal and drops any shear, so under skewed hierarchies the three numbers are an
    // approximation that cannot rebuild the world matrix.
    const Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    // Starts at this transform rather than at the parent, so its own rotation and scale apply too.
    // The point (0, 0, 0) yields the same result as GetPosition.
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        p = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p));
    return p;
}

Vector3f Transform::InverseTransformPointNoParent(const Vector3f& point) const
{
    // Undoes the local steps in reverse order: translation, rotation, then scale.
    Vector3f p = RotateVectorByQuat(Conjugate(m_LocalRotation), point - m_LocalPosition);
    if (m_InternalTransformType != kNoScaleTransform)
        p = Vector3f(p.x * InverseScale(m_LocalScale.x), p.y * InverseScale(m_LocalScale.y), p.z * InverseScale(m_LocalScale.z));
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const Transform* parent = GetParent();
    // The outermost ancestor has to be undone first, so the recursion brings the point into the
    // parent's space before this level is applied.
    return InverseTransformPointNoParent(parent != nullptr ? parent->InverseTransformPoint(point) : point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(Vector3f(InverseScale(m_LocalScale.x), InverseScale(m_LocalScale.y), InverseScale(m_LocalScale.z)));
        // The inverse scale goes on the left because it is the last step when mapping into local
        // space. The parent's inverse below goes on the right, since it acts first.
        m = inverseScale * m;
    }
    if (const Transform* parent = GetParent())
        m = m * parent->GetWorldToLocalMatrix();
    return m;
}

Vector3f Transform::PositionForLocalPoint(const Vector3f& localPoint, const Vector3f& worldPoint) const
{
    // Shifts the current position by the distance the point still has to travel. At x = 1 with the
    // point now at x = 3 and a target of x = 10, the result is 8. This holds because moving
    // changes neither rotation nor scale.
    return GetPosition() + worldPoint - TransformPoint(localPoint);
}

// ---------------------------------------------------------------------------
// Matrix cache

TransformType Transform::ResolveTransformType(UInt32 type, const Transform& transform)
{
    // An OR of kinds tells that some level is mirrored, not how many, so the parity is recounted
    // up to the root. Two levels of kind 6 OR to 6, but their parity is 0 and the result is 2.
    // Without the bit no level needs counting and the walk is skipped.
    if (type & kOddNegativeScaleTransform)
    {
        UInt32 parity = 0;
        for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
            parity ^= t->m_InternalTransformType & kOddNegativeScaleTransform;
        type = (type & ~static_cast<UInt32>(kOddNegativeScaleTransform)) | parity;
    }
    return static_cast<TransformType>(ClearUniformUnderNonUniform(type));
}

// Handles what lies above the fixed-size chain of CalculateTransformMatrix. It walks any number of
// ancestors but fills the cache of the given transform alone.
TransformType Transform::CalculateTransformMatrixDeep(const Transform& transform, Matrix4x4f& out)
{
    if (transform.m_HasCachedTransformMatrix)
    {
        out = transform.m_CachedTransformMatrix;
        return static_cast<TransformType>(transform.m_CachedTransformType);
    }
    Matrix4x4f matrix;
    UInt32 type = transform.GetLocalMatrix(matrix);
    for (const Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        if (parent->m_HasCachedTransformMatrix)
        {
            // A cached matrix already includes everything above it, so the walk ends here. The
            // product is written over its own right-hand input, which MultiplyMatrices4x4 has to
            // support.
            MultiplyMatrices4x4(parent->m_CachedTransformMatrix, matrix, matrix);
            type |= parent->m_CachedTransformType;
            break;
        }
        Matrix4x4f local;
        type |= parent->GetLocalMatrix(local);
        MultiplyMatrices4x4(local, matrix, matrix);
    }
    transform.m_CachedTransformMatrix = matrix;
    transform.m_CachedTransformType = ResolveTransformType(type, transform);
    transform.m_HasCachedTransformMatrix = 1;
    out = matrix;
    return static_cast<TransformType>(type);
}

TransformType Transform::CalculateTransformMatrix(Matrix4x4f& out) const
{
    // A filled cache is returned without looking at the parents, so a change to an ancestor must
    // invalidate all descendants too. After a silent setter this keeps returning the old matrix
    // until a notification or InvalidateHierarchy clears it, while the walking getters see the new
    // values at once.
    if (m_HasCachedTransformMatrix)
    {
        out = m_CachedTransformMatrix;
        return static_cast<TransformType>(m_CachedTransformType);
    }

    const Transform* chain[kMaxCachedChain];
    int count = 0;
    chain[count++] = this;
    const Transform* above = GetParent();
    // Stops at the root, at the first cached ancestor or when the array is full. With 40 uncached
    // transforms from here to the root, 31 are collected and the 32nd goes to
    // CalculateTransformMatrixDeep, which walks the remaining 8.
    while (above != nullptr && !above->m_HasCachedTransformMatrix && count < kMaxCachedChain)
    {
        chain[count++] = above;
        above = above->GetParent();
    }

    Matrix4x4f parentMatrix;
    UInt32 type = 0;
    bool hasParent = false;
    if (above != nullptr)
    {
        hasParent = true;
        if (above->m_HasCachedTransformMatrix)
        {
            parentMatrix = above->m_CachedTransformMatrix;
            type = above->m_CachedTransformType;
        }
        else
            type = CalculateTransformMatrixDeep(*above, parentMatrix);
    }

    // Runs from the topmost collected transform down, because each matrix needs its parent's
    // finished one. Every transform on the way gets cached, so later queries for siblings can
    // start from a shared parent.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& x = *chain[i];
        Matrix4x4f local;
        type |= x.GetLocalMatrix(local);
        if (hasParent)
            MultiplyMatrices4x4(parentMatrix, local, x.m_CachedTransformMatrix);
        else
            x.m_CachedTransformMatrix = local;
        // The running type stays a plain OR, and the resolved value is stored per transform, as
        // the mirror parity can differ from level to level.
        x.m_CachedTransformType = ResolveTransformType(type, x);
        x.m_HasCachedTransformMatrix = 1;
        parentMatrix = x.m_CachedTransformMatrix;
        hasParent = true;
    }
    out = m_CachedTransformMatrix;
    return static_cast<TransformType>(m_CachedTransformType);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    CalculateTransformMatrix(m);
    return m;
}

TransformType Transform::CalculateScaleMatrix(Matrix4x4f& scaleMatrix) const
{
    Matrix4x4f world;
    const TransformType type = CalculateTransformMatrix(world);
    if (type & (kUniformScaleTransform | kNonUniformScaleTransform))
    {
        // World matrix and inverse come from different sources, the cache and a fresh walk. They
        // agree when no silent change is still waiting for its notification.
        Matrix4x4f inverse = GetWorldToLocalMatrixNoScale();
        MultiplyMatrices4x4(inverse, world, scaleMatrix);
        // Elements 12 to 14 hold the translation, which cancels except for rounding residue.
        scaleMatrix[12] = scaleMatrix[13] = scaleMatrix[14] = 0.0f;
    }
    else
        scaleMatrix.SetIdentity();
    return type;
}

TransformType Transform::CalculateMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const
{
    UInt32 type = GetLocalMatrix(matrix);
    uniformScale = m_LocalScale.x;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Matrix4x4f local;
        const UInt32 kind = parent->GetLocalMatrix(local);
        MultiplyMatrices4x4(local, matrix, matrix);
        // The x component stands for all three, which is valid when every level is uniform: scales
        // 2 and 3 give 6. Otherwise the product is replaced by 1 below.
        uniformScale *= parent->m_LocalScale.x;
        type = AccumulateType(type, kind);
    }
    type = ClearUniformUnderNonUniform(type);

    // Non-uniform or mirrored chains are split into a rigid matrix and a separate scale matrix.
    // Uniform chains keep their scale inside the matrix and merely report the factor.
    if (type & kNonUniformScaleTransform)
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        Matrix4x4f inverse;
        inverse.SetTRInverse(position, rotation);
        MultiplyMatrices4x4(inverse, matrix, scaleMatrix);
        scaleMatrix[12] = scaleMatrix[13] = scaleMatrix[14] = 0.0f;
        matrix.SetTR(position, rotation);
        uniformScale = 1.0f;
    }
    else
        scaleMatrix.SetIdentity();
    return static_cast<TransformType>(type);
}

// ---------------------------------------------------------------------------
// World setters and rotations

void Transform::SetPositionSilently(const Vector3f& position)
{
    const Transform* parent = GetParent();
    // A parent axis scaled to 0 cannot be inverted, so that local coordinate becomes 0 and the
    // requested world position may not be reached.
    m_LocalPosition = parent != nullptr ? parent->InverseTransformPoint(position) : position;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetPositionSilently(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    const Transform* parent = GetParent();
    // The conjugate stands in for the inverse of the parent's rotation, which assumes unit
    // rotations up the chain.
    m_LocalRotation = parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation;
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    SetRotationSilently(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* parent = GetParent();
    m_LocalRotation = NormalizeSafe(parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    const Transform* parent = GetParent();
    if (parent != nullptr)
    {
        m_LocalPosition = parent->InverseTransformPoint(position);
        // Unlike SetRotationSilently, this normalises the stored rotation.
        m_LocalRotation = NormalizeSafe(Conjugate(parent->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSilently(position, rotation);
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With the own scale at 1, the matrix below holds the parents and the local rotation, so its
    // inverse times the target leaves the missing scale. An unrotated parent of scale 2 and a
    // target of 6 give 3. The local rotation must be final beforehand, as it is kept and used
    // here.
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    inverse *= worldRotationAndScale;
    // Keeps the diagonal; shear in the target cannot be expressed by a local scale and is lost.
    m_LocalScale = Vector3f(inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2));
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangedAll);
}

void Transform::MoveLocalPointTo(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    SetPosition(PositionForLocalPoint(localPoint, worldTarget));
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    if (SqrMagnitude(localAxis) <= kAxisEpsilon)
        return;
    // Multiplying on the left turns about an axis of the parent's space. The division by the
    // length stops rounding errors from building up over repeated calls.
    const Quaternionf q = AxisAngle(Normalize(localAxis), angle) * m_LocalRotation;
    m_LocalRotation = q / Magnitude(q);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    // The axis is brought into the transform's own frame, so the turn goes on the right of the
    // local rotation. This equals turning the world rotation about the world axis, without having
    // to convert back through the parents.
    const Vector3f axis = RotateVectorByQuat(Conjugate(GetRotation()), worldAxis);
    if (SqrMagnitude(axis) <= kAxisEpsilon)
        return;
    const Quaternionf q = m_LocalRotation * AxisAngle(Normalize(axis), angle);
    m_LocalRotation = q / Magnitude(q);
    SendTransformChanged(kRotationChanged);
}
