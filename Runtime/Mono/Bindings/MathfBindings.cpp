// "VelmoEngine.Mathf::..." bindings: the scalar math the engine answers.
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Math/MathfCalls.h"

#include <cstdint>

namespace
{
// The smallest power of two not below value, read as unsigned; 0 gives 0 and values above 2^31 wrap to 0.
int32_t Mathf_NextPowerOfTwo(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return static_cast<int32_t>(v + 1u);
}
} // namespace

void RegisterMathfBindings()
{
    VELMO_BIND(Mathf, NextPowerOfTwo, &Mathf_NextPowerOfTwo);
}
