#pragma once
// The names the runtime's own evaluation uses for node inputs and outputs,
// controller state quantities and the avatar's foot and root values, each
// with its id (the CRC-32 of the name).
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct GraphParameterName
{
    UInt32 id = 0;
    const char* name = nullptr;
};

inline constexpr UInt32 kGraphParameterCount = 103;
inline constexpr UInt32 kGraphParameterGravityWeight = 43;

// The table of kGraphParameterCount entries, built on first call (any thread).
const GraphParameterName* RegisterGraphParameterNames();
// The id of entry index; 0 for an index past the table.
UInt32 GetGraphParameterID(UInt32 index);

} // namespace tavrin::animation
