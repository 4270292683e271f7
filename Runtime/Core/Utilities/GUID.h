#pragma once
// 128-bit identifiers: random ones from the platform, and their text.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct VelmoGUID
{
    // The 16 bytes read as four little-endian 32-bit words.
    UInt32 data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    friend bool operator==(const VelmoGUID&, const VelmoGUID&) = default;

    // 16 random bytes from the system's generator (never all zero).
    static VelmoGUID CreateRandom();
};

// 32 lower-case hexadecimal digits: each word as 8 digits, least significant
// digit first.
EngineString GUIDToString(const VelmoGUID& guid);
// The text of a new random identifier (a work-folder name, for instance).
EngineString GUIDToString();
