/*
 * Snaps integers and floats to multiples of a step. Integer quotients truncate toward zero while
 * float quotients are floored, so the overloads differ for negative values.
 */
#include "GuiKit/Render/dfNumberExtensions.h"

#include <cmath>

#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

int32_t dfNumberExtensions::Quantize(int32_t value, int32_t step)
{
    if (step <= 0)
        return value;
    // 17 with step 5 gives 3 * 5 = 15, and -7 gives -1 * 5 = -5.
    return static_cast<int32_t>((static_cast<int64_t>(value) / step) * step);
}

float dfNumberExtensions::Quantize(float value, float step)
{
    // Written as a negated test so that a NaN step also returns the value.
    if (!(step > 0.0f))
        return value;
    // -7 with step 5 floors -1.4 to -2 and gives -10.
    return static_cast<float>(VelmoEngine::Mathf::FloorToInt(value / step)) * step;
}

int32_t dfNumberExtensions::RoundToNearest(int32_t value, int32_t step)
{
    if (step <= 0)
        return value;
    const int64_t lower = (static_cast<int64_t>(value) / step) * step;
    const int64_t remainder = static_cast<int64_t>(value) % step;
    // Summed in 64 bits: the step above the largest multiple may pass the int32 range; it wraps as 32-bit code.
    return static_cast<int32_t>(static_cast<uint32_t>(remainder >= step / 2 ? lower + step : lower));
}

float dfNumberExtensions::RoundToNearest(float value, float step)
{
    if (!(step > 0.0f))
        return value;
    const float lower = static_cast<float>(VelmoEngine::Mathf::FloorToInt(value / step)) * step;
    const float remainder = std::fmod(value, step);
    return remainder >= step * 0.5f ? lower + step : lower;
}

} // namespace GuiKit
