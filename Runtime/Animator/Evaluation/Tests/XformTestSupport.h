/*
 * Non-fatal gtest comparison and normalizing of float4 values, so one failing check still reports
 * the other components; q and -q count as different here.
 */
#pragma once
// Comparisons of the runtime's vector records for the motion and pose tests.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/Constant/BlobMath.h"

namespace xformtest
{

inline void ExpectNear(const tavrin::math::float4& expected, const tavrin::math::float4& actual, const char* what,
                       float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
    EXPECT_NEAR(expected.w, actual.w, tolerance) << what;
}

// Divides by the length, so q must not be all zeros: 0 / 0 would give NaN in each component.
inline tavrin::math::float4 Normalized(const tavrin::math::float4& q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return tavrin::math::float4(q.x / n, q.y / n, q.z / n, q.w / n);
}

} // namespace xformtest
