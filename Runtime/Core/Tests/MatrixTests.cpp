/*
 * Checks matrix arithmetic by comparing each result with hand-worked numbers, with a second way of
 * computing it, or with a property such as a matrix times its inverse giving the identity. Inputs
 * mostly come from the small helpers below, which build matrices from rows or from position,
 * angles and scale. Comparisons are exact where both sides must produce the same values or bits,
 * and use a tolerance where rounding may differ. The tests share no mutable state, so they can run
 * in any order. Saturating float-to-integer casts are covered here as well.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"

namespace
{
// Takes the matrix as it is written on paper. Going through Get(r, c) keeps callers independent of
// the column-major storage, where the element index is 4 * c + r.
Matrix4x4f FromRows(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

// Angles are in radians. The resulting matrix scales a point first, then rotates it, then adds p.
Matrix4x4f TRS(const Vector3f& p, const Vector3f& euler, const Vector3f& s)
{
    Matrix4x4f m;
    m.SetTRS(p, EulerToQuaternion(euler), s);
    return m;
}

// The tolerance is absolute, and EXPECT rather than ASSERT lets one run list each element that is
// off.
void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float e)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], e) << "element " << i;
}

// Relies on the default constructor producing the identity. The product chains below start from a
// default matrix for the same reason.
Matrix4x4f Identity() { return Matrix4x4f(); }
} // namespace

TEST(Matrix, LayoutIsColumnMajorWithTranslationIn12To14)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    // Row 0, column 3 is element 4 * 3 + 0 = 12, the same value as read above.
    EXPECT_EQ(m.Get(0, 3), 1.0f);
    Vector3f p = m.MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_EQ(p, Vector3f(2, 3, 4));
}

TEST(Matrix, ProductAppliesRightOperandFirst)
{
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(10, 0, 0));
    s.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f ts = t * s; // scale, then translate
    // The x value goes 1, 2, 12: doubled first, then moved by 10.
    EXPECT_EQ(ts.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(12, 0, 0));
    Matrix4x4f st = s;
    st *= t; // translate, then scale
    // Here it goes 1, 11, 22, because the translation is scaled too.
    EXPECT_EQ(st.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(22, 0, 0));
}

TEST(Matrix, MultiplyMatrices4x4AllowsOutputToAliasAnInput)
{
    Matrix4x4f a = TRS(Vector3f(1, 2, 3), Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1, 2, 3));
    Matrix4x4f b = TRS(Vector3f(-3, 0, 5), Vector3f(0.7f, -0.2f, 1.3f), Vector3f(0.5f, 1, 1));
    Matrix4x4f expected;
    MultiplyMatrices4x4(a, b, expected);
    Matrix4x4f aliased = a;
    // Each output element needs a whole row of the left input, so writing results straight over
    // that input would corrupt later sums. The byte comparison also requires the same rounding as
    // the separate output.
    MultiplyMatrices4x4(aliased, b, aliased);
    EXPECT_EQ(std::memcmp(aliased.m_Data, expected.m_Data, sizeof(expected.m_Data)), 0);
}

// A long chain of products accumulates rounding; it must stay close to the
// same chain computed in double, and to the closed form of the composition.
TEST(Matrix, FortyDeepChainMatchesDirectComputation)
{
    const int kDepth = 40;
    Matrix4x4f chain;
    double reference[16];
    // Indexes 0, 5, 10 and 15 are the diagonal, so the reference starts as the identity like chain
    // does.
    for (int i = 0; i < 16; ++i)
        reference[i] = (i % 5 == 0) ? 1.0 : 0.0;

    for (int k = 0; k < kDepth; ++k)
    {
        // The angles and offsets vary with k at different rates, so the steps are not copies of
        // one another and their errors don't follow a simple pattern.
        Vector3f euler(0.05f * k, 0.3f - 0.02f * k, 0.11f * (k % 7));
        Vector3f position(0.25f * (k % 5), -0.5f, 0.125f * k);
        Matrix4x4f step = TRS(position, euler, Vector3f(1, 1, 1));
        chain *= step;

        // All sixteen sums read the old reference, so the new values are collected apart and
        // copied over once complete.
        double next[16];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                // Element (r, c) is row r of the reference times column c of the step. That puts
                // the step on the right, matching chain *= step.
                double sum = 0.0;
                for (int j = 0; j < 4; ++j)
                    sum += reference[4 * j + r] * static_cast<double>(step.Get(j, c));
                next[4 * c + r] = sum;
            }
        std::memcpy(reference, next, sizeof(next));
    }
    // The tolerance grows with the element: about 1e-4 near zero and 1.1e-3 for an element of 10.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(chain[i], reference[i], 1e-4 * (1.0 + std::fabs(reference[i]))) << "element " << i;

    // Forty turns of 9 degrees about z with a unit step along the rotated x:
    // a full turn with the steps summing to a closed polygon.
    Matrix4x4f turn;
    turn.SetTR(Vector3f(1, 0, 0), EulerToQuaternion(Vector3f(0, 0, kTwoPI / kDepth)));
    Matrix4x4f polygon;
    for (int k = 0; k < kDepth; ++k)
        polygon *= turn;
    // After 40 turns both the rotation and the summed offsets must be back at the start, so the
    // whole matrix is compared with the identity.
    ExpectMatrixNear(polygon, Identity(), 2e-5f);
}

TEST(Matrix, MultiplyMatrices3x4IgnoresProjectiveRows)
{
    Matrix4x4f a = TRS(Vector3f(1, 2, 3), Vector3f(0.4f, 0.1f, 0.2f), Vector3f(1, 1, 2));
    Matrix4x4f b = TRS(Vector3f(4, 0, -1), Vector3f(0.2f, 0.9f, 0.0f), Vector3f(3, 1, 1));
    // Computed before the bottom rows are changed, while both inputs are still affine and the full
    // product is the right answer.
    Matrix4x4f expected = a * b;
    // Elements 3, 7, 11 and 15 form the bottom row. The values put there would show up in the
    // result if the 3x4 product read them.
    a[3] = 5.0f;
    a[15] = 7.0f;
    b[7] = -2.0f;
    b[11] = 9.0f;
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    ExpectMatrixNear(out, expected, 1e-5f);
    // The bottom row must be exactly 0, 0, 0, 1, whatever the inputs held there.
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
}

TEST(Matrix, InvertFullOfSingularMatrixGivesZeroAndFalse)
{
    Matrix4x4f m = TRS(Vector3f(1, 2, 3), Vector3f(0.3f, 0.2f, 0.1f), Vector3f(1, 1, 1));
    // Clearing column 1 makes the determinant zero while the other columns stay ordinary.
    for (int r = 0; r < 4; ++r)
        m.Get(r, 1) = 0.0f;
    Matrix4x4f out;
    EXPECT_FALSE(InvertMatrix4x4Full(m, out));
    // out began as the identity, so the zeros show that a failed inversion overwrites its output.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f);
}

TEST(Matrix, InvertFullOfPermutationIsItsTranspose)
{
    // Each diagonal element is zero, so elimination can't simply divide by the diagonal and has to
    // exchange rows or pick another pivot.
    const float rows[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}};
    Matrix4x4f m = FromRows(rows);
    Matrix4x4f out;
    ASSERT_TRUE(InvertMatrix4x4Full(m, out));
    Matrix4x4f transposed = m;
    transposed.Transpose();
    // A byte comparison also tells -0 from 0, so the inverse must not contain negative zeros.
    EXPECT_EQ(std::memcmp(out.m_Data, transposed.m_Data, sizeof(out.m_Data)), 0);
}

TEST(Matrix, InvertFullOfGeneralMatricesInPlace)
{
    // The bottom row isn't 0, 0, 0, 1, so an inverse that assumes an affine matrix would give the
    // wrong answer.
    const float projective[4][4] = {{2, 0.5f, 0, 1}, {0, 1, -3, 0}, {1, 0, 4, 2}, {0.25f, 1, 0, 1}};
    Matrix4x4f cases[] = {
        TRS(Vector3f(1, -2, 3), Vector3f(0.3f, 1.2f, -0.4f), Vector3f(2, 0.5f, 3)),
        FromRows(projective),
    };
    for (const Matrix4x4f& m : cases)
    {
        Matrix4x4f inverse = m;
        // Input and output are the same object. The original stays in m, and both products with it
        // are checked, left and right.
        ASSERT_TRUE(InvertMatrix4x4Full(inverse, inverse));
        ExpectMatrixNear(m * inverse, Identity(), 1e-5f);
        ExpectMatrixNear(inverse * m, Identity(), 1e-5f);
    }
}

TEST(Matrix, InvertAffineMatchesFullInverseAndRejectsTinyDeterminant)
{
    Matrix4x4f m = TRS(Vector3f(5, -1, 2), Vector3f(0.9f, 0.3f, 2.0f), Vector3f(1.5f, 2, 0.25f));
    Matrix4x4f full, affine;
    ASSERT_TRUE(InvertMatrix4x4Full(m, full));
    ASSERT_TRUE(InvertMatrix3x4(m, affine));
    ExpectMatrixNear(affine, full, 1e-5f);

    // The limit is on det^2: 1e-25, so determinants below about 3.16e-13 fail.
    struct Case
    {
        // The other two axes of the near-limit cases are 1, so the determinant equals x. 3.2e-13
        // squared is 1.024e-25 and passes, while 3.1e-13 squared is 9.61e-26 and fails.
        Vector3f scale;
        bool success;
    } cases[] = {
        {Vector3f(1e-9f, 1, 1), true},
        {Vector3f(3.2e-13f, 1, 1), true},
        {Vector3f(3.1e-13f, 1, 1), false},
        {Vector3f(1e-13f, 1, 1), false},
        {Vector3f(1e-9f, 1e-9f, 1e-9f), false}, // det^2 underflows to 0
        {Vector3f(0, 1, 1), false},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f scale;
        scale.SetScale(c.scale);
        // Element 13 is the y translation. It gives the inverse something to undo, and the zero
        // check something to clear on failure.
        scale[13] = 4.0f;
        Matrix4x4f out;
        EXPECT_EQ(InvertMatrix3x4(scale, out), c.success) << c.scale.x << " " << c.scale.y;
        if (!c.success)
        {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(out[i], 0.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(out[0], 1.0f / c.scale.x);
            // The inverse moves back by the offset divided by the scale, which is -4 here since y
            // scale is 1 in the successful cases.
            EXPECT_FLOAT_EQ(out[13], -4.0f / c.scale.y);
        }
    }
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-13f, 1, 1));
    Matrix4x4f out;
    // The general inverse still manages it.
    EXPECT_TRUE(InvertMatrix4x4Full(tiny, out));
}

TEST(Matrix, ClassifyMatrixScale)
{
    struct Case
    {
        // A mirrored axis still counts as uniform with a positive result: (-2, 2, 2) gives 2. A
        // zero scale is reported as non-uniform, with an output of 1.
        Vector3f scale;
        MatrixScaleKind kind;
        float outScale;
    } cases[] = {
        {Vector3f(1, 1, 1), kMatrixNoScale, 1.0f},
        {Vector3f(1.000005f, 1, 0.999995f), kMatrixNoScale, 1.0f},
        {Vector3f(2, 2, 2), kMatrixUniformScale, 2.0f},
        {Vector3f(-2, 2, 2), kMatrixUniformScale, 2.0f},
        {Vector3f(1, 2, 1), kMatrixNonUniformScale, 1.0f},
        {Vector3f(0, 0, 0), kMatrixNonUniformScale, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Rotation and translation are mixed in, so the kind has to come from the axis lengths and
        // not from the diagonal.
        Matrix4x4f m = TRS(Vector3f(3, 4, 5), Vector3f(0.2f, 0.4f, 0.6f), c.scale);
        // Starts at a value that no case expects, so s has to be written for each kind, the
        // non-uniform one included.
        float s = -1.0f;
        EXPECT_EQ(ClassifyMatrixScale(m, s, 1e-5f), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        EXPECT_NEAR(s, c.outScale, 1e-5f);
    }
}

TEST(Matrix, SetTRSScalesColumnsNotRows)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(7, 8, 9), Quaternionf::identity(), Vector3f(1, 2, 3));
    // The translation column stays 7, 8, 9, untouched by the scale.
    const float rows[4][4] = {{1, 0, 0, 7}, {0, 2, 0, 8}, {0, 0, 3, 9}, {0, 0, 0, 1}};
    EXPECT_EQ(std::memcmp(m.m_Data, FromRows(rows).m_Data, sizeof(m.m_Data)), 0);

    Quaternionf q = EulerToQuaternion(Vector3f(0, 0, kPI / 2)); // x -> y
    m.SetTRS(Vector3f(0, 0, 0), q, Vector3f(1, 2, 3));
    // Scale applies first: the x axis keeps length 1 and turns to y.
    Vector3f x = m.MultiplyVector3(Vector3f(1, 0, 0));
    // The y axis is stretched to 2 and then turned onto -x. Had the rows been scaled instead, the
    // x axis above would have come out with length 2.
    Vector3f y = m.MultiplyVector3(Vector3f(0, 1, 0));
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
    EXPECT_NEAR(y.x, -2.0f, 1e-6f);
}

TEST(Matrix, TranslateAndScaleMultiplyOnTheRight)
{
    Matrix4x4f base = TRS(Vector3f(1, 2, 3), Vector3f(0.5f, 0.1f, -0.3f), Vector3f(1, 2, 0.5f));
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(4, -5, 6));
    s.SetScale(Vector3f(3, 0.5f, -1));

    Matrix4x4f translated = base;
    // Because the translation multiplies on the right, the offset is taken in the local axes of
    // base: it is scaled and rotated before it adds to the position.
    translated.Translate(Vector3f(4, -5, 6));
    ExpectMatrixNear(translated, base * t, 1e-5f);

    Matrix4x4f scaled = base;
    // Uses a negative z factor too, so the sign must reach the third column.
    scaled.Scale(Vector3f(3, 0.5f, -1));
    ExpectMatrixNear(scaled, base * s, 1e-6f);
}

TEST(Matrix, SetTRInverseUndoesSetTR)
{
    Vector3f p(3, -4, 12);
    Quaternionf q = EulerToQuaternion(Vector3f(0.4f, 2.1f, -0.7f));
    Matrix4x4f tr, inverse;
    tr.SetTR(p, q);
    // Takes the same position and rotation as SetTR, not values inverted beforehand.
    inverse.SetTRInverse(p, q);
    ExpectMatrixNear(tr * inverse, Identity(), 1e-5f);
    // p is where tr puts the origin, so the inverse must bring it back to zero.
    Vector3f back = inverse.MultiplyPoint3(p);
    EXPECT_TRUE(CompareApproximately(back, Vector3f(0, 0, 0)));
}

TEST(Matrix, BasisBuilders)
{
    Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 0.6f, 0.9f));
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    // a, b and c are the columns of the rotation, the directions to which the x, y and z axes
    // turn.
    Vector3f a(r.Get(0, 0), r.Get(1, 0), r.Get(2, 0));
    Vector3f b(r.Get(0, 1), r.Get(1, 1), r.Get(2, 1));
    Vector3f c(r.Get(0, 2), r.Get(1, 2), r.Get(2, 2));

    Matrix3x3f transposed;
    // Puts the three vectors in rows. For an orthonormal basis the transpose is also the inverse,
    // so the product must be the identity.
    transposed.SetBasisTransposed(a, b, c);
    Matrix3x3f product = r;
    product *= transposed;
    // In a 3x3 matrix the diagonal is at indexes 0, 4 and 8, hence i % 4.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-6f);

    Matrix4x4f basis;
    basis.SetPositionAndOrthoNormalBasis(Vector3f(1, 2, 3), a, b, c);
    Matrix4x4f tr;
    tr.SetTR(Vector3f(1, 2, 3), q);
    ExpectMatrixNear(basis, tr, 1e-7f);
}

TEST(Matrix, Matrix3x3InvertAndInvertTranspose)
{
    Matrix3x3f m(TRS(Vector3f(0, 0, 0), Vector3f(0.2f, 0.5f, 0.8f), Vector3f(2, 3, 4)));
    // Invert works in place, so m is kept for the check below and for the second method.
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m;
    product *= inverse;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-5f);

    Matrix3x3f invTrans = m;
    ASSERT_TRUE(invTrans.InvertTranspose());
    // Compared exactly, so InvertTranspose must give the same values as Invert, only with rows and
    // columns swapped.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(invTrans.Get(r, c), inverse.Get(c, r));

    Matrix3x3f singular;
    // A zero y scale makes the determinant zero. As Invert works in place, failure replaces the
    // original matrix with zeros, and a caller who still needs it must keep a copy.
    singular.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
}

TEST(Matrix, DeterminantIsComputedInDouble)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_EQ(m.GetDeterminant(), 24.0);
    // Products far beyond the float range stay exact in double.
    m.SetScale(Vector3f(1e20f, 1e20f, 1e20f));
    // 1e20f isn't exactly 1e20, so the expected value is built from the same float widened to
    // double. The cube is near 1e60, while float ends near 3.4e38.
    double e = static_cast<double>(1e20f);
    double expected = e * e * e;
    EXPECT_DOUBLE_EQ(m.GetDeterminant(), expected);
    Matrix4x4f r = TRS(Vector3f(1, 2, 3), Vector3f(0.3f, 0.4f, 0.5f), Vector3f(1, 1, 1));
    // Rotation and translation leave the determinant at 1, so with unit scale only rounding
    // remains.
    EXPECT_NEAR(r.GetDeterminant(), 1.0, 1e-6);
}

TEST(Matrix, Projections)
{
    Matrix4x4f p;
    // A 90 degree vertical angle, an aspect of 2, near 1 and far 10. The cotangent of half the
    // angle is about 1, and x is divided by the aspect.
    p.SetPerspective(90.0f, 2.0f, 1.0f, 10.0f);
    float c = std::cos(kPI / 4) / std::sin(kPI / 4);
    EXPECT_FLOAT_EQ(p[0], c / 2.0f);
    EXPECT_FLOAT_EQ(p[5], c);
    // This is (far + near) / (near - far), and element 14 is 2 * far * near / (near - far).
    EXPECT_FLOAT_EQ(p[10], 11.0f / -9.0f);
    EXPECT_FLOAT_EQ(p[14], 20.0f / -9.0f);
    // Places -z in w, so the later division by w shrinks distant points. Element 15 is 0, unlike
    // in an affine matrix.
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_EQ(p[15], 0.0f);

    Matrix4x4f cot;
    cot.SetPerspectiveCotan(c, 1.0f, 10.0f);
    EXPECT_EQ(cot[0], c);
    EXPECT_EQ(cot[10], p[10]);

    // Top is the third argument, bottom the fourth.
    Matrix4x4f f;
    // At near 1 the half height is 1 and the half width 2, the same view as p, so both matrices
    // must agree.
    f.SetFrustum(-2.0f, 2.0f, 1.0f, -1.0f, 1.0f, 10.0f);
    ExpectMatrixNear(f, p, 1e-6f);
    Matrix4x4f offCentre;
    offCentre.SetFrustum(0.0f, 2.0f, 3.0f, 1.0f, 1.0f, 10.0f);
    // (right + left) / (right - left) = 2 / 2. The next one is (top + bottom) / (top - bottom) = 4
    // / 2.
    EXPECT_FLOAT_EQ(offCentre[8], 1.0f);
    EXPECT_FLOAT_EQ(offCentre[9], 2.0f);

    Matrix4x4f o;
    o.SetOrtho(0.0f, 4.0f, 0.0f, 2.0f, -1.0f, 1.0f);
    // The view looks down -z, so z = -1 is at the far distance 1 and maps to +1. The opposite
    // corner maps to -1 on each axis.
    Vector3f corner = o.MultiplyPoint3(Vector3f(4, 2, -1));
    EXPECT_TRUE(CompareApproximately(corner, Vector3f(1, 1, 1)));
    corner = o.MultiplyPoint3(Vector3f(0, 0, 1));
    EXPECT_TRUE(CompareApproximately(corner, Vector3f(-1, -1, -1)));
}

TEST(Matrix, TransformPointsWithStrides)
{
    Matrix4x4f m = TRS(Vector3f(1, 2, 3), Vector3f(0.1f, 0.7f, 0.3f), Vector3f(2, 2, 2));
    struct Record
    {
        char tag;
        // Packing puts the floats at offset 1, so they are unaligned, and the record takes 1 + 12
        // + 3 = 16 bytes against 12 for a plain vector. The strided versions have to cope with
        // both.
        float p[3];
        char pad[3];
    } __attribute__((packed));
    Record in[3], out[3];
    Vector3f points[3] = {Vector3f(1, 0, 0), Vector3f(0, -1, 5), Vector3f(3, 3, 3)};
    for (int i = 0; i < 3; ++i)
        std::memcpy(in[i].p, &points[i], sizeof(Vector3f));

    Vector3f direct[3];
    TransformPoints3x4(m, points, direct, 3);
    TransformPoints3x4(m, &in[0].p, sizeof(Record), &out[0].p, sizeof(Record), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(direct[i], m.MultiplyPoint3(points[i]));
        // Only the three floats are compared; tag and pad in out were never given a value.
        EXPECT_EQ(std::memcmp(out[i].p, &direct[i], sizeof(Vector3f)), 0);
    }

    // The 3x3 form ignores the translation, so it must match MultiplyVector3 and not
    // MultiplyPoint3.
    TransformPoints3x3(m, points, direct, 3);
    TransformPoints3x3(m, &in[0].p, sizeof(Record), &out[0].p, sizeof(Record), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(direct[i], m.MultiplyVector3(points[i]));
        EXPECT_EQ(std::memcmp(out[i].p, &direct[i], sizeof(Vector3f)), 0);
    }
}

TEST(Matrix, CompareApproximatelyIsStrict)
{
    Matrix4x4f a, b;
    b[13] = 0.5f;
    // The matrices differ by exactly 0.5 in one element, and a difference equal to the tolerance
    // counts as not equal.
    EXPECT_FALSE(CompareApproximately(a, b, 0.5f));
    EXPECT_TRUE(CompareApproximately(a, b, 0.50001f));
}

TEST(FloatConversion, SaturatingCasts)
{
    const float inf = INFINITY;
    struct Case
    {
        // Casting an out-of-range float or a NaN to an integer is undefined in C++, so these
        // inputs need defined results: fractions are cut towards zero, NaN gives 0, and the rest
        // stops at the limits. 3e9 is past the signed limit but still fits unsigned.
        float in;
        SInt32 asInt;
        UInt32 asUInt;
    } cases[] = {
        {0.0f, 0, 0u}, {1.9f, 1, 1u}, {-1.9f, -1, 0u}, {NAN, 0, 0u},
        {inf, 2147483647, 4294967295u}, {-inf, -2147483647 - 1, 0u},
        {3e9f, 2147483647, 3000000000u}, {5e9f, 2147483647, 4294967295u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FloatToIntSaturated(c.in), c.asInt) << c.in;
        EXPECT_EQ(FloatToUIntSaturated(c.in), c.asUInt) << c.in;
    }
}

TEST(Matrix, ArrayProductsAllowTheOutputToBeAnInputArray)
{
    const Matrix4x4f base = TRS(Vector3f(0, 1, 0), Vector3f(0.3f, 0, 0), Vector3f(2, 2, 2));
    Matrix4x4f lhs[3], rhs[3], expected[3], plain[3];
    for (int i = 0; i < 3; ++i)
    {
        lhs[i] = TRS(Vector3f(float(i), 2, 3), Vector3f(0.1f * float(i), 0.2f, 0.3f), Vector3f(1, 2, 3));
        rhs[i] = TRS(Vector3f(-3, float(i), 5), Vector3f(0.7f, -0.2f, 1.3f * float(i)), Vector3f(0.5f, 1, 1));
        Matrix4x4f product;
        MultiplyMatrices4x4(lhs[i], rhs[i], product);
        plain[i] = product;
        // The grouping is base * (lhs * rhs). Float products grouped the other way can round
        // differently, which the byte comparison would catch.
        MultiplyMatrices4x4(base, product, expected[i]);
    }
    Matrix4x4f separate[3];
    MatrixProduct4x4Array(lhs, rhs, separate, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(plain[i].m_Data, separate[i].m_Data, 64)) << i;

    // Bone matrices are computed in place over the world matrices.
    Matrix4x4f inPlace[3] = {lhs[0], lhs[1], lhs[2]};
    // The output array is also the left input, so each element must be read in full before it is
    // replaced. The next call does the same with the right input.
    MatrixProduct4x4ArrayWithBase(base, inPlace, rhs, inPlace, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(expected[i].m_Data, inPlace[i].m_Data, 64)) << i;
    Matrix4x4f overRhs[3] = {rhs[0], rhs[1], rhs[2]};
    MatrixProduct4x4ArrayWithBase(base, lhs, overRhs, overRhs, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(expected[i].m_Data, overRhs[i].m_Data, 64)) << i;

    Matrix4x4f untouched = base;
    MatrixProduct4x4ArrayWithBase(base, lhs, rhs, &untouched, 0);
    EXPECT_EQ(0, std::memcmp(base.m_Data, untouched.m_Data, 64)) << "count 0 writes nothing";
}

TEST(Matrix, ProductMatchesTheScalarSumsBitForBit)
{
    const Matrix4x4f a = TRS(Vector3f(1, 2, 3), Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1, 2, 3));
    Matrix4x4f b = TRS(Vector3f(-3, 0, 5), Vector3f(0.7f, -0.2f, 1.3f), Vector3f(0.5f, 1, 1));
    // With a bottom row of 0, 0, 0, 1 the fourth term of each sum would vanish in column 1. The
    // 0.25 brings in the last column of a.
    b.Get(3, 1) = 0.25f; // a projective row too
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // The terms are added from left to right. Float addition isn't associative, so a
            // product that adds them in another order could differ in the last bit and fail here.
            const float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c) +
                              a.Get(r, 3) * b.Get(3, c);
            EXPECT_EQ(sum, out.Get(r, c)) << r << " " << c;
        }
    // The earlier alias test writes over the left input; this one covers the right.
    Matrix4x4f aliased = b;
    MultiplyMatrices4x4(a, aliased, aliased);
    EXPECT_EQ(0, std::memcmp(out.m_Data, aliased.m_Data, 64)) << "out equal to rhs";
}
