/*
 * Computes SHA-1 through libcrypto's one-shot digest call, with a helper that checks the written
 * length and clears the result on failure.
 */
#include "Platform/Apple/Digest.h"

#include <cstring>
#include <openssl/evp.h>

namespace apple
{
namespace
{
bool Digest(const EVP_MD* type, const void* data, size_t length, uint8_t* digest, size_t digestLength)
{
    static const uint8_t kNothing = 0;
    unsigned int written = 0;
    // Null data is swapped for a valid address, for empty input.
    if (EVP_Digest(data != nullptr ? data : &kNothing, length, digest, &written, type, nullptr) == 1 &&
        written == digestLength)
        return true;
    std::memset(digest, 0, digestLength);
    return false;
}
} // namespace

bool SHA1(const void* data, size_t length, uint8_t* digest)
{
    return Digest(EVP_sha1(), data, length, digest, kSHA1DigestLength);
}
} // namespace apple
