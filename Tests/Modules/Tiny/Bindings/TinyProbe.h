#pragma once
// The tiny module's managed side: one static method over one internal call
// ("VelmoEngine.TinyProbe::GetAnswer"), as engine API classes reach the engine.
#include <cstdint>

namespace VelmoEngine
{
class TinyProbe
{
public:
    static int32_t GetAnswer();
};
}
