#pragma once
// What this build is, for the testers' screen: four kinds and three texts fixed at build time (BuildInfo), and the
// panel that lists them in the top left corner (BuildInfoPanel).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace managed {
class Image;
}

namespace Game {

// The device class the build is made for.
enum class BuildPlatform : int32_t { Desktop = 0, Handheld = 1, Tablet = 2 };
// Where the build goes: only a store build has a region, only a beta build a test wave.
enum class BuildChannel : int32_t { Store = 0, Press = 1, Internal = 2, Beta = 3 };
enum class BetaWave : int32_t { None = 0, First = 1, Second = 2 };
enum class StoreRegion : int32_t { Worldwide = 0, Americas = 1, Europe = 2, Asia = 3, Pacific = 4 };

// The value names, in value order (declared into the image and shown by the panel).
inline constexpr std::array<std::string_view, 3> kBuildPlatformNames{"Desktop", "Handheld", "Tablet"};
inline constexpr std::array<std::string_view, 4> kBuildChannelNames{"Store", "Press", "Internal", "Beta"};
inline constexpr std::array<std::string_view, 3> kBetaWaveNames{"None", "First", "Second"};
inline constexpr std::array<std::string_view, 5> kStoreRegionNames{"Worldwide", "Americas", "Europe", "Asia",
                                                                   "Pacific"};

// Class-wide only. The fields are the build's constants; only tests change them (and put them back).
class BuildInfo final : public managed::Object
{
    VELMO_MEMBERS(BuildInfo)
    VELMO_STATIC_FIELDS(managed::kFieldPublic, kindA, kindB, kindC, kindD, text1, text2, text3)
    VELMO_METHODS(GetKindA)

public:
    static constexpr BuildPlatform kKindA = BuildPlatform::Handheld;
    static constexpr BuildChannel kKindB = BuildChannel::Store;
    static constexpr BetaWave kKindC = BetaWave::None;
    static constexpr StoreRegion kKindD = StoreRegion::Pacific;

    static BuildPlatform GetKindA() { return kindA; }

    // The texts as managed strings, made by the class's initialisation (DeclareBuildInfo).
    static void MakeTexts();

    static inline BuildPlatform kindA = kKindA;
    static inline BuildChannel kindB = kKindB;
    static inline BetaWave kindC = kKindC;
    static inline StoreRegion kindD = kKindD;
    // The version, the source it was built from, the release stage (GameStrings::kBuild...).
    static inline managed::Ref<managed::String> text1;
    static inline managed::Ref<managed::String> text2;
    static inline managed::Ref<managed::String> text3;
};

// A value's name; a value outside the list shows as its number.
template <class E, size_t N>
std::string BuildKindName(E value, const std::array<std::string_view, N>& names)
{
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && static_cast<size_t>(index) < N ? std::string(names[static_cast<size_t>(index)])
                                                        : std::to_string(index);
}

class BuildInfoPanel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BuildInfoPanel, VelmoEngine::MonoBehaviour)

public:
    using Row = std::pair<std::string, std::string>;

    // A caption at (5, y, 200 x 22) and its value at (205, y, 200 x 22) per row, the first at y = 5, each next 22
    // lower.
    void OnGUI();

    // Caption and value per row: platform, channel, the three texts; then the region for a store build, the
    // test wave for a beta build.
    static std::vector<Row> Rows();

    static constexpr float kLeft = 5.0f;
    static constexpr float kValueLeft = 205.0f;
    static constexpr float kTop = 5.0f;
    static constexpr float kWidth = 200.0f;
    static constexpr float kRowHeight = 22.0f;
};

// BuildPlatform, BuildChannel, BetaWave, StoreRegion, BuildInfo (with its texts) and BuildInfoPanel.
void DeclareBuildInfo(managed::Image& image);

} // namespace Game
