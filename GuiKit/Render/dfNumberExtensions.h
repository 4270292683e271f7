#pragma once
// dfNumberExtensions: snapping numbers to a step. A step of 0 or less leaves the value as it is.

#include <cstdint>

#include "Platform/Managed/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfNumberExtensions : public managed::Object
{
    VELMO_SCRIPT("", dfNumberExtensions, managed::Object)
    VELMO_OVERLOADS(Quantize, int32_t(int32_t, int32_t), float(float, float))
    VELMO_OVERLOADS(RoundToNearest, int32_t(int32_t, int32_t), float(float, float))

public:
    // (value / step) * step, the quotient truncated toward zero.
    static int32_t Quantize(int32_t value, int32_t step);
    // floor(value / step) * step.
    static float Quantize(float value, float step);
    // The lower step, or the one above when the remainder (with the value's sign) is at least half a step.
    static int32_t RoundToNearest(int32_t value, int32_t step);
    static float RoundToNearest(float value, float step);
};

} // namespace GuiKit
