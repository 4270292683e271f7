// The text editor's fields and the members the text fields call, over the
// real keyboard control: focus follows it, indices are clamped into the text,
// and a text field leaves its geometry in the editor of its control ID.
#include "Runtime/IMGUI/Bindings/Tests/FakeTouchScreenKeyboard.h"
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

namespace managedguitest
{
namespace
{
using VE::EventType;
using VE::Rect;
using VE::TextEditor;

class TextEditorTest : public ManagedGUITest
{
protected:
    static Ref<TextEditor> Editor(const char* text, int32_t controlID)
    {
        Ref<TextEditor> editor = managed::New<TextEditor>();
        editor->content->m_Text = Str(text);
        editor->controlID = controlID;
        return editor;
    }
};

TEST_F(TextEditorTest, ANewEditorHasAnEmptyContentTheEmptyStyleAndNoDropCursor)
{
    Ref<TextEditor> editor = managed::New<TextEditor>();
    ASSERT_TRUE(editor->content);
    EXPECT_EQ(Utf8(editor->content->m_Text), "");
    EXPECT_EQ(editor->style.Get(), VE::GUIStyle::get_none().Get());
    EXPECT_EQ(editor->dropIndex, -1);
    EXPECT_FALSE(editor->touchKeyboard);
}

// Gaining the keyboard control: a single-line field selects all, a multi-line one puts the caret at the start.
TEST_F(TextEditorTest, FocusFollowsTheKeyboardControl)
{
    const struct
    {
        bool multiline;
        int32_t keyboardControl;
        bool focusedBefore;
        bool focused;
        int32_t caret, anchor;
        float scrollX;
    } cases[] = {
        {false, 5, false, true, 0, 5, 3},
        {true, 5, false, true, 0, 0, 3},
        {false, 9, true, false, 2, 4, 0},   // lost: the scroll offset goes
        {false, 5, true, true, 2, 4, 3},    // kept: nothing moves
        {false, 9, false, false, 2, 4, 3},
    };
    for (const auto& c : cases)
    {
        Ref<TextEditor> editor = Editor("Velmo", 5);
        editor->multiline = c.multiline;
        editor->focused = c.focusedBefore;
        editor->caretIndex = 2;
        editor->anchorIndex = 4;
        editor->scrollOffset = VE::Vector2(3, 0);
        GetGUIState().keyboardControl = c.keyboardControl;
        editor->SyncFocusAndClamp();
        SCOPED_TRACE(std::to_string(c.multiline) + " " + std::to_string(c.keyboardControl) + " " +
                     std::to_string(c.focusedBefore));
        EXPECT_EQ(editor->focused, c.focused);
        EXPECT_EQ(editor->caretIndex, c.caret);
        EXPECT_EQ(editor->anchorIndex, c.anchor);
        EXPECT_EQ(editor->scrollOffset.x, c.scrollX);
    }
}

TEST_F(TextEditorTest, IndicesAreClampedIntoTheTextAndTheDropCursorLowered)
{
    Ref<TextEditor> editor = Editor("abc", 5);
    editor->caretIndex = 7;
    editor->anchorIndex = -2;
    editor->dropIndex = 9;
    editor->SyncFocusAndClamp();
    EXPECT_EQ(editor->caretIndex, 3);
    EXPECT_EQ(editor->anchorIndex, 0);
    EXPECT_EQ(editor->dropIndex, 3);
    editor->dropIndex = -1;
    editor->SyncFocusAndClamp();
    EXPECT_EQ(editor->dropIndex, -1);
}

TEST_F(TextEditorTest, ATextFieldLeavesItsGeometryInTheEditorOfItsControlID)
{
    FakeTouchScreenKeyboard keyboard;
    const Rect position(4, 6, 120, 24);
    // A tap makes the field's ID the hot control.
    Pass(EventType::mouseDown, VE::Vector2(10, 10), [&] { VE::GUI::TextArea(position, Str("two\nlines")); });
    const int32_t id = GetEternalGUIState().hotControl;
    ASSERT_NE(id, 0);
    // The tap gave it the keyboard control after its editor was synced; the next event focuses it.
    Pass(EventType::repaint, [&] { VE::GUI::TextArea(position, Str("two\nlines")); });
    Ref<TextEditor> editor = VE::GUIUtility::GetStateObject<TextEditor>(id);
    EXPECT_EQ(Utf8(editor->content->m_Text), "two\nlines");
    EXPECT_EQ(Utf8(editor->backupText), "two\nlines");
    EXPECT_TRUE(editor->position.Equals(position));
    EXPECT_TRUE(editor->multiline);
    EXPECT_EQ(editor->controlID, id);
    EXPECT_EQ(editor->style.Get(), m_Skin->get_textArea().Get());
    EXPECT_TRUE(editor->focused);
    EXPECT_TRUE(editor->touchKeyboard.Get());
}

} // namespace
} // namespace managedguitest
