#pragma once
// 3x3 float matrix, column-major: element (row r, column c) at index 3c + r.
// Points are column vectors, so A B applies B first.
#include "Runtime/Core/Math/Vector3f.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); } // identity
    explicit Matrix3x3f(const Matrix4x4f& m); // upper-left 3x3

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& v); // diagonal v
    // Rows a, b, c: the inverse of the rotation whose columns are a, b, c.
    Matrix3x3f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix3x3f& operator*=(const Matrix3x3f& m); // this = this m
    Matrix3x3f& Transpose();
    // False for a singular matrix, which then becomes zero.
    bool Invert();
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const;
};

// Euler angles (radians, each in [0, 2pi)) of a rotation matrix. False in the
// gimbal cases (|m12| >= 0.999), where z is 0.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& outEuler);

// Columns (x, y, z) of a basis looking along forward. False with identity for
// a forward or a forward x up shorter than epsilon; false with out untouched
// when the computed basis is not orthonormal.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
