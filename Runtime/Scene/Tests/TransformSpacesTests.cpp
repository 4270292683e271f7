/*
 * Builds small Transform hierarchies without game objects and checks how local and world space
 * values convert into each other. Each test creates its transforms through the fixture, which
 * remembers them and deletes them after the test, then compares results of different query routes
 * with each other or with values worked out by hand. Results are compared as points, orientations
 * or matrices within a tolerance, except where an exact value is the point of the test. The cache
 * test depends on the order of its steps, since a matrix query fills the cache that later lines
 * inspect.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"

namespace
{
scenetest::SceneTestClass<Transform> s_SpacesTransformClass;

// The comparison is per axis and strict, so the error allowed along a diagonal is a little larger
// than epsilon. A NaN in either point makes it false.
bool NearPoint(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}
// For unit quaternions the dot product is the cosine of half the angle between them, and q and -q
// are the same rotation, hence the inner fabs. With epsilon 1e-4 the half angle may reach about
// 0.014, so orientations up to roughly 0.028 radians apart count as equal.
bool SameOrientation(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-4f)
{
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) < epsilon;
}

// Unattached transforms: the math needs no game objects.
class TransformSpacesTest : public scenetest::SceneTest
{
protected:
    void TearDown() override
    {
        // Reverse creation order deletes children before their parents, because a parent has to
        // exist before it can be passed to Make.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteObject(*it);
    }
    // The fixture owns the result, so a test must not delete it itself. Position, rotation and
    // scale are local values, relative to parent when there is one.
    Transform* Make(Transform* parent = nullptr, Vector3f position = Vector3f(), Quaternionf rotation = Quaternionf(),
                    Vector3f scale = Vector3f(1, 1, 1))
    {
        Transform* t = static_cast<Transform*>(ProduceObject(Transform::kClassID, 0, kMemBaseObject, 0));
        t->Reset();
        m_Made.push_back(t);
        // Parenting comes before the three setters, so whatever it does to the local values is
        // overwritten by the requested ones.
        if (parent != nullptr)
            t->SetParent(parent, Transform::kLocalPositionStays);
        t->SetLocalPosition(position);
        t->SetLocalRotation(rotation);
        t->SetLocalScale(scale);
        return t;
    }
    std::vector<Transform*> m_Made;
};
} // namespace

TEST_F(TransformSpacesTest, ScaleKinds)
{
    struct Case { Vector3f scale; int kind; };
    // The value 4 is added for an odd number of negative axes: (-1, 2, 3) has one and (-2, -2, -2)
    // has three, so both give 2 + 4 = 6, while (-1, -2, 3) has two and stays 2. 1.00005 is close
    // enough to 1 to count as unscaled, and an all-zero scale counts as uniform.
    const Case cases[] = {
        {Vector3f(1.00005f, 1, 1), 0}, {Vector3f(1, 1, 1), 0},  {Vector3f(2, 2, 2), 1},  {Vector3f(-2, -2, -2), 6},
        {Vector3f(1, 2, 3), 2},        {Vector3f(-1, 2, 3), 6}, {Vector3f(-1, -2, 3), 2}, {Vector3f(0, 0, 0), 1},
    };
    Transform* t = Make();
    for (const Case& k : cases)
    {
        // The same transform goes through all the cases, so each new scale must also replace the
        // kind left by the one before.
        t->SetLocalScale(k.scale);
        EXPECT_EQ(k.kind, t->GetScaleKind()) << k.scale.x << " " << k.scale.y << " " << k.scale.z;
    }
}

TEST_F(TransformSpacesTest, MirrorParity)
{
    const Vector3f mirror(-1, 1, 1);
    struct Case { Vector3f parentScale; bool odd; };
    // Two mirrors cancel: under a mirrored parent the mirrored child has an even number of flips,
    // so odd is false. Under the two positive parent scales the child's own flip remains.
    for (Case k : {Case{mirror, false}, Case{Vector3f(1, 1, 1), true}, Case{Vector3f(2, 2, 2), true}})
    {
        Transform* parent = Make(nullptr, Vector3f(1, 0, 0), Quaternionf(), k.parentScale);
        Transform* child = Make(parent, Vector3f(0, 1, 0), Quaternionf(), mirror);
        Matrix4x4f world, scaleMatrix;
        float uniform = 0;
        Vector3f p;
        Quaternionf q;
        // Three routes to the same classification: the matrix calculation, the walk that yields
        // position and rotation, and the split into matrix and scale. They have to agree. The
        // third overwrites world, whose contents are not checked here.
        const int cached = child->CalculateTransformMatrix(world);
        const int onTheFly = child->GetPositionRotationAndType(p, q);
        const int renderer = child->CalculateMatrixAndScale(world, scaleMatrix, uniform);
        for (int type : {cached, onTheFly, renderer})
        {
            EXPECT_EQ(k.odd, (type & kOddNegativeScaleTransform) != 0) << k.parentScale.x;
            // The low two bits stay non-uniform even for the cancelling pair, although its scales
            // multiply to (1, 1, 1).
            EXPECT_EQ(kNonUniformScaleTransform, type & 3) << k.parentScale.x;
        }
    }
}

TEST_F(TransformSpacesTest, DeepHierarchyMatrixCache)
{
    const int kDepth = 40;
    std::vector<Transform*> chain;
    Matrix4x4f expected;
    for (int i = 0; i < kDepth; ++i)
    {
        // The cycle mixes unscaled, uniform and mirrored non-uniform levels, so the kind changes
        // all the way down. Factors stay near 1: the 13 levels with 1.02 multiply x by only about
        // 1.29, which keeps the absolute tolerances below meaningful.
        const Vector3f scale = i % 3 == 0 ? Vector3f(1, 1, 1) : (i % 3 == 1 ? Vector3f(1.01f, 1.01f, 1.01f) : Vector3f(1.02f, 0.99f, -1.0f));
        const Quaternionf rotation = EulerToQuaternion(Vector3f(0.05f * i, 0.1f, -0.03f * i));
        chain.push_back(Make(i == 0 ? nullptr : chain.back(), Vector3f(0.1f * i, 1.0f, -0.5f), rotation, scale));
        Matrix4x4f local;
        local.SetTRS(chain.back()->GetLocalPosition(), chain.back()->GetLocalRotation(), scale);
        // Parent on the left, child on the right, starting from the identity that a default
        // Matrix4x4f holds. This is the reference that does not go through the hierarchy code.
        expected = expected * local;
    }
    for (Transform* t : chain)
        EXPECT_FALSE(t->IsTransformMatrixCached());

    Transform* leaf = chain.back();
    Matrix4x4f world;
    // This one query on the leaf is what fills the cache entries counted below. Setting up the
    // chain left none.
    leaf->CalculateTransformMatrix(world);
    EXPECT_TRUE(CompareApproximately(expected, world, 1e-3f));
    EXPECT_TRUE(NearPoint(leaf->GetPosition(), world.GetPosition(), 1e-3f));
    // The leaf and 30 ancestors (depths 39..9), then the 31st ancestor
    // through the deep path (depth 8); nothing above.
    for (int depth = 0; depth < kDepth; ++depth)
        EXPECT_EQ(depth >= 8, chain[depth]->IsTransformMatrixCached()) << depth;

    // A second query is served from the cache; a change above invalidates
    // every descendant and the next query recomputes.
    EXPECT_TRUE(CompareApproximately(world, leaf->GetLocalToWorldMatrix(), 1e-7f));
    // Depth 20 lies in the cached range, so depths 20 to 39 must lose their matrices while depth
    // 19, above the change, keeps its own.
    chain[20]->SetLocalPosition(chain[20]->GetLocalPosition() + Vector3f(0, 0, 1));
    for (int depth = 20; depth < kDepth; ++depth)
        EXPECT_FALSE(chain[depth]->IsTransformMatrixCached()) << depth;
    EXPECT_TRUE(chain[19]->IsTransformMatrixCached());
    // The first query can start from matrices still cached above depth 20. Invalidating from the
    // root then forces a full recalculation, and both must give the same result.
    Matrix4x4f after = leaf->GetLocalToWorldMatrix();
    Matrix4x4f fresh;
    chain[0]->InvalidateHierarchy();
    leaf->CalculateTransformMatrix(fresh);
    EXPECT_TRUE(CompareApproximately(after, fresh, 1e-4f));
    // Shows that the move really reached the leaf, since agreement between the two later matrices
    // alone would not.
    EXPECT_FALSE(CompareApproximately(after, world, 1e-3f));
}

TEST_F(TransformSpacesTest, WorldSettersAndInverses)
{
    // Rotation together with non-uniform scale on both levels gives a skewed world matrix, the
    // hard case for the setters and inverses below.
    Transform* parent = Make(nullptr, Vector3f(3, -1, 2), EulerToQuaternion(Vector3f(0.4f, 1.1f, -0.2f)), Vector3f(1, 2, 0.5f));
    Transform* t = Make(parent, Vector3f(1, 1, 1), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)), Vector3f(2, 1, 3));

    const Vector3f target(5, 6, -7);
    t->SetPosition(target);
    EXPECT_TRUE(NearPoint(target, t->GetPosition(), 1e-3f));
    const Quaternionf rotation = EulerToQuaternion(Vector3f(1.0f, -0.5f, 0.25f));
    t->SetRotation(rotation);
    EXPECT_TRUE(SameOrientation(rotation, t->GetRotation()));

    const Vector3f p(0.3f, -2, 4);
    EXPECT_TRUE(NearPoint(p, t->InverseTransformPoint(t->TransformPoint(p)), 1e-3f));
    EXPECT_TRUE(NearPoint(t->TransformPoint(p), t->GetLocalToWorldMatrix().MultiplyPoint3(p), 1e-3f));
    Matrix4x4f product = t->GetWorldToLocalMatrix() * t->GetLocalToWorldMatrix();
    // A default Matrix4x4f is the identity, so this checks that the two matrices are inverses.
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(), product, 1e-4f));
    const Vector3f d(0, 0, 1);
    EXPECT_TRUE(NearPoint(d, t->InverseTransformDirection(t->TransformDirection(d))));

    // Non-uniform: matrix x scale matrix reproduces the world matrix.
    Matrix4x4f matrix, scaleMatrix;
    float uniform = 0;
    EXPECT_TRUE(t->CalculateMatrixAndScale(matrix, scaleMatrix, uniform) & kNonUniformScaleTransform);
    // With non-uniform scale the uniform factor stays 1 and the whole scale is carried by
    // scaleMatrix.
    EXPECT_EQ(1.0f, uniform);
    EXPECT_TRUE(CompareApproximately(t->GetLocalToWorldMatrix(), matrix * scaleMatrix, 1e-3f));

    // A world rotation-and-scale is reproduced as far as a diagonal allows.
    Transform* plain = Make(nullptr, Vector3f(), EulerToQuaternion(Vector3f(0.2f, 0.3f, 0.4f)));
    // An unscaled child of a rotated parent: wanted is the parent's rotation times diag(2, 3, 4),
    // so once the parent's rotation is removed, exactly that diagonal is left as the local scale.
    Transform* scaled = Make(plain);
    Matrix3x3f wanted;
    QuaternionToMatrix(plain->GetRotation(), wanted);
    Matrix3x3f diagonal;
    diagonal.SetScale(Vector3f(2, 3, 4));
    wanted *= diagonal;
    scaled->SetWorldRotationAndScale(wanted);
    EXPECT_TRUE(NearPoint(Vector3f(2, 3, 4), scaled->GetLocalScale(), 1e-4f));
    EXPECT_TRUE(NearPoint(Vector3f(2, 3, 4), scaled->GetLossyScale(), 1e-3f));

    // The world target comes first and the local point second. Afterwards p, in the space of t,
    // must land on (1, 2, 3).
    t->MoveLocalPointTo(Vector3f(1, 2, 3), p);
    EXPECT_TRUE(NearPoint(Vector3f(1, 2, 3), t->TransformPoint(p), 1e-3f));
}

TEST_F(TransformSpacesTest, InverseTransformPointWithZeroScale)
{
    Transform* t = Make(nullptr, Vector3f(1, 1, 1), Quaternionf(), Vector3f(0, 2, 1));
    const Vector3f local = t->InverseTransformPoint(Vector3f(5, 5, 5));
    // The offset is 5 - 1 = 4 on each axis. Dividing by the scale gives 4 / 2 = 2 and 4 / 1 = 4,
    // and the axis with scale 0 gives 0 instead of an infinity.
    EXPECT_EQ(Vector3f(0, 2, 4), local);
    Transform* child = Make(t, Vector3f(0, 0, 0));
    const Vector3f deep = child->InverseTransformPoint(Vector3f(5, 5, 5));
    // Below a collapsed parent no particular point is demanded, only that no infinity or NaN comes
    // out.
    EXPECT_TRUE(std::isfinite(deep.x) && std::isfinite(deep.y) && std::isfinite(deep.z));
}

TEST_F(TransformSpacesTest, RotationEdgeCases)
{
    Transform* t = Make();
    // A zero quaternion has no direction to normalize, so both normal setters must fall back to
    // the identity. The unnormalized setter stores its argument as it is, here with length 2.
    t->SetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());
    t->SetRotationUnnormalized(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(Quaternionf(0, 0, 0, 2), t->GetLocalRotation());

    t->SetLocalRotation(EulerToQuaternion(Vector3f(0.5f, 0, 0)));
    const Quaternionf before = t->GetLocalRotation();
    // The flag is cleared first, so finding it still clear shows that a zero axis returns without
    // writing anything, not merely that it writes the same rotation.
    t->SetHasChanged(false);
    t->RotateAroundLocal(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(before, t->GetLocalRotation());
    EXPECT_FALSE(t->GetHasChanged());

    // Rotating about the world y axis by pi/2 under a rotated parent.
    Transform* parent = Make(nullptr, Vector3f(), EulerToQuaternion(Vector3f(0, 0, 0.7f)));
    Transform* child = Make(parent);
    const Quaternionf start = child->GetRotation();
    child->RotateAround(Vector3f(0, 1, 0), 1.5707964f);
    // A quaternion holds half the angle, pi/4 for a turn of pi/2. The turn stands to the left of
    // start because the axis is in world space.
    const Quaternionf turn(0, std::sin(0.7853982f), 0, std::cos(0.7853982f));
    EXPECT_TRUE(SameOrientation(turn * start, child->GetRotation()));
    child->SetLocalRotation(Quaternionf());
    // The axis has length 2 but the expected turn is still 1 radian, with sin and cos of 0.5, so
    // its length must not scale the angle.
    child->RotateAroundLocal(Vector3f(0, 0, 2), 1.0f);
    EXPECT_TRUE(SameOrientation(Quaternionf(0, 0, std::sin(0.5f), std::cos(0.5f)), child->GetLocalRotation()));
}

TEST_F(TransformSpacesTest, EulerRoundTrip)
{
    Transform* t = Make();
    for (Vector3f degrees : {Vector3f(10, 20, 30), Vector3f(-45, 170, 5), Vector3f(0, 0, 0), Vector3f(80, -30, 300)})
    {
        t->SetLocalEulerAngles(degrees);
        const Quaternionf q = t->GetLocalRotation();
        // Feeds the angles that were read back into the setter and compares orientations, not
        // angles, because different triples can describe one rotation, as 300 and -60 degrees
        // about an axis do.
        t->SetLocalEulerAngles(t->GetLocalEulerAngles());
        EXPECT_TRUE(SameOrientation(q, t->GetLocalRotation())) << degrees.x << " " << degrees.y << " " << degrees.z;
    }
}
