#pragma once
// The argument of "OnAnimatorMoveBuiltin": the root motion of one Animator
// pass. A physics component that moves its body by it sets `handled`; the
// Animator moves the Transform itself only when nobody did.
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"

struct AnimatorMoveData
{
    Vector3f deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();  // the target rotation
    float gravityWeight = 0.0f;
    bool handled = false;  // false when sent
};
