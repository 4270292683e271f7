#pragma once
// Message digests of the platform's crypto library (CommonCrypto's one-shot
// calls), over libcrypto.
#include <cstddef>
#include <cstdint>

namespace apple
{
inline constexpr size_t kSHA1DigestLength = 20;

// The SHA-1 digest of length bytes at data into digest (kSHA1DigestLength
// bytes). data may be null when length is 0. False, and the digest zeroed,
// when the library fails.
bool SHA1(const void* data, size_t length, uint8_t* digest);
} // namespace apple
