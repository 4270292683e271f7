/*
 * Turns the build's static values into caption and value rows, draws them as two columns of
 * labels, and declares the enums and classes into a managed image. The rows are built afresh on
 * every OnGUI call, so a changed static shows at the next call. DeclareBuildInfo makes the managed
 * texts before it declares the BuildInfo members, and Rows makes them itself if it finds the first
 * one missing.
 */
#include "Game/Core/BuildInfo.h"

#include "Game/Core/GameCore.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

namespace {

std::string Text(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

// The index is the value: names[i] is declared as i, so a name list must follow its enum from 0
// without gaps. "Pacific" at index 4 of the region names becomes StoreRegion 4.
template <class E, size_t N>
void DeclareKind(managed::Image& image, const char* name, const std::array<std::string_view, N>& names)
{
    managed::ClassBuilder<E> builder(image, kGameCoreNamespace, name);
    for (size_t i = 0; i < N; ++i)
        builder.EnumValue(names[i], static_cast<E>(i));
}

} // namespace

void BuildInfo::MakeTexts()
{
    text1 = Str(GS::kBuildVersion);
    text2 = Str(GS::kBuildSource);
    text3 = Str(GS::kBuildStage);
}

std::vector<BuildInfoPanel::Row> BuildInfoPanel::Rows()
{
    // Testing text1 is enough here because MakeTexts sets all three together.
    if (!BuildInfo::text1)
        BuildInfo::MakeTexts();
    std::vector<Row> rows{
        {std::string(GS::kBuildPlatformCaption), BuildKindName(BuildInfo::kindA, kBuildPlatformNames)},
        {std::string(GS::kBuildChannelCaption), BuildKindName(BuildInfo::kindB, kBuildChannelNames)},
        {std::string(GS::kBuildVersionCaption), Text(BuildInfo::text1)},
        {std::string(GS::kBuildSourceCaption), Text(BuildInfo::text2)},
        {std::string(GS::kBuildStageCaption), Text(BuildInfo::text3)},
    };
    // With the default constants (Store, Pacific) the list has six rows, the last one the region;
    // a Press or Internal build stops at five.
    if (BuildInfo::kindB == BuildChannel::Store)
        rows.emplace_back(std::string(GS::kBuildRegionCaption), BuildKindName(BuildInfo::kindD, kStoreRegionNames));
    if (BuildInfo::kindB == BuildChannel::Beta)
        rows.emplace_back(std::string(GS::kBuildWaveCaption), BuildKindName(BuildInfo::kindC, kBetaWaveNames));
    return rows;
}

void BuildInfoPanel::OnGUI()
{
    float y = kTop;
    for (const Row& row : Rows())
    {
        VelmoEngine::GUI::Label(VelmoEngine::Rect(kLeft, y, kWidth, kRowHeight), Str(row.first));
        VelmoEngine::GUI::Label(VelmoEngine::Rect(kValueLeft, y, kWidth, kRowHeight), Str(row.second));
        y += kRowHeight;
    }
}

void DeclareBuildInfo(managed::Image& image)
{
    DeclareKind<BuildPlatform>(image, "BuildPlatform", kBuildPlatformNames);
    DeclareKind<BuildChannel>(image, "BuildChannel", kBuildChannelNames);
    DeclareKind<BetaWave>(image, "BetaWave", kBetaWaveNames);
    DeclareKind<StoreRegion>(image, "StoreRegion", kStoreRegionNames);
    // The class-wide initialisation: the texts.
    BuildInfo::MakeTexts();
    managed::ClassBuilder<BuildInfo>(image, kGameCoreNamespace, "BuildInfo", managed::kClassSealed).Members();
    managed::DeclareScriptClasses<BuildInfoPanel>(image);
}

} // namespace Game
