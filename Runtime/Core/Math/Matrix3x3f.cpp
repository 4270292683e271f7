/*
 * Implements 3x3 matrix operations and conversions from a rotation matrix to Euler angles and from
 * look directions to a basis. The setters work in place and return the matrix for chaining, while
 * inversion borrows the 4x4 elimination. Callers of the functions returning bool need the result,
 * since a false can come with a zero matrix, an identity, an untouched output or usable gimbal
 * angles.
 */
#include "Runtime/Core/Math/Matrix3x3f.h"
#include <cmath>
#include <utility>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Matrix4x4f.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& v)
{
    SetZero();
    m_Data[0] = v.x;
    m_Data[4] = v.y;
    m_Data[8] = v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m)
{
    // A separate result is needed because each element reads a whole row of this matrix, and m may
    // be this matrix.
    Matrix3x3f result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = Get(r, 0) * m.Get(0, c) + Get(r, 1) * m.Get(1, c) + Get(r, 2) * m.Get(2, c);
    *this = result;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // The added row and column are those of the identity, so the upper-left block of the 4x4
    // inverse is the 3x3 inverse. Input and output may be the same object because the elimination
    // works on its own copy.
    bool success = InvertMatrix4x4Full(m, m);
    *this = Matrix3x3f(m);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                    m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                    m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
}

// Into [0, 2pi), leaving a small margin below 0 and below 2pi alone.
static float MakeAngleInRange(float a)
{
    if (a < -0.0001f)
        return a + kTwoPI;
    if (a > 6.2830853f)
        return a - kTwoPI;
    return a;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    float m12 = m.Get(1, 2);
    if (m12 < 0.999f && m12 > -0.999f)
    {
        // Here cos x is positive and scales both arguments of each atan2 below, so it cancels.
        v.x = MakeAngleInRange(std::asin(-m12));
        v.y = MakeAngleInRange(std::atan2(m.Get(0, 2), m.Get(2, 2)));
        v.z = MakeAngleInRange(std::atan2(m.Get(1, 0), m.Get(1, 1)));
        return true;
    }
    if (m12 <= -0.999f)
    {
        v.x = kPI * 0.5f;
        // With x at a quarter turn, y and z turn about the same axis and only y - z can be
        // recovered: m01 is its sine and m00 its cosine. Fixing z at 0 gives y the whole turn.
        v.y = MakeAngleInRange(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        v.z = 0.0f;
        return false;
    }
    // m12 >= 0.999, or NaN: the gimbal case looking straight down.
    v.x = 4.712389f;
    // At this pole m01 is -sin(y + z), hence the minus sign.
    v.y = MakeAngleInRange(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
    v.z = 0.0f;
    return false;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    float forwardLength = Magnitude(forward);
    if (forwardLength < Vector3f::epsilon)
    {
        out->SetIdentity();
        return false;
    }
    Vector3f z = forward / forwardLength;
    // The up vector need be neither unit length nor perpendicular to forward. Forward (0, 0, 1)
    // with up (0, 1, 0) gives x = (1, 0, 0) and y = (0, 1, 0); a parallel up gives length 0 and
    // fails below.
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < Vector3f::epsilon)
    {
        out->SetIdentity();
        return false;
    }
    x = x / xLength;
    Vector3f y = Cross(z, x);
    // Written as a negation so that a NaN length also fails.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out->Get(i, 0) = x[i];
        out->Get(i, 1) = y[i];
        out->Get(i, 2) = z[i];
    }
    return true;
}
