// The build information: its constants and the panel's rows, drawn by the engine's own GUI pass with the labels
// recorded where they reach the engine.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/BuildInfo.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundEventPlayer.h"
#include "Game/Core/SoundManager.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUIControlCalls.h"
#include "ScriptApi/Math/Rect.h"

#include "Runtime/IMGUI/GUIManager.h"

#include <string>
#include <vector>

namespace build_info_tests {

namespace ve = VelmoEngine;
namespace ec = VelmoEngine::EngineCall;
namespace GS = Game::GameStrings;
using Game::BuildInfo;
using managed::Ref;

// One label as it reached the engine. The comparison is exact on the floats, which works because
// the expected positions are small whole numbers (5, 27, 49 and so on) that a float holds without
// rounding.
struct Label
{
    float x, y, width, height;
    std::string text;
    bool operator==(const Label&) const = default;
};

// The engine call takes a plain function pointer, which cannot carry a fixture with it, so the
// recorder and the fixture meet in this one list. Being a local static, it outlives each test;
// Repaint empties it before use.
std::vector<Label>& Labels()
{
    static std::vector<Label> labels;
    return labels;
}

// Stands in for the engine's label call. A content of another type, a null content or a null text
// is still recorded, with an empty string, so an unexpected label shows up as a mismatch instead
// of vanishing from the count.
void RecordLabel(const ve::Rect* position, managed::Object* content, intptr_t)
{
    auto* text = dynamic_cast<ve::GUIContent*>(content);
    Labels().push_back({position->x, position->y, position->width, position->height,
                        text != nullptr && text->m_Text ? text->m_Text->ToUtf8() : std::string()});
}

class BuildInfoTest : public Game::Tests::GameLevelTest
{
protected:
    // The player makes the dispatcher at start-up; the fixture's runtime has none, so the test makes one (before
    // the panel is added: an enabled behaviour joins the dispatcher there is) and removes it after.
    void SetUp() override
    {
        Game::Tests::GameLevelTest::SetUp();
        // A dispatcher that already exists is left alone, and the flag keeps TearDown from
        // removing one that this fixture did not make.
        if (GetGUIEventDispatcherPtr() == nullptr)
        {
            InitGUIEventDispatcher();
            m_MadeDispatcher = true;
        }
    }
    void TearDown() override
    {
        // The channel is a static that the row test overwrites. Putting it back keeps the tests
        // independent of their order, as the constants test expects the value 0.
        BuildInfo::kindB = BuildInfo::kKindB;
        // The base fixture is taken down while the dispatcher that the panel joined still exists;
        // the dispatcher goes after it.
        Game::Tests::GameLevelTest::TearDown();
        if (m_MadeDispatcher)
            CleanupGUIEventDispatcher();
    }

    // One repaint by the engine's dispatcher, every label it hands on.
    std::vector<Label> Repaint()
    {
        // Without this the labels of an earlier repaint would be counted again. The result is
        // returned as a copy, so a later clear does not touch what a test already holds.
        Labels().clear();
        ec::RegisterEngineCall(ec::GUI_INTERNAL_CALL_DoLabel, &RecordLabel);
        GetGUIEventDispatcher().Repaint();
        return Labels();
    }

    // The labels of rows of caption and value, the first at y = 5.
    static std::vector<Label> Expected(const std::vector<std::pair<std::string_view, std::string>>& rows)
    {
        // Each row gives two labels in drawing order, the caption at x = 5 and the value at x =
        // 205, where the 200 wide caption ends. With rows 22 high, the third row lies at y = 5 + 2
        // * 22 = 49.
        std::vector<Label> labels;
        float y = 5.0f;
        for (const auto& [caption, value] : rows)
        {
            labels.push_back({5.0f, y, 200.0f, 22.0f, std::string(caption)});
            labels.push_back({205.0f, y, 200.0f, 22.0f, value});
            y += 22.0f;
        }
        return labels;
    }

    bool m_MadeDispatcher = false;
};

TEST_F(BuildInfoTest, TheSpritesImageDeclaresTheseClassesAndTheSoundSwitch)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    // A fatal check, because the lookups below go through this pointer.
    ASSERT_NE(image, nullptr);
    // Comparing with ClassOf proves that the name leads to the very class the C++ type is bound
    // to, not just to some class of that name. The enums below are checked for presence alone.
    EXPECT_EQ(image->FindClass("Game", "BuildInfo"), managed::ClassOf<BuildInfo>());
    EXPECT_EQ(image->FindClass("Game", "BuildInfoPanel"), managed::ClassOf<Game::BuildInfoPanel>());
    EXPECT_EQ(image->FindClass("Game", "SoundEventPlayer"), managed::ClassOf<Game::SoundEventPlayer>());
    for (const char* kind : {"BuildPlatform", "BuildChannel", "BetaWave", "StoreRegion"})
        EXPECT_NE(image->FindClass("Game", kind), nullptr) << kind;
    const managed::Class* info = managed::ClassOf<BuildInfo>();
    for (const char* field : {"kindA", "kindB", "kindC", "kindD", "text1", "text2", "text3"})
        EXPECT_NE(info->FindStaticField(field), nullptr) << field;
    // The second argument is the parameter count, so a method of this name that takes arguments
    // would not satisfy the lookup.
    EXPECT_NE(info->FindMethod("GetKindA", 0), nullptr);
    const managed::Class* player = managed::ClassOf<Game::SoundEventPlayer>();
    for (const char* method : {"PlayFirst", "PlaySecond", "PlayThird"})
        EXPECT_NE(player->FindMethod(method, 0), nullptr) << method;

