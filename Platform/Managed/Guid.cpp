/*
 * Makes random identifiers, formats them as text and hashes them, all from the same 16 bytes in
 * text order. The random bits come from a generator private to the calling thread, so no lock is
 * taken. The class declaration at the end ties the type to the managed class system.
 */
#include "Platform/Managed/Guid.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

#include <cstring>
#include <random>

namespace managed {

namespace {
// One generator per thread, seeded once from the system's entropy source: identifiers need to be unique, not
// unpredictable.
std::mt19937_64& Generator()
{
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return generator;
}
} // namespace

Guid Guid::NewGuid()
{
    Guid guid;
    std::mt19937_64& generator = Generator();
    const uint64_t high = generator(), low = generator();
    std::memcpy(guid.bytes.data(), &high, 8);
    std::memcpy(guid.bytes.data() + 8, &low, 8);
    // Only the high nibble of byte 6 is replaced, so 0xAB becomes 0x4B; in byte 8 only the top two
    // bits are, so 0xFF becomes 0xBF.
    guid.bytes[6] = static_cast<uint8_t>((guid.bytes[6] & 0x0F) | 0x40);
    guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

Ref<String> Guid::ToString() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // 32 digits, 4 hyphens and the terminator.
    char text[37];
    char* out = text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0x0F];
    }
    *out = '\0';
    return String::FromUtf8(text);
}

int32_t Guid::GetHashCode() const
{
    // Copied rather than cast, which avoids alignment and aliasing trouble. Equal identifiers hash
    // alike because every byte takes part.
    uint32_t words[4];
    std::memcpy(words, bytes.data(), sizeof words);
    return static_cast<int32_t>(words[0] ^ words[1] ^ words[2] ^ words[3]);
}

namespace detail {

Class* DeclareGuidClass()
{
    // A repeated call returns the class already in the slot instead of declaring the name a second
    // time.
    if (ClassSlot<Guid>::value)
        return ClassSlot<Guid>::value;
    return ClassBuilder<Guid>(GetCollectionsImage(), "System", "Guid").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
