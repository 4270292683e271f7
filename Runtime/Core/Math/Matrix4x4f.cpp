/*
 * Builds, multiplies and inverts column-major 4x4 matrices and applies them to arrays of points.
 * Points are column vectors, so the right-hand factor of a product acts first and the translation
 * sits in elements 12 to 14. The full products share one kernel with an SSE2 and a scalar form.
 * The 3x4 functions are shorter paths for matrices whose last row is 0, 0, 0, 1, whereas
 * InvertMatrix4x4Full takes projections as well. Both inverses answer a matrix they treat as
 * singular with false and a zero output.
 */
#include "Runtime/Core/Math/Matrix4x4f.h"
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Math/Quaternionf.h"

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    // The loop covers columns 0 to 2 and their mirrored elements in column 3, which leaves only
    // this corner.
    m_Data[15] = 1.0f;
}

// Multiplies on the right, so m acts on a point before the transform already held here.
Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    Matrix4x4f temp;
    MultiplyMatrices4x4(*this, m, temp);
    *this = temp;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    // One copy of a constant: every transform's matrix starts here.
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m_Data, kIdentity, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetZero();
    m_Data[0] = v.x;
    m_Data[5] = v.y;
    m_Data[10] = v.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& v)
{
    SetIdentity();
    m_Data[12] = v.x;
    m_Data[13] = v.y;
    m_Data[14] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    // Scaling the columns equals multiplying by a scale matrix on the right, so v acts before the
    // existing transform and the translation stays. Row 3 is included to keep this true for
    // projection matrices.
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= v.x;
        m_Data[4 + r] *= v.y;
        m_Data[8 + r] *= v.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    // Equals multiplying by a translation on the right: v is carried through the existing columns
    // first. If the matrix scales by 2, v = (1, 0, 0) adds 2 to element 12.
    for (int r = 0; r < 4; ++r)
        m_Data[12 + r] += m_Data[r] * v.x + m_Data[4 + r] * v.y + m_Data[8 + r] * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The identity supplies the fourth row and column; the loop then replaces the 3x3 part with a,
    // b and c as rows.
    SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(i, 0) = x[i];
        Get(i, 1) = y[i];
        Get(i, 2) = z[i];
        Get(i, 3) = p[i];
    }
    m_Data[3] = m_Data[7] = m_Data[11] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& p, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    m_Data[12] = p.x;
    m_Data[13] = p.y;
    m_Data[14] = p.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    for (int r = 0; r < 3; ++r)
    {
        // Scaling the columns of the rotation makes scale act first, then rotation, then
        // translation. Scaling rows instead would stretch along the parent axes.
        m_Data[r] *= s.x;
        m_Data[4 + r] *= s.y;
        m_Data[8 + r] *= s.z;
    }
    m_Data[12] = p.x;
    m_Data[13] = p.y;
    m_Data[14] = p.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& p, const Quaternionf& q)
{
    // The conjugate is the inverse rotation only for a unit quaternion, so q must be normalized.
    // Translate multiplies on the right, hence a point is first moved by -p and then rotated back,
    // undoing SetTR in reverse order.
    QuaternionToMatrix(Quaternionf(-q.x, -q.y, -q.z, q.w), *this);
    Translate(Vector3f(-p.x, -p.y, -p.z));
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting at r + 1 swaps each pair once; a full loop would swap every pair back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    // Maps each range to -1..1, with z running from -zNear to -zFar. For left = 0 and right = 10
    // the scale is 0.2 and the offset -1, so x = 10 gives 1. The two bounds of a pair must differ,
    // as their difference is a divisor.
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(left + right) / (right - left);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    // Half the field of view in radians: 60 degrees gives pi / 6 and a cotangent of about 1.732.
    float halfAngle = 2.0f * ((fovyDegrees * 0.5f) / 360.0f) * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetZero();
    m_Data[0] = cotangent / aspect;
    m_Data[5] = cotangent;
    // Depth is mapped to -1..1 after the division by w. With zNear = 1 and zFar = 3 these elements
    // are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    m_Data[10] = (zNear + zFar) / (zNear - zFar);
    m_Data[14] = 2.0f * zNear * zFar / (zNear - zFar);
    // Makes w equal to -z; element 15 has to stay 0 from SetZero for that.
    m_Data[11] = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // The same factor serves x and y, which matches SetPerspective with an aspect of 1.
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zNear + zFar) / (zNear - zFar);
    m_Data[14] = 2.0f * zNear * zFar / (zNear - zFar);
    m_Data[11] = -1.0f;
    return *this;
}

