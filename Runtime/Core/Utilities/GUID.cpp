/*
 * Makes random 128-bit identifiers and writes them as 32 hexadecimal digits.
 */
#include "Runtime/Core/Utilities/GUID.h"

#include <cstring>
#include <random>
#include <sys/random.h>

VelmoGUID VelmoGUID::CreateRandom()
{
    VelmoGUID guid;
    UInt8 bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        // One call may deliver fewer bytes than asked for, so the loop continues where it stopped;
        // an error or 0 sends all 16 bytes to the fallback.
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    // Without the system generator the standard library's device still gives distinct names.
    if (filled < sizeof(bytes))
    {
        std::random_device device;
        for (UInt8& byte : bytes)
            byte = static_cast<UInt8>(device());
    }
    for (int word = 0; word < 4; ++word)
        guid.data[word] = UInt32(bytes[word * 4]) | UInt32(bytes[word * 4 + 1]) << 8 |
                          UInt32(bytes[word * 4 + 2]) << 16 | UInt32(bytes[word * 4 + 3]) << 24;
    // All zero counts as invalid, so that one draw is changed to a valid value.
    if (!guid.IsValid())
        guid.data[0] = 1;
    return guid;
}

EngineString GUIDToString(const VelmoGUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    EngineString text(32, '0');
    // The lowest four bits come first: the word 0x1234ABCD is written "dcba4321".
    for (int word = 0; word < 4; ++word)
        for (int digit = 0; digit < 8; ++digit)
            text[word * 8 + digit] = kDigits[(guid.data[word] >> (4 * digit)) & 15];
    return text;
}

EngineString GUIDToString()
{
    return GUIDToString(VelmoGUID::CreateRandom());
}
