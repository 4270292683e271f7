#pragma once
// 4x4 float matrix, column-major: element (row r, column c) at index 4c + r;
// translation in elements 12, 13, 14, projective row in 3, 7, 11, 15.
// Points are column vectors, so A B applies B first.
#include <cstddef>
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class Matrix3x3f;
struct Quaternionf;

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() { SetIdentity(); } // identity

    // In a stream the 16 floats go row by row (e00, e01, ... e33), while
    // memory holds the matrix column by column: element (r, c) is
    // m_Data[r + 4c].
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m_Data[row + column * 4], kNames[row * 4 + column]);
    }
    // The 3x3 in the upper-left, no translation, projective row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& operator*=(const Matrix4x4f& m); // this = this m

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& v); // diagonal (v, 1)
    Matrix4x4f& SetTranslate(const Vector3f& v);
    Matrix4x4f& Scale(const Vector3f& v); // this = this S(v)
    Matrix4x4f& Translate(const Vector3f& v); // this = this T(v)
    // Rows 0-2 of the upper 3x3 are a, b, c; no translation.
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Columns x, y, z and translation p.
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTR(const Vector3f& p, const Quaternionf& q); // T R
    Matrix4x4f& SetTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s); // T R S
    Matrix4x4f& SetTRInverse(const Vector3f& p, const Quaternionf& q); // R^-1 T(-p)
    Matrix4x4f& Transpose();

    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Note the order: the third argument is the top edge, the fourth the bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);

    // Computed entirely in double.
    double GetDeterminant() const;

    // Inline: per-vertex loops call these, and an out-of-line call cost them a fifth of their time.
    Vector3f MultiplyPoint3(const Vector3f& p) const // upper 3x4 times (p, 1)
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const // upper 3x3 times v
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
};

// Read element by element (the stream order is not the memory order).
template<> struct TransferMinimumStreamSize<Matrix4x4f> { static constexpr size_t Get() { return 64; } };

// out = a b, the engine's one 4x4 product (vector code). out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out[i] = lhs[i] rhs[i] for i below count; out may be either array.
void MatrixProduct4x4Array(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, int count);
// out[i] = base (lhs[i] rhs[i]) (bone matrices: root inverse x bone world x bind
// pose). out may be lhs or rhs (each pair is read whole first); base must not
// be one of the out matrices.
void MatrixProduct4x4ArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* lhs, const Matrix4x4f* rhs,
                                   Matrix4x4f* out, int count);
// Upper 3x4 of a b as if both projective rows were (0, 0, 0, 1); out's
// projective row becomes (0, 0, 0, 1). out may be a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// True when every element differs by less than epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// General inverse (Gauss-Jordan with partial pivoting). On a singular matrix
// out becomes zero and the result is false. m and out may be the same.
bool InvertMatrix4x4Full(const Matrix4x4f& m, Matrix4x4f& out);
// Inverse of an affine matrix (projective row taken as (0, 0, 0, 1)); false
// with out zero when the determinant is too small. m and out may be the same.
bool InvertMatrix3x4(const Matrix4x4f& m, Matrix4x4f& out);

enum MatrixScaleKind
{
    kMatrixNoScale = 0,
    kMatrixUniformScale = 1,
    kMatrixNonUniformScale = 2,
};
// How the first three columns are scaled; outScale is the uniform scale for
// kMatrixUniformScale and 1 otherwise.
MatrixScaleKind ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float epsilon);

// out[i] = upper 3x3 of m times in[i]. in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// out[i] = upper 3x4 of m times (in[i], 1), without a projective divide.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// The same over records of the given byte strides (the Vector3f at each record's start).
void TransformPoints3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
