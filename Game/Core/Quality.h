#pragma once
// The device-class test: high-end devices get the high-resolution assets, whose resource names carry a suffix.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string_view>

namespace Game {

class Quality final : public managed::Object
{
    VELMO_MEMBERS(Quality)
    VELMO_STATIC_FIELDS(0, assetSuffix)
    VELMO_METHODS(IsHighEndDevice, GetAssetSuffix)

public:
    // The high-resolution resource-name suffix (three characters).
    static constexpr std::u16string_view kAssetSuffix = u"@2x";
    static_assert(kAssetSuffix.size() == 3);

    // False for the older devices of the game's device table, true for every other generation code, unknown
    // devices (0, and the shell's codes for unlisted iPhones, iPads and iPods) included. Reads the shell's
    // device generation on every call.
    static bool IsHighEndDevice();
    // The same test on a given generation code.
    static bool IsHighEndGeneration(int32_t generation);
    // kAssetSuffix on a high-end device, else the empty string.
    static managed::Ref<managed::String> GetAssetSuffix();

    // The suffix as a managed string, made by the class's initialisation (DeclareGameCore).
    static inline managed::Ref<managed::String> assetSuffix;
};

} // namespace Game
