#include "Game/Core/MathUtil.h"

#include "ScriptApi/Math/Mathf.h"

#include <cmath>

namespace Game {

float MathUtil::RoundToDecimals(float value, uint32_t decimals)
{
    using VelmoEngine::Mathf;
    const float power = Mathf::Pow(10.0f, static_cast<float>(decimals));
    const float scaled = value * power;
    // From 39 places the power is infinite (0 times it is NaN); a large value overflows sooner. Either way every
    // digit the float holds is kept.
    if (!std::isfinite(scaled))
        return value;
    return Mathf::Round(scaled) / power;
}

} // namespace Game
