/*
 * Builds unit and perpendicular vectors, with a fixed or computed substitute where the input is
 * too short to give a direction.
 */
#include "Runtime/Core/Math/Vector3f.h"

void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    float lengthU = Magnitude(*u);
    if (lengthU > Vector3f::epsilon)
        *u /= lengthU;
    else
        *u = Vector3f(1.0f, 0.0f, 0.0f);

    *v -= *u * Dot(*u, *v);
    // When v was parallel to u, almost nothing remains after the projection is removed, so a
    // computed perpendicular replaces it.
    float lengthV = Magnitude(*v);
    if (lengthV < Vector3f::epsilon)
        *v = OrthoNormalVector(*u);
    else
        *v /= lengthV;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    const float kInvSqrt2 = 0.70710677f;
    // For a unit n this choice keeps the sum under the root at about 0.5 or more, so k stays
    // finite.
    if (std::fabs(n.z) > kInvSqrt2)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength)
{
    Vector3f a = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i]) < Vector3f::epsilon)
            a[i] = 0.0f;

    int largest = 0;
    if (std::fabs(a.y) > std::fabs(a.x))
        largest = 1;
    if (std::fabs(a.z) > std::fabs(a[largest]))
        largest = 2;

    float m = std::fabs(a[largest]);
    if (m == 0.0f)
    {
        outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares in range.
    int other1 = (largest + 1) % 3, other2 = (largest + 2) % 3;
    float p = a[other1] / m, q = a[other2] / m;
    float root = std::sqrt(1.0f + p * p + q * q);
    float magnitude = 1.0f / root;
    Vector3f result;
    // m is an absolute value, so the sign is put back here; p and q kept theirs.
    result[largest] = std::copysign(magnitude, a[largest]);
    result[other1] = p * magnitude;
    result[other2] = q * magnitude;
    // For (3, 0, 4): m = 4, root = 1.25, result (0.6, 0, 0.8) and inverse length 0.2.
    outInverseLength = 1.0f / (m * root);
    return result;
}
