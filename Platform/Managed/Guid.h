#pragma once

// The class library's globally unique identifier, the subset the API needs: new random identifiers (version 4,
// RFC 4122 variant) and their standard text, 32 lower-case hex digits in groups of 8-4-4-4-12.

#include "Platform/Managed/Class.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <array>
#include <cstdint>

namespace managed {

struct Guid
{
    VELMO_MEMBERS(Guid)
    VELMO_METHODS(NewGuid, ToString, Equals, GetHashCode, op_Equality, op_Inequality)
    // In the order the text shows them.
    std::array<uint8_t, 16> bytes{};

    // 122 random bits; the version nibble is 4 and the variant bits 10.
    static Guid NewGuid();

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
    Ref<String> ToString() const;
    bool Equals(const Guid& other) const { return bytes == other.bytes; }
    int32_t GetHashCode() const;
    static bool op_Equality(const Guid& a, const Guid& b) { return a.Equals(b); }
    static bool op_Inequality(const Guid& a, const Guid& b) { return !a.Equals(b); }
};

// "System.Guid" in the core library, declared on first use of its class.
namespace detail {
Class* DeclareGuidClass();
template <>
struct ClassSlot<Guid>
{
    static inline Class* value = DeclareGuidClass();
};
} // namespace detail

} // namespace managed
