// Native dialogs on the real engine over the device-utilities fake: one alert at a time with a callback, called
// once with the pressed button's title (the press delivered as the plug-in's message on the next frame), alerts
// without callbacks, the glue switched off while a callback waits, the browser and the review prompt.
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Services/GlueListeners.h"
#include "Game/Services/NativeDialogGlue.h"
#include "Game/Services/NativeDialogs.h"

#include "Platform/Plugins/DeviceUtilities.h"

#include <string>
#include <vector>

namespace native_dialogs_tests {

using Game::NativeDialogGlue;
using Game::NativeDialogs;
using managed::Ref;
using plugins::DeviceUtilities;
namespace GS = Game::GameStrings;

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// The array is sized from the list and filled in its order, so a title's place here is the index
// Press takes: with {"OK", "Cancel"}, Press(1) presses Cancel.
Ref<NativeDialogGlue::StringArray> Buttons(std::initializer_list<const char*> titles)
{
    Ref<NativeDialogGlue::StringArray> array = NativeDialogGlue::StringArray::Create(static_cast<int32_t>(titles.size()));
    int32_t i = 0;
    for (const char* title : titles)
        (*array)[i++] = Str(title);
    return array;
}

// A test sends alerts through dialogs, or straight through the glue's static call, then checks
// both ends: the fake's journal for what went out, and calls for what came back to a recorder. The
// waiting callback and the fake's journal are static state shared by all the tests here, so both
// SetUp and TearDown clear them.
class NativeDialogsTest : public Game::Tests::LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        DeviceUtilities::Reset();
        // A callback still waiting would make the glue drop the next test's alerts, so the slot is
        // emptied before anything is shown.
        NativeDialogGlue::pendingCallback = nullptr;
        glue = Make<NativeDialogGlue>("NativeDialogGlue");
        dialogs = NativeDialogs::get_Instance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use dialogs
        // without checking it again.
        ASSERT_TRUE(dialogs);
        Step();
    }
    void TearDown() override
    {
        // A recorder holds a pointer to this fixture, and the disabled-glue test ends with one
        // still waiting. Emptying the slot here keeps the callback from outliving the object it
        // writes to.
        NativeDialogGlue::pendingCallback = nullptr;
        LanguageTest::TearDown();
        DeviceUtilities::Reset();
    }

    // A callback that records each title it is called with under its name.
    Ref<NativeDialogGlue::ButtonCallback> Recorder(const std::string& name)
    {
        // The name is copied but the fixture is captured by pointer, so a recorder may run only
        // while its test lives. A null title is recorded as an empty one, for example "first:".
        return NativeDialogGlue::ButtonCallback::FromCallable(
            [this, name](Ref<managed::String> title) { calls.push_back(name + ":" + (title ? title->ToUtf8() : "")); });
    }

    // The player presses button index of the alert on top; the plug-in's message arrives with the next frame.
    void Press(int32_t index)
    {
        // A failed assertion here leaves Press but not the calling test: the frame is not stepped,
        // and the test goes on to its own checks.
        ASSERT_TRUE(DeviceUtilities::PressButton(index));
        Step();
    }

    // The titles of the alerts shown, in order.
    static std::vector<std::string> Shown()
    {
        // The journal is not cleared within a test, so the list holds all alerts since SetUp. The
        // first argument of a ShowAlert call is its title.
        std::vector<std::string> titles;
        for (const plugins::PluginCall& call : DeviceUtilities::Journal().Calls())
            if (call.name == "ShowAlert")
                titles.push_back(call.args[0]);
        return titles;
    }

    Ref<NativeDialogGlue> glue;
    Ref<NativeDialogs> dialogs;
    std::vector<std::string> calls;
};

TEST_F(NativeDialogsTest, OnlyTheFirstOfTwoAlertsWithCallbacksIsShownAndAfterItsPressANewOneIs)
{
    dialogs->ShowAlert(Str("First"), Str("one"), Buttons({"OK", "Cancel"}), Recorder("first"));
    dialogs->ShowAlert(Str("Second"), Str("two"), Buttons({"OK"}), Recorder("second"));
    // The second alert is dropped, not queued: it is still absent from the list after the first
    // one's press has freed the slot.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"First"}));
    EXPECT_TRUE(NativeDialogGlue::IsCallbackPending());
    Press(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:Cancel"}));
    EXPECT_FALSE(NativeDialogGlue::IsCallbackPending());

    dialogs->ShowAlert(Str("Third"), Str("three"), Buttons({"Yes"}), Recorder("third"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"First", "Third"}));
    Press(0);
    // Each callback once, with its own alert's button; the first is not called by the later press.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:Cancel", "third:Yes"}));
}

