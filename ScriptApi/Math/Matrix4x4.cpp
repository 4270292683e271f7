/*
 * Does the matrix value's products, point transforms, hash, equality and text in local arithmetic;
 * only TRS goes to the engine. Access by number runs through one table of member pointers in
 * storage order, where row r, column c is entry r + 4c. The script-facing get_Item overloads and
 * GetColumn test that number and throw, while the internal loops index the table directly. Results
 * are built in fresh values, so the operands are never changed.
 */
#include "ScriptApi/Math/Matrix4x4.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/FloatBits.h"
#include "ScriptApi/Math/Matrix4x4Calls.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Value.h"

// Every expression widens its float operands to double; a float local, argument or return value rounds it.
namespace VelmoEngine {

using D = double;

namespace {
using M = Matrix4x4;
// The order must stay that of the column-wise numbering: entry 6 is m21, row 2 + 4 times column 1.
// Indexing, products, equality and text all depend on it.
constexpr float M::*kMatrixElements[16] = {&M::m00, &M::m10, &M::m20, &M::m30, &M::m01, &M::m11, &M::m21, &M::m31,
                                     &M::m02, &M::m12, &M::m22, &M::m32, &M::m03, &M::m13, &M::m23, &M::m33};

// No range test here: callers pass only rows and columns from 0 to 3.
float& MatrixAt(M& m, int row, int column)
{
    return m.*kMatrixElements[row + 4 * column];
}
float MatrixAt(const M& m, int row, int column)
{
    return m.*kMatrixElements[row + 4 * column];
}
// Number n in 0..15, else IndexOutOfRangeException (wide, so that no row and column overflow).
float MatrixElement(const M& m, int64_t n)
{
    if (n < 0 || n > 15)
        managed::Throw(managed::New<managed::IndexOutOfRangeException>("Invalid matrix index!"));
    return m.*kMatrixElements[n];
}
// One row of a transform: (r,0) x + (r,1) y + (r,2) z + translation (r,3) times t.
float MatrixRow(const M& m, int r, const Vector3& v, double t)
{
    // The whole sum is formed in double and rounded once; rounding each product would change the
    // last bits of results.
    return static_cast<float>(D(MatrixAt(m, r, 0)) * D(v.x) + D(MatrixAt(m, r, 1)) * D(v.y) + D(MatrixAt(m, r, 2)) * D(v.z) +
                              D(MatrixAt(m, r, 3)) * t);
}
} // namespace

float Matrix4x4::get_Item(int32_t index) const
{
    return MatrixElement(*this, index);
}

float Matrix4x4::get_Item(int32_t row, int32_t column) const
{
    // Widened before the multiplication: in 32 bits, column 2^30 would wrap to number 0 and pass
    // the test. A negative row can still land in range: (-1, 1) is number 3, m30.
    return MatrixElement(*this, int64_t(row) + 4 * int64_t(column));
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    // A column outside 0..3 throws at the first element: 4 gives number 16, -1 gives -4.
    return {get_Item(0, i), get_Item(1, i), get_Item(2, i), get_Item(3, i)};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& v) const
{
    const float x = MatrixRow(*this, 0, v, 1.0), y = MatrixRow(*this, 1, v, 1.0), z = MatrixRow(*this, 2, v, 1.0);
    // The reciprocal is rounded to float before it scales x, y and z; dividing each by w directly
    // could differ in the last bit.
    const float w = static_cast<float>(1.0 / D(MatrixRow(*this, 3, v, 1.0)));
    return {static_cast<float>(D(x) * D(w)), static_cast<float>(D(y) * D(w)), static_cast<float>(D(z) * D(w))};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& v) const
{
    return {MatrixRow(*this, 0, v, 1.0), MatrixRow(*this, 1, v, 1.0), MatrixRow(*this, 2, v, 1.0)};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const
{
    // The translation term is left out rather than multiplied by 0, since 0 times an infinite or
    // NaN translation would turn the result into NaN.
    const auto row = [&](int r) {
        return static_cast<float>(D(MatrixAt(*this, r, 0)) * D(v.x) + D(MatrixAt(*this, r, 1)) * D(v.y) +
                                  D(MatrixAt(*this, r, 2)) * D(v.z));
    };
    return {row(0), row(1), row(2)};
}

Matrix4x4 Matrix4x4::get_identity()
{
    Matrix4x4 m;
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::op_Multiply(const Matrix4x4& lhs, const Matrix4x4& rhs)
{
    Matrix4x4 m;
    // For column vectors the product applies rhs first, then lhs, so the operands cannot be
    // swapped.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            MatrixAt(m, r, c) = static_cast<float>(D(MatrixAt(lhs, r, 0)) * D(MatrixAt(rhs, 0, c)) + D(MatrixAt(lhs, r, 1)) * D(MatrixAt(rhs, 1, c)) +
                                             D(MatrixAt(lhs, r, 2)) * D(MatrixAt(rhs, 2, c)) + D(MatrixAt(lhs, r, 3)) * D(MatrixAt(rhs, 3, c)));
    return m;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& q, const Vector3& s)
{
    Matrix4x4 m;
    EngineCall::Matrix4x4_INTERNAL_CALL_TRS(&pos, &q, &s, &m);
    return m;
}

int32_t Matrix4x4::GetHashCode() const
{
    using detail::ShiftLeft;
    // Vector4's hash of each column, combined the same way.
    const auto column = [this](int i) {
        const Vector4 c = GetColumn(i);
        return detail::FourComponentHash(c.x, c.y, c.z, c.w);
    };
    // Each column gets its own shift, so the same columns in another order generally hash
    // differently.
    return column(0) ^ ShiftLeft(column(1), 2) ^ (column(2) >> 2) ^ (column(3) >> 1);
}

bool Matrix4x4::Equals(const Matrix4x4& other) const
{
    for (int n = 0; n < 16; ++n)
        if (!detail::SameFloat(this->*kMatrixElements[n], other.*kMatrixElements[n]))
            return false;
    return true;
}

bool Matrix4x4::Equals(const managed::Ref<managed::Object>& other) const
{
    return detail::EqualsBoxed(*this, other);
}

managed::Ref<managed::String> Matrix4x4::ToString() const
{
    managed::Value elements[16];
    // Laid out by rows, unlike the storage: slot 1 holds m01, not m10, to match the placeholders
    // of the format.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            elements[r * 4 + c] = managed::Value::Float(MatrixAt(*this, r, c));
    return managed::Format(detail::Str("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                       "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n")
                               .Get(),
                           elements);
}

void DeclareMatrix4x4(managed::Image& image)
{
    managed::ClassBuilder<M>(image, kNs, "Matrix4x4").Members();
}

} // namespace VelmoEngine
