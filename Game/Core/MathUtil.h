#pragma once
// The game core's small numeric helpers.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class MathUtil final : public managed::Object
{
    VELMO_MEMBERS(MathUtil)
    VELMO_METHODS(RoundToDecimals)

public:
    // value rounded to decimals places: Round(value * 10^decimals) / 10^decimals, the power a float, halves to the
    // even neighbour (Mathf.Round). NaN and infinities come back as they are; so does a value whose scaled form
    // is no longer finite (a float has no digits left to round at that scale), where the formula would give NaN
    // or infinity.
    static float RoundToDecimals(float value, uint32_t decimals);
};

} // namespace Game
