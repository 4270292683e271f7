#pragma once
// SHA-1 as text (names of download-cache entries).
#include <cstddef>
#include "Runtime/Core/Containers/EngineString.h"

// The SHA-1 digest of length bytes as 40 lower-case hexadecimal digits, two per
// byte. bytes may be null when length is 0.
EngineString Sha1ToHex(const void* bytes, size_t length);
