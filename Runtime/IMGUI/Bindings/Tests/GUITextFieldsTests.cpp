// The managed GUI's text fields over the real GUI state with a fake on-screen
// keyboard: length limits, taps, a second field, the password mask and the
// keyboard finishing.
#include "Runtime/IMGUI/Bindings/Tests/FakeTouchScreenKeyboard.h"
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

namespace managedguitest
{
namespace
{
using VE::EventType;
using VE::GUI;
using VE::Rect;
using VE::Vector2;

// The fields are 10 apart vertically, spanning y 0 to 20 and 30 to 50, so each of the two points
// below falls inside one field only.
const Rect kFirst(0, 0, 100, 20);
const Rect kSecond(0, 30, 100, 20);
const Vector2 kInFirst(10, 10);
const Vector2 kInSecond(10, 40);

class GUITextFieldsTest : public ManagedGUITest
{
protected:
    // The two fields of a small form, in every event; returns their texts.
    std::pair<std::string, std::string> Form(EventType type, Vector2 mouse, int32_t maxLength = -1)
    {
        std::pair<std::string, std::string> texts;
        Pass(type, mouse, [&] {
            // Both fields are called in the same order in each event. Control IDs follow call
            // order, and a field finds its keyboard again on a later event by its ID.
            texts.first = Utf8(GUI::TextField(kFirst, Str(m_First.c_str()), maxLength));
            texts.second = Utf8(GUI::TextField(kSecond, Str(m_Second.c_str()), maxLength));
        });
        return texts;
    }

