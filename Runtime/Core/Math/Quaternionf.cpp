/*
 * Converts rotations between quaternions, matrices and Euler angles, and builds, blends and
 * measures them. The matrix is the common middle form: QuaternionToEuler, LookRotation and
 * FromToRotation each go through a Matrix3x3f, the last two returning through MatrixToQuaternion.
 * The functions share no state, and the formulas expect unit quaternions.
 */
#include "Runtime/Core/Math/Quaternionf.h"
#include <algorithm>
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Math/Matrix4x4f.h"

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // The vector travels as a quaternion with w = 0. The conjugate equals the inverse only for a
    // unit q; any other length would scale the result by its square.
    Quaternionf p = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(p.x, p.y, p.z);
}

// Column-major 3x3 of q into the given element array with the given column stride.
static void QuaternionToColumns(const Quaternionf& q, float* m, int stride)
{
    // Doubled components save repeated multiplications. A quarter turn about z, (0, 0, 0.7071,
    // 0.7071), gives zz = wz = 1, so the first column is (0, 1, 0): x turns to y.
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[stride + 0] = xy - wz;
    m[stride + 1] = 1.0f - (xx + zz);
    m[stride + 2] = yz + wx;
    m[2 * stride + 0] = xz + wy;
    m[2 * stride + 1] = yz - wx;
    m[2 * stride + 2] = 1.0f - (xx + yy);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    QuaternionToColumns(q, out.GetPtr(), 3);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    float* m = out.GetPtr();
    QuaternionToColumns(q, m, 4);
    // With stride 4 the helper leaves these elements unwritten, so they must be set here.
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation, trace + 1 equals 4w squared, so s is above 1 here and the division is well
    // conditioned. Identity: trace 3, s = 2, w = 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        float r = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * r;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * r;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * r;
    }
    else
    {
        // With w small, start from the largest diagonal element, which belongs to the largest of
        // x, y and z, to keep s away from zero. A half turn about x has diagonal (1, -1, -1),
        // giving i = 0, s = 2, x = 1 and w = 0.
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // j and k follow i cyclically, which keeps the signs below right: i = 1 gives j = 2, k =
        // 0.
        int j = (i + 1) % 3, k = (j + 1) % 3;
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        float r = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * r;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * r;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * r;
    }
    // Removes the length error left by rounding or a slightly skewed matrix.
    q = Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& e)
{
    Quaternionf qx(std::sin(e.x * 0.5f), 0.0f, 0.0f, std::cos(e.x * 0.5f));
    Quaternionf qy(0.0f, std::sin(e.y * 0.5f), 0.0f, std::cos(e.y * 0.5f));
    Quaternionf qz(0.0f, 0.0f, std::sin(e.z * 0.5f), std::cos(e.z * 0.5f));
    return (qy * qx) * qz;
}

bool QuaternionToEuler(const Quaternionf& q, Vector3f& outEuler)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    outEuler = Vector3f(0.0f, 0.0f, 0.0f);
    return MatrixToEuler(m, outEuler);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& bIn, float t)
{
    Quaternionf b = bIn;
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
    if (d < 0.0f)
    {
        b = -b;
        d = -d;
    }
    // Below 0.95 the angle exceeds about 0.318 radians, so the division by its sine stays well
    // away from zero.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float sinA = std::sin((1.0f - t) * angle);
        float sinB = std::sin(t * angle);
        return (a * sinA + b * sinB) / std::sin(angle);
    }
    // Nearly equal rotations: slerp is numerically poor, a normalised lerp is not.
    return Normalize(a + (b - a) * t);
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos
    // out of its domain. The dot is the cosine of half the angle, hence the doubling below.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(d);
}

bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, *out);
    return true;
}

Quaternionf FromToRotation(const Vector3f& fromIn, const Vector3f& toIn)
{
    float fromLength = Magnitude(fromIn), toLength = Magnitude(toIn);
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    Vector3f from = fromIn / fromLength, to = toIn / toLength;

    // R with R from = to, row-major here (Moller and Hughes).
    float r[3][3];
    Vector3f v = Cross(from, to);
    float e = Dot(from, to);
    // For nearly parallel vectors the cross product vanishes and h below would approach 0 / 0.
    if (static_cast<double>(e) > 0.999999)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = i == j ? 1.0f : 0.0f;
    }
    else if (static_cast<double>(e) < -0.999999)
    {
        // Opposite vectors leave the axis open, so take one perpendicular to from: its cross
        // product with the x axis, or with the y axis when from lies along x.
        Vector3f left(0.0f, from.z, -from.y);
        if (static_cast<double>(Dot(left, left)) < 1e-6)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = left / Magnitude(left);
        Vector3f up = Cross(left, from);
        // A half turn about up: from and left change sign, up stays.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = -from[i] * from[j] + up[i] * up[j] - left[i] * left[j];
    }
    else
    {
        // Equals 1 / (1 + e) for unit vectors, which the branch above keeps finite.
        float h = (1.0f - e) / Dot(v, v);
        float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
        r[0][0] = e + hvx * v.x;
        r[0][1] = hvxy - v.z;
        r[0][2] = hvxz + v.y;
        r[1][0] = hvxy + v.z;
        r[1][1] = e + h * v.y * v.y;
        r[1][2] = hvyz - v.x;
        r[2][0] = hvxz - v.y;
        r[2][1] = hvyz + v.x;
        r[2][2] = e + hvz * v.z;
    }

    Matrix3x3f m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.Get(i, j) = r[i][j];
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}