// Here top comes before bottom, the reverse of the order in SetOrtho.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    m_Data[0] = 2.0f * zNear / (right - left);
    // The off-centre terms sit in column 2, so they are multiplied by z and survive the division
    // by w as a constant shift. Bounds symmetric about 0 make them 0.
    m_Data[8] = (left + right) / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    m_Data[9] = (top + bottom) / (top - bottom);
    m_Data[10] = -(zNear + zFar) / (zFar - zNear);
    m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    m_Data[11] = -1.0f;
    return *this;
}

double Matrix4x4f::GetDeterminant() const
{
    // The elements are widened before any product is formed, so the cancelling terms are rounded
    // in double precision.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Expansion along the first row over 2x2 minors of the lower rows.
    double s0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    double s1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    double s2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    double s3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    double s4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    double s5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    // Each c is the 3x3 minor left after removing row 0 and one column, built from the 2x2 minors
    // of rows 2 and 3. The alternating signs follow in the return.
    double c0 = m[1][1] * s5 - m[1][2] * s4 + m[1][3] * s3;
    double c1 = m[1][0] * s5 - m[1][2] * s2 + m[1][3] * s1;
    double c2 = m[1][0] * s4 - m[1][1] * s2 + m[1][3] * s0;
    double c3 = m[1][0] * s3 - m[1][1] * s1 + m[1][2] * s0;
    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

namespace
{
#if defined(__SSE2__)
// Column j of a b = a.c0 b(0, j) + a.c1 b(1, j) + a.c2 b(2, j) + a.c3 b(3, j),
// summed in that order (the same sums as the scalar form, so the same bits).
// Everything is read before out is written: out may be a or b.
inline void MatrixProductColumns(const float* a, const float* b, float* out)
{
    // Unaligned loads and stores, so callers need not align their matrices to 16 bytes.
    const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8), a3 = _mm_loadu_ps(a + 12);
    __m128 r[4];
    for (int j = 0; j < 4; ++j)
    {
        const float* bj = b + 4 * j;
        __m128 sum = _mm_mul_ps(a0, _mm_set1_ps(bj[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(bj[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(bj[2])));
        r[j] = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(bj[3])));
    }
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(out + 4 * j, r[j]);
}
#else
inline void MatrixProductColumns(const float* a, const float* b, float* out)
{
    // As in the SSE2 form, the product is finished in a local array before out is written, so out
    // may be a or b.
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
    std::memcpy(out, result, sizeof(result));
}
#endif
} // namespace

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MatrixProductColumns(a.m_Data, b.m_Data, out.m_Data);
}

void MatrixProduct4x4Array(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, int count)
{
    // Entry i is read in full before it is written, so out may be the same array as lhs or rhs.
    for (int i = 0; i < count; ++i)
        MatrixProductColumns(lhs[i].m_Data, rhs[i].m_Data, out[i].m_Data);
}