    FakeTouchScreenKeyboard m_Keyboard;
    // The form never stores what the fields return, so a returned text that differs from these,
    // other than by the length limit, came from the keyboard.
    std::string m_First = "first";
    std::string m_Second = "second";
};

TEST_F(GUITextFieldsTest, ATextLongerThanTheLimitComesBackCutWithoutATouch)
{
    // The pointer at (-1, -1) is outside both fields, so the limit of 3 alone shortens the texts,
    // on layout as well as on repaint.
    for (EventType type : {EventType::layout, EventType::repaint})
        EXPECT_EQ(Form(type, Vector2(-1, -1), 3), std::make_pair(std::string("fir"), std::string("sec")));
    EXPECT_TRUE(m_Keyboard.Opened().empty());
}

TEST_F(GUITextFieldsTest, ATapOutsideChangesNothingAndATapInsideOpensTheKeyboard)
{
    // Level with the first field but to the right of its 100 width, so neither field is hit.
    Form(EventType::mouseDown, Vector2(150, 10));
    // A press that misses must stay unused, or controls drawn later could not react to it.
    EXPECT_EQ(EventTypeNow(), EventType::mouseDown);
    EXPECT_EQ(GetEternalGUIState().hotControl, 0);
    EXPECT_EQ(GetGUIState().keyboardControl, 0);
    EXPECT_TRUE(m_Keyboard.Opened().empty());

    Form(EventType::mouseDown, kInFirst);
    EXPECT_EQ(EventTypeNow(), EventType::used);
    // The test does not know the ID in advance; it takes the hot control as the field and checks
    // the other two records against it.
    const int32_t field = GetEternalGUIState().hotControl;
    EXPECT_NE(field, 0);
    EXPECT_EQ(GetGUIState().keyboardControl, field);
    EXPECT_EQ(GUI::s_HotTextField, field);
    // Asserted first because Last() needs an opened keyboard.
    ASSERT_EQ(m_Keyboard.Opened().size(), 1u);
    EXPECT_EQ(m_Keyboard.Last().openedText, "first");
    EXPECT_FALSE(m_Keyboard.Last().multiline);
    EXPECT_FALSE(m_Keyboard.Last().secure);
}

TEST_F(GUITextFieldsTest, WhileOpenEachRepaintShowsTheKeyboardsTextAndDoneSetsChanged)
{
    Form(EventType::mouseDown, kInFirst);
    m_Keyboard.Last().text = "Velmo engine";
    // Starts as true so that the false expected below must have been written during the pass.
    bool changed = true;
    std::string shown;
    Pass(EventType::repaint, [&] {
        // Being the first control of its pass, this call gets the ID that the tapped field had in
        // Form, and so picks up the open keyboard. The limit of 5 cuts "Velmo engine" to "Velmo".
        shown = Utf8(GUI::TextField(kFirst, Str("first"), 5));
        changed = GUI::get_changed();
    });
    EXPECT_EQ(shown, "Velmo");
    EXPECT_FALSE(changed);

    // While typing goes on the text is returned without the changed flag; the flag is raised on
    // the pass that sees the keyboard done.
    m_Keyboard.Last().done = true;
    Pass(EventType::repaint, [&] {
        shown = Utf8(GUI::TextField(kFirst, Str("first"), 5));
        changed = GUI::get_changed();
    });
    EXPECT_EQ(shown, "Velmo");
    EXPECT_TRUE(changed);
    // The keyboard is gone: the field shows what the script passes again.
    m_Keyboard.Last().text = "later";
    EXPECT_EQ(Form(EventType::repaint, Vector2(-1, -1)).first, "first");
}

TEST_F(GUITextFieldsTest, TappingASecondFieldMakesTheFirstForgetItsKeyboard)
{
    Form(EventType::mouseDown, kInFirst);
    // Typed but never finished, so this text has to vanish when the second field takes over.
    m_Keyboard.Last().text = "typed into the first";
    Form(EventType::mouseDown, kInSecond);
    ASSERT_EQ(m_Keyboard.Opened().size(), 2u);
    EXPECT_EQ(m_Keyboard.Last().openedText, "second");
    m_Keyboard.Last().text = "typed into the second";
    // The first field is back to the text passed in, and the second shows its own keyboard's text,
    // so the two keyboards are not mixed up.
    EXPECT_EQ(Form(EventType::repaint, Vector2(-1, -1)),
              std::make_pair(std::string("first"), std::string("typed into the second")));
}

TEST_F(GUITextFieldsTest, APasswordFieldDrawsTheMaskButReturnsTheText)
{
    const struct
    {
        EventType type;
        bool changedBefore;
        // Equal to changedBefore in all four cases: drawing a mask that differs from the text must
        // neither raise the changed flag nor clear one that an earlier control raised.
        bool changedAfter;
    } cases[] = {
        {EventType::repaint, false, false},
        {EventType::repaint, true, true},
        {EventType::layout, false, false},
        {EventType::layout, true, true},
    };
    for (const auto& c : cases)
    {
        // The draw list outlives a single pass, so it is emptied for the count of one below.
        s_Draws.clear();
        std::string result;
        bool changed = false;
        Pass(c.type, [&] {
            GUI::set_changed(c.changedBefore);
            result = Utf8(GUI::PasswordField(kFirst, Str("secret"), u'*'));
            changed = GUI::get_changed();
        });
        EXPECT_EQ(result, "secret") << int(c.type);
        EXPECT_EQ(changed, c.changedAfter) << int(c.type) << c.changedBefore;
        if (c.type == EventType::repaint)
        {
            ASSERT_EQ(s_Draws.size(), 1u);
            // One mask character for each of the six letters of "secret".
            EXPECT_EQ(s_Draws[0].text, "******");
        }
    }
}

TEST_F(GUITextFieldsTest, APasswordFieldsKeyboardIsSecureAndItsDoneTextIsTheResult)
{
    std::string result;
    Pass(EventType::mouseDown, kInFirst, [&] { result = Utf8(GUI::PasswordField(kFirst, Str("old"), u'*')); });
    ASSERT_EQ(m_Keyboard.Opened().size(), 1u);
    EXPECT_TRUE(m_Keyboard.Last().secure);
    // The keyboard receives the real text, not the mask, otherwise editing would begin from
    // asterisks.
    EXPECT_EQ(m_Keyboard.Last().openedText, "old");
    m_Keyboard.Last().text = "new";
    m_Keyboard.Last().done = true;
    bool changed = false;
    Pass(EventType::repaint, [&] {
        result = Utf8(GUI::PasswordField(kFirst, Str("old"), u'*'));
        changed = GUI::get_changed();
    });
    // The script still passes "old", so "new" can only come from the finished keyboard. The field
    // is drawn with the mask of the new text in the same pass.
    EXPECT_EQ(result, "new");
    EXPECT_TRUE(changed);
    ASSERT_EQ(s_Draws.size(), 1u);
    EXPECT_EQ(s_Draws[0].text, "***");
}

// The four-argument forms swap: the text field is multi-line, the text area single-line.
TEST_F(GUITextFieldsTest, TheFourArgumentFormsOpenTheOtherKindOfKeyboard)
{
    const struct
    {
        const char* name;
        std::function<void()> field;
        bool multiline;
    } cases[] = {
        {"TextField", [] { GUI::TextField(kFirst, Str("a")); }, false},
        {"TextField with style", [] { GUI::TextField(kFirst, Str("a"), VE::GUIStyle::get_none()); }, false},
        {"TextField with limit and style", [] { GUI::TextField(kFirst, Str("a"), 4, VE::GUIStyle::get_none()); },
         true},
        {"TextArea", [] { GUI::TextArea(kFirst, Str("a")); }, true},
        {"TextArea with limit", [] { GUI::TextArea(kFirst, Str("a"), 4); }, true},
        {"TextArea with limit and style", [] { GUI::TextArea(kFirst, Str("a"), 4, VE::GUIStyle::get_none()); },
         false},
    };
    for (const auto& c : cases)
    {
        // A press leaves the field hot and no release follows, so the next case would otherwise
        // start with a control already held.
        GetEternalGUIState().hotControl = 0;
        Pass(EventType::mouseDown, kInFirst, c.field);
        ASSERT_FALSE(m_Keyboard.Opened().empty()) << c.name;
        EXPECT_EQ(m_Keyboard.Last().multiline, c.multiline) << c.name;
    }
}

} // namespace
} // namespace managedguitest