    const managed::Class* sounds = managed::ClassOf<Game::SoundManager>();
    EXPECT_NE(sounds->FindProperty("IsSoundOn"), nullptr);
    for (const char* event : {"SoundEnabled", "SoundDisabled"})
        EXPECT_NE(sounds->FindEvent(event), nullptr) << event;
    for (const char* field : {"audioSource", "isSoundOn", "isSoundOnLoaded"})
        EXPECT_NE(sounds->FindField(field), nullptr) << field;
}

TEST_F(BuildInfoTest, TheConstantsAreTheBuildsOwn)
{
    EXPECT_EQ(BuildInfo::GetKindA(), Game::BuildPlatform::Handheld);
    // The casts pin the underlying numbers, which a comparison between enumerators would not do if
    // both sides were renumbered together.
    EXPECT_EQ(static_cast<int32_t>(BuildInfo::kindA), 1);
    EXPECT_EQ(static_cast<int32_t>(BuildInfo::kindB), 0);
    EXPECT_EQ(static_cast<int32_t>(BuildInfo::kindC), 0);
    EXPECT_EQ(static_cast<int32_t>(BuildInfo::kindD), 4);
    // The texts are checked by their length in UTF-8 bytes, so a change that keeps the length
    // passes here.
    EXPECT_EQ(BuildInfo::text1->ToUtf8().size(), 12u);
    EXPECT_EQ(BuildInfo::text2->ToUtf8().size(), 25u);
    EXPECT_EQ(BuildInfo::text3->ToUtf8().size(), 3u);
    const managed::Class* kind = managed::ClassOf<Game::BuildPlatform>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->GetName(), "BuildPlatform");
}

TEST_F(BuildInfoTest, ThePanelsRowsFollowTheChannel)
{
    Make<Game::BuildInfoPanel>("BuildInfo");
    Step();
    const std::string text1 = BuildInfo::text1->ToUtf8();
    const std::string text2 = BuildInfo::text2->ToUtf8();
    const std::string text3 = BuildInfo::text3->ToUtf8();
    struct Case
    {
        Game::BuildChannel channel;
        const char* channelName;
        std::vector<std::pair<std::string_view, std::string>> extra;
    };
    // Store and Beta each add one row to the five common ones, giving 6 rows and 12 labels. Press
    // and Internal add none and give 10 labels.
    const Case cases[] = {
        {Game::BuildChannel::Store, "Store", {{GS::kBuildRegionCaption, "Pacific"}}},
        {Game::BuildChannel::Press, "Press", {}},
        {Game::BuildChannel::Internal, "Internal", {}},
        {Game::BuildChannel::Beta, "Beta", {{GS::kBuildWaveCaption, "None"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channelName);
        // The panel made above serves every case, so it has to read the channel when it draws and
        // not keep the value it started with.
        BuildInfo::kindB = c.channel;
        std::vector<std::pair<std::string_view, std::string>> rows{
            {GS::kBuildPlatformCaption, "Handheld"}, {GS::kBuildChannelCaption, c.channelName},
            {GS::kBuildVersionCaption, text1},       {GS::kBuildSourceCaption, text2},
            {GS::kBuildStageCaption, text3},
        };
        // The channel's own row comes last, below the five common rows; the comparison depends on
        // this order.
        rows.insert(rows.end(), c.extra.begin(), c.extra.end());
        // The pass lays out first, then draws: the rows once per pass that reaches the panel.
        const std::vector<Label> drawn = Repaint();
        const std::vector<Label> once = Expected(rows);
        // An empty recording would pass the next check, since 0 % 12 is 0, and the loop would then
        // compare nothing.
        ASSERT_FALSE(drawn.empty());
        ASSERT_EQ(drawn.size() % once.size(), 0u);
        // Compares each pass separately. With 12 labels a pass, 24 recorded labels are checked as
        // 0 to 11 and 12 to 23, so a pass that differs from the first is also caught.
        for (size_t at = 0; at < drawn.size(); at += once.size())
            EXPECT_EQ(std::vector<Label>(drawn.begin() + static_cast<std::ptrdiff_t>(at),
                                         drawn.begin() + static_cast<std::ptrdiff_t>(at + once.size())),
                      once);
    }
}

} // namespace build_info_tests