void MatrixProduct4x4ArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* lhs, const Matrix4x4f* rhs,
                                   Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float product[16];
        MatrixProductColumns(lhs[i].m_Data, rhs[i].m_Data, product);
        // Gives base * lhs[i] * rhs[i]. The base is read again on each pass, so it must not be an
        // element of out.
        MatrixProductColumns(base.m_Data, product, out[i].m_Data);
    }
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
            // The implied last row of b has its 1 only in column 3, so the translation of a enters
            // only there.
            if (c == 3)
                sum += a.Get(r, 3);
            result[4 * c + r] = sum;
        }
        result[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
    }
    std::memcpy(out.m_Data, result, sizeof(result));
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // The negated test makes a NaN count as different. The comparison is strict, so an epsilon of
    // 0 rejects even equal matrices.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) < epsilon))
            return false;
    return true;
}

bool InvertMatrix4x4Full(const Matrix4x4f& m, Matrix4x4f& out)
{
    // [M | I], one working record per row; rows are swapped through pointers.
    float work[4][8];
    float* rows[4];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // All later steps use this copy, which is what allows out to be m.
            work[r][c] = m.Get(r, c);
            work[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
        rows[r] = work[r];
    }

    for (int col = 0; col < 4; ++col)
    {
        // Bubble the largest remaining entry up to the pivot position; a
        // strictly larger value is needed to move, so ties keep the earlier row.
        for (int r = 3; r > col; --r)
            if (std::fabs(rows[r][col]) > std::fabs(rows[r - 1][col]))
                std::swap(rows[r], rows[r - 1]);
        const float* pivot = rows[col];
        // The pivot is the largest remaining entry of its column, so 0 means that no row can
        // supply one. Only an exact zero is rejected; a nearly singular matrix goes on and can
        // yield very large values.
        if (pivot[col] == 0.0f)
        {
            out.SetZero();
            return false;
        }
        for (int r = col + 1; r < 4; ++r)
        {
            float factor = rows[r][col] / pivot[col];
            // The entry below the pivot itself is not cleared, because no later step reads it.
            for (int j = col + 1; j < 4; ++j)
                rows[r][j] -= factor * pivot[j];
            // The right half starts as the identity and has many zeros early on, which contribute
            // nothing.
            for (int j = 4; j < 8; ++j)
                if (pivot[j] != 0.0f)
                    rows[r][j] -= factor * pivot[j];
        }
    }

    // Back substitution: each row takes the row below it and its scale in one
    // step; rows further up take the finished row's share.
    for (int row = 3; row >= 0; --row)
    {
        float* current = rows[row];
        float s = 1.0f / current[row];
        if (row == 3)
        {
            for (int j = 4; j < 8; ++j)
                current[j] *= s;
        }
        else
        {
            const float* below = rows[row + 1];
            float factor = current[row + 1];
            for (int j = 4; j < 8; ++j)
                current[j] = s * (current[j] - below[j] * factor);
        }
        // Stops before row - 1, since that row subtracts this one on its own turn above. After row
        // 3, for example, only rows 0 and 1 are updated here; including row 2 would subtract the
        // share twice.
        for (int r = 0; r < row - 1; ++r)
        {
            float factor = rows[r][row];
            for (int j = 4; j < 8; ++j)
                rows[r][j] -= current[j] * factor;
        }
    }

    // Read through the row pointers, because the swaps changed their order and not the records in
    // work.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = rows[r][4 + c];
    return true;
}