TEST_F(NativeDialogsTest, AnAlertWithoutACallbackThenOneWithAreBothShownAndItsButtonsGoOutAsJson)
{
    dialogs->ShowAlert(Str("Plain"), Str("no callback"), Buttons({"OK"}));
    // Without a callback nothing is left waiting, so this alert does not block the next one.
    EXPECT_FALSE(NativeDialogGlue::IsCallbackPending());
    dialogs->ShowAlert(Str("Asks"), Str("with callback"), Buttons({"Rate \"now\"", "Later"}), Recorder("asks"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Plain", "Asks"}));
    EXPECT_EQ(DeviceUtilities::Journal().Calls()[0].args, (std::vector<std::string>{"Plain", "no callback", "[\"OK\"]"}));
    // The quotes inside a title are escaped in the JSON that goes out, while the callback below
    // gets the title back in its plain form.
    EXPECT_EQ(DeviceUtilities::Journal().Calls()[1].args,
              (std::vector<std::string>{"Asks", "with callback", "[\"Rate \\\"now\\\"\",\"Later\"]"}));
    Press(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"asks:Rate \"now\""}));
}

TEST_F(NativeDialogsTest, AnAlertWithoutButtonsOrTextsStillGoesOutWithEmptyOnes)
{
    NativeDialogGlue::ShowAlert(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(DeviceUtilities::Journal().Calls().size(), 1u);
    // Null texts go out as empty strings and a null button array as "[]", so the plug-in call
    // still has its three arguments.
    EXPECT_EQ(DeviceUtilities::Journal().Calls()[0].args, (std::vector<std::string>{"", "", "[]"}));
    EXPECT_FALSE(NativeDialogGlue::IsCallbackPending());
}

TEST_F(NativeDialogsTest, APressWhileTheGlueIsDisabledCallsTheCallbackButLeavesItPendingSoLaterAlertsAreDropped)
{
    dialogs->ShowAlert(Str("First"), Str("one"), Buttons({"OK"}), Recorder("first"));
    glue->set_enabled(false);
    Press(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:OK"}));
    // The press did reach the recorder, but the slot is not emptied while the glue is disabled.
    EXPECT_TRUE(NativeDialogGlue::IsCallbackPending());

    glue->set_enabled(true);
    dialogs->ShowAlert(Str("Second"), Str("two"), Buttons({"OK"}), Recorder("second"));
    dialogs->ShowAlert(Str("Third"), Str("three"), Buttons({"OK"}));
    // The waiting callback holds back both kinds of alert: Second, which has a callback of its
    // own, and Third, which has none.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"First"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"first:OK"}));
}

TEST_F(NativeDialogsTest, TheBrowserOpensWithControlsAndTheReviewPromptTakesTheThreeLocalisedTexts)
{
    const Ref<managed::String> section = Game::GameManager::GeneralSection;
    ASSERT_TRUE(section);
    // The texts must be in place before AskForReview, which looks the three buttons up by these
    // keys and sends the texts found.
    SetTexts(section, {{std::string(GS::kDlgReviewRateKey), "Rate it"},
                       {std::string(GS::kDlgReviewLaterKey), "Later"},
                       {std::string(GS::kDlgReviewNeverKey), "Never"}});
    dialogs->OpenWebPage(Str("https://example.invalid/help"));
    dialogs->AskForReview(Str("Enjoying it?"), Str("Tell us"));
    const std::vector<plugins::PluginCall>& journal = DeviceUtilities::Journal().Calls();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].name, "ShowWebPage");
    EXPECT_EQ(journal[0].args, (std::vector<std::string>{"https://example.invalid/help", "true"}));
    EXPECT_EQ(journal[1].name, "ShowReviewPrompt");
    // The order is fixed: title, message, then the rate, later and never buttons.
    EXPECT_EQ(journal[1].args, (std::vector<std::string>{"Enjoying it?", "Tell us", "Rate it", "Later", "Never"}));
}

} // namespace native_dialogs_tests
