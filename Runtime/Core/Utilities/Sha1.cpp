/*
 * Hashes the bytes with the platform's SHA-1 into a local buffer and returns that as text.
 */
#include "Runtime/Core/Utilities/Sha1.h"

#include "Platform/Apple/Digest.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

EngineString Sha1ToHex(const void* bytes, size_t length)
{
    UInt8 digest[apple::kSHA1DigestLength];
    apple::SHA1(bytes, length, digest);
    return BytesToHexString(digest, sizeof(digest));
}