// Requires a last row of 0, 0, 0, 1: it is not read, and a projection matrix would give a wrong
// inverse.
bool InvertMatrix3x4(const Matrix4x4f& m, Matrix4x4f& out)
{
    float m00 = m.Get(0, 0), m01 = m.Get(0, 1), m02 = m.Get(0, 2);
    float m10 = m.Get(1, 0), m11 = m.Get(1, 1), m12 = m.Get(1, 2);
    float m20 = m.Get(2, 0), m21 = m.Get(2, 1), m22 = m.Get(2, 2);

    // Summing the positive and negative terms apart keeps the cancellation to
    // one subtraction at the end.
    float terms[6] = {m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
                      -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    float positive = 0.0f, negative = 0.0f;
    for (float t : terms)
    {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    }
    float det = positive + negative;
    // Squaring makes the test independent of sign, so mirrored matrices pass. The limit is |det|
    // of about 3.2e-13: a uniform scale of 1e-4 (det 1e-12) is inverted, while 1e-5 (det 1e-15) is
    // refused.
    if (static_cast<double>(det * det) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    // Each element is a signed 2x2 minor of the transposed position, divided by the determinant.
    float i00 = (m11 * m22 - m21 * m12) / det;
    float i01 = -(m01 * m22 - m21 * m02) / det;
    float i02 = (m01 * m12 - m11 * m02) / det;
    float i10 = -(m10 * m22 - m20 * m12) / det;
    float i11 = (m00 * m22 - m20 * m02) / det;
    float i12 = -(m00 * m12 - m10 * m02) / det;
    float i20 = (m10 * m21 - m20 * m11) / det;
    float i21 = -(m00 * m21 - m20 * m01) / det;
    float i22 = (m00 * m11 - m10 * m01) / det;
    float tx = m.Get(0, 3), ty = m.Get(1, 3), tz = m.Get(2, 3);

    Matrix4x4f result;
    result.Get(0, 0) = i00; result.Get(0, 1) = i01; result.Get(0, 2) = i02;
    result.Get(1, 0) = i10; result.Get(1, 1) = i11; result.Get(1, 2) = i12;
    result.Get(2, 0) = i20; result.Get(2, 1) = i21; result.Get(2, 2) = i22;
    // The inverse translation is the old one passed through the inverse 3x3 part and negated. With
    // scale 2 and tx = 6 it is -(0.5 * 6) = -3, so x = 1 goes to 8 and back to 4 - 3 = 1.
    result.Get(0, 3) = -(i00 * tx + i01 * ty + i02 * tz);
    result.Get(1, 3) = -(i10 * tx + i11 * ty + i12 * tz);
    result.Get(2, 3) = -(i20 * tx + i21 * ty + i22 * tz);
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
    return true;
}

MatrixScaleKind ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float epsilon)
{
    outScale = 1.0f;
    // The column lengths are the scale factors along the axes. They carry no sign, so a mirrored
    // matrix is classified like its unmirrored twin.
    float l0 = Magnitude(Vector3f(m[0], m[1], m[2]));
    float l1 = Magnitude(Vector3f(m[4], m[5], m[6]));
    float l2 = Magnitude(Vector3f(m[8], m[9], m[10]));
    float mn = std::fmin(std::fmin(l0, l1), l2);
    float mx = std::fmax(std::fmax(l0, l1), l2);
    double e = epsilon;
    if (mn >= 1.0 - e && mx <= 1.0 + e)
        return kMatrixNoScale;
    // The zero test protects the division. Lengths 2, 2, 2 have ratio 1 and report scale 2;
    // unequal lengths leave outScale at 1.
    if (mn != 0.0f && mx / mn < 1.0 + e)
    {
        outScale = mn;
        return kMatrixUniformScale;
    }
    return kMatrixNonUniformScale;
}

void TransformPoints3x3(const Matrix4x4f& m4, const Vector3f* in, Vector3f* out, int count)
{
    // Taking only the 3x3 part drops the translation, as directions need.
    Matrix3x3f m(m4);
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

// Records may sit at any byte offset, so points are copied in and out.
void TransformPoints3x3(const Matrix4x4f& m4, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    Matrix3x3f m(m4);
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        // Only the Vector3f at the start of each output record is written; the remaining bytes of
        // the stride keep their contents.
        Vector3f p;
        std::memcpy(&p, src, sizeof(p));
        p = m.MultiplyVector3(p);
        std::memcpy(dst, &p, sizeof(p));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        // The local copy also lets in and out be the same buffer when the strides are equal.
        Vector3f p;
        std::memcpy(&p, src, sizeof(p));
        p = m.MultiplyPoint3(p);
        std::memcpy(dst, &p, sizeof(p));
    }
}
