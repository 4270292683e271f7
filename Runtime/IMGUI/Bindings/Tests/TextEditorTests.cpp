// The text editor's fields and the members the text fields call, over the
// real keyboard control: focus follows it, indices are clamped into the text,
// and a text field leaves its geometry in the editor of its control ID. Then
// its editing operations and key table over a fixed-pitch stand-in for the
// style's text geometry (ten pixels a character, rows ten tall, a row per
// line and optionally one every few characters), with the real clipboard.
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/Tests/FakeTouchScreenKeyboard.h"
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "Runtime/Scene/InputManager.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/GUI/GUIUtility.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// The style's geometry as a fixed-pitch grid. Rows end at line feeds and, with s_WrapColumns > 0, after that
// many characters.
class TextGeometry
{
public:
    static inline int s_WrapColumns = 0;

    static void Install()
    {
        s_WrapColumns = 0;
        EC::RegisterEngineCall(EC::GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition,
                               [](intptr_t, const Rect* r, managed::Object* content, int32_t index, VE::Vector2* out) {
                                   *out = PixelPosition(*r, TextOf(content), index);
                               });
        EC::RegisterEngineCall(EC::GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex,
                               [](intptr_t, const Rect* r, managed::Object* content, const VE::Vector2* p) {
                                   return StringIndex(*r, TextOf(content), *p);
                               });
        EC::RegisterEngineCall(EC::GUIStyle_Internal_CalcSize,
                               [](intptr_t, managed::Object* content, VE::Vector2* size) {
                                   const auto rows = Rows(TextOf(content));
                                   int widest = 0;
                                   for (const auto& row : rows)
                                       widest = std::max(widest, row.second - row.first);
                                   *size = VE::Vector2(10.0f * float(widest), 10.0f * float(rows.size()));
                               });
        EC::RegisterEngineCall(EC::GUIStyle_Internal_CalcHeight, [](intptr_t, managed::Object* content, float) {
            return 10.0f * float(Rows(TextOf(content)).size());
        });
        EC::RegisterEngineCall(EC::GUIStyle_Internal_GetLineHeight, [](intptr_t) { return 10.0f; });
    }

private:
    static std::u16string TextOf(managed::Object* content)
    {
        auto* c = static_cast<VE::GUIContent*>(content);
        return c != nullptr && c->m_Text ? c->m_Text->GetChars() : std::u16string();
    }
    // Each row's first index and its end (a line feed ends a row without being in it).
    static std::vector<std::pair<int, int>> Rows(const std::u16string& text)
    {
        std::vector<std::pair<int, int>> rows;
        int start = 0;
        for (int i = 0; i < int(text.size()); ++i)
        {
            if (text[size_t(i)] == u'\n')
            {
                rows.push_back({start, i});
                start = i + 1;
            }
            else if (s_WrapColumns > 0 && i - start == s_WrapColumns)
            {
                rows.push_back({start, i});
                start = i;
            }
        }
        rows.push_back({start, int(text.size())});
        return rows;
    }
    static VE::Vector2 PixelPosition(const Rect& r, const std::u16string& text, int index)
    {
        const auto rows = Rows(text);
        size_t row = 0;
        while (row + 1 < rows.size() && rows[row + 1].first <= index)
            ++row;
        return VE::Vector2(r.x + 10.0f * float(index - rows[row].first), r.y + 10.0f * float(row));
    }
    static int StringIndex(const Rect& r, const std::u16string& text, VE::Vector2 p)
    {
        const auto rows = Rows(text);
        const int row = std::clamp(int(std::floor((p.y - r.y) / 10.0f)), 0, int(rows.size()) - 1);
        const auto [start, end] = rows[size_t(row)];
        return start + std::clamp(int(std::lround((p.x - r.x) / 10.0f)), 0, end - start);
    }
};

class TextEditingTest : public TextEditorTest
{
protected:
    void SetUp() override
    {
        TextEditorTest::SetUp();
        TextGeometry::Install();
        VE::GUIUtility::set_systemCopyBuffer(Str(""));
    }
    void TearDown() override
    {
        VE::GUIUtility::set_systemCopyBuffer(Str(""));
        TextEditorTest::TearDown();
    }
    // An editor over a 200 x 100 field at the origin with its own style, and the two ends given.
    static Ref<TextEditor> At(const char* text, int32_t caret, int32_t anchor)
    {
        Ref<TextEditor> editor = Editor(text, 5);
        editor->style = VE::GUIStyle::Create();
        editor->position = Rect(0, 0, 200, 100);
        editor->caretIndex = caret;
        editor->anchorIndex = anchor;
        return editor;
    }
    static std::string Text(const Ref<TextEditor>& editor) { return Utf8(editor->content->m_Text); }
    static std::string Clipboard() { return Utf8(VE::GUIUtility::get_systemCopyBuffer()); }
};

using Op = TextEditor::TextEditOp;
// A double-click's word selection in tables of operations.
constexpr Op kSelectWord = static_cast<Op>(-1);

// Scripts reach the operations by name and the enumeration by its values' names; 8, 9, 24 and 25 have none.
TEST_F(TextEditingTest, TheOperationsAndTheirEnumerationAreDeclared)
{
    const managed::Class* editorClass = managed::ClassOf<TextEditor>();
    for (const char* name : {"HandleKey", "Execute", "InsertText", "DragSelectTo", "ExtendNextParagraph", "DrawText"})
        EXPECT_NE(editorClass->FindMethod(name), nullptr) << name;
    const managed::Class* opClass = managed::ClassOf<Op>();
    EXPECT_EQ(opClass->GetName(), "TextEditor+TextEditOp");
    int64_t value = 0;
    ASSERT_TRUE(opClass->FindEnumValue("Paste", &value));
    EXPECT_EQ(value, 43);
    for (const managed::EnumValue& named : opClass->GetEnumValues())
        EXPECT_TRUE(named.value >= 0 && named.value <= 45 && named.value != 8 && named.value != 9 &&
                    named.value != 24 && named.value != 25)
            << named.name;
    EXPECT_EQ(opClass->GetEnumValues().size(), 42u);
}

// Moves through Execute. The scroll offset starts at 33 with text narrower than the field, so a move that
// scrolls puts it back to 0.
TEST_F(TextEditingTest, CaretMovesCollapseTheSelectionAndScrollWhereTheyShould)
{
    const struct
    {
        const char* text;
        int32_t caret, anchor;
        Op op;
        int32_t caretAfter, anchorAfter;
        bool scrolled;
    } cases[] = {
        {"abc", 3, 3, Op::CaretRight, 3, 3, true},  // the overshoot is clamped
        {"abc", 1, 3, Op::CaretRight, 3, 3, true},
        {"abc", 3, 1, Op::CaretRight, 3, 3, true},
        {"abc", 0, 0, Op::CaretLeft, 0, 0, true},
        {"abc", 3, 1, Op::CaretLeft, 1, 1, true},  // the earlier end, no further
        {"abc", 1, 3, Op::CaretLeft, 1, 1, true},
        {"ab\ncd\nef", 4, 7, Op::CaretUp, 4, 4, true},    // from the later end (7) one row up
        {"ab\ncd\nef", 7, 1, Op::CaretDown, 4, 4, true},  // from the earlier end (1) one row down
        {"ab\ncd", 2, 2, Op::CaretToLineStart, 0, 0, true},
        {"ab\ncd", 5, 4, Op::CaretToLineStart, 3, 3, false},  // right after the line feed, no scroll
        {"ab\ncd", 1, 1, Op::CaretToLineEnd, 2, 2, false},
        {"ab\ncd", 3, 4, Op::CaretToLineEnd, 5, 5, true},
        {"ab\ncd", 4, 1, Op::CaretToTextStart, 0, 0, true},
        {"ab\ncd", 1, 4, Op::CaretToTextEnd, 5, 5, true},
        {"ab\ncd\nef", 4, 4, Op::CaretNextParagraph, 5, 5, true},
        {"ab\ncd\nef", 4, 4, Op::CaretPrevParagraph, 3, 3, true},
        {"ab\ncd\nef", 1, 1, Op::CaretPrevParagraph, 0, 0, true},
        {"abc", 1, 2, Op::ClearSelection, 1, 1, false},
        {"abc", 1, 1, Op::SelectAll, 0, 3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " op " + std::to_string(int(c.op)) + " from " + std::to_string(c.caret) +
                     "," + std::to_string(c.anchor));
        Ref<TextEditor> editor = At(c.text, c.caret, c.anchor);
        editor->scrollOffset = VE::Vector2(33, 0);
        EXPECT_FALSE(editor->Execute(c.op));
        EXPECT_EQ(editor->caretIndex, c.caretAfter);
        EXPECT_EQ(editor->anchorIndex, c.anchorAfter);
        EXPECT_EQ(editor->scrollOffset.x, c.scrolled ? 0.0f : 33.0f);
        EXPECT_EQ(Text(editor), c.text);
    }
}

// Rows are visual: with four characters a row, "abcdefghij" has rows at 0, 4 and 8.
TEST_F(TextEditingTest, RowMovesFollowTheWrappedRows)
{
    TextGeometry::s_WrapColumns = 4;
    const struct
    {
        int32_t caret, anchor;
        Op op;
        int32_t caretAfter, anchorAfter;
    } cases[] = {
        {6, 6, Op::CaretToRowStart, 4, 4},  {6, 6, Op::CaretToRowEnd, 8, 8},
        {9, 5, Op::CaretToRowStart, 4, 4},  {5, 6, Op::ExtendToRowEnd, 8, 6},
        {6, 2, Op::GrowToRowStart, 0, 6},   {2, 6, Op::GrowToRowStart, 0, 6},
        {2, 6, Op::GrowToRowEnd, 8, 2},     {6, 2, Op::GrowToRowEnd, 8, 2},
        {6, 6, Op::CaretUp, 2, 2},          {6, 6, Op::CaretDown, 10, 10},
        {6, 6, Op::ExtendUp, 2, 6},         {6, 6, Op::ExtendDown, 10, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("op " + std::to_string(int(c.op)) + " from " + std::to_string(c.caret) + "," +
                     std::to_string(c.anchor));
        Ref<TextEditor> editor = At("abcdefghij", c.caret, c.anchor);
        editor->Execute(c.op);
        EXPECT_EQ(editor->caretIndex, c.caretAfter);
        EXPECT_EQ(editor->anchorIndex, c.anchorAfter);
    }
}

// Row moves read the cached caret position in the field's frame, also after a move scrolled: a field away from the
// origin moves one row each time.
TEST_F(TextEditingTest, RowMovesInAFieldAwayFromTheOriginGoOneRowEachTime)
{
    Ref<TextEditor> editor = At("a\nb\nc\nd", 6, 6);
    editor->position = Rect(0, 100, 200, 100);
    editor->CaretUp();
    EXPECT_EQ(editor->caretIndex, 4);
    editor->CaretUp();
    EXPECT_EQ(editor->caretIndex, 2);
    editor->CaretDown();
    EXPECT_EQ(editor->caretIndex, 4);
}

// Ends a script left outside the text come into it first: a delete answers whether it removed something.
TEST_F(TextEditingTest, DeletesFromEndsOutsideTheTextStartAtTheNearestEnd)
{
    for (int32_t end : {-3, 9})
    {
        SCOPED_TRACE(end);
        Ref<TextEditor> forward = At("ab cd", end, end);
        EXPECT_EQ(forward->DeleteForward(), end < 0);  // -3 comes to 0, before 'a'
        Ref<TextEditor> backward = At("ab cd", end, end);
        EXPECT_EQ(backward->DeleteBackward(), end > 0);  // 9 comes to 5, after 'd'
        EXPECT_LE(backward->caretIndex, 5);
    }
}

// A word is letters, digits and apostrophes; a hyphen is punctuation, a run of its own.
TEST_F(TextEditingTest, WordSelectionAndWordMoves)
{
    const struct
    {
        const char* text;
        int32_t caret;
        Op op;
        int32_t caretAfter, anchorAfter;
    } cases[] = {
        {"foo-bar", 5, kSelectWord, 7, 4},
        {"foo-bar", 3, kSelectWord, 4, 3},
        {"don't go", 2, kSelectWord, 5, 0},
        {"don't", 5, kSelectWord, 5, 0},  // past the end: the last word
        {"a\tb", 1, Op::CaretNextWordStart, 2, 2},     // a tab: one character
        {"a\nb", 1, Op::CaretNextWordStart, 2, 2},     // a line feed: one character
        {"a   b", 1, Op::CaretNextWordStart, 4, 4},     // a space: all the white space after
        {"a\r\nb", 1, Op::CaretNextWordStart, 1, 1},  // a carriage return: no move
        {"foo  bar", 0, Op::CaretNextWordStart, 5, 5},
        {"foo-bar", 0, Op::CaretNextWordStart, 3, 3},
        {"foo  bar", 8, Op::CaretPrevWordEnd, 5, 5},
        {"foo  bar", 5, Op::CaretPrevWordEnd, 0, 0},
        {"don't go", 0, Op::CaretWordForward, 5, 5},
        {"foo-bar", 7, Op::CaretWordBack, 4, 4},
        {"foo-bar", 4, Op::CaretWordBack, 0, 0},
        {"foo bar", 5, Op::ExtendNextWordStart, 7, 5},
        {"foo bar", 5, Op::ExtendPrevWordEnd, 4, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " op " + std::to_string(int(c.op)) + " from " + std::to_string(c.caret));
        Ref<TextEditor> editor = At(c.text, c.caret, c.caret);
        if (c.op == kSelectWord)
            editor->SelectWordAtCaret();
        else
            editor->Execute(c.op);
        EXPECT_EQ(editor->caretIndex, c.caretAfter);
        EXPECT_EQ(editor->anchorIndex, c.anchorAfter);
    }
}

// After a word selection the first extension starts from the word's other end; word extensions stop at the
// anchor.
TEST_F(TextEditingTest, ExtensionsAfterAWordSelectionAndAtTheAnchor)
{
    Ref<TextEditor> editor = At("one two three", 5, 5);
    editor->SelectWordAtCaret();  // "two": caret 7, anchor 4
    editor->ExtendLeft();
    EXPECT_EQ(editor->caretIndex, 3);
    EXPECT_EQ(editor->anchorIndex, 7);

    editor = At("one two three", 9, 6);
    editor->ExtendWordBack();  // would reach 8, then 4: stops at the anchor
    editor->ExtendWordBack();
    EXPECT_EQ(editor->caretIndex, 6);
    EXPECT_EQ(editor->anchorIndex, 6);

    editor = At("one two three", 1, 6);
    editor->ExtendWordForward();  // the end of "one" is 3, before the anchor
    EXPECT_EQ(editor->caretIndex, 3);
    editor->ExtendWordForward();  // 7 would cross it
    EXPECT_EQ(editor->caretIndex, 6);
}

TEST_F(TextEditingTest, DeletesAnswerWhetherTheTextChanged)
{
    const struct
    {
        const char* text;
        int32_t caret, anchor;
        Op op;
        bool changed;
        const char* textAfter;
        int32_t caretAfter;
    } cases[] = {
        {"abc", 3, 3, Op::DeleteForward, false, "abc", 3},
        {"abc", 1, 1, Op::DeleteForward, true, "ac", 1},
        {"abc", 0, 0, Op::DeleteBackward, false, "abc", 0},
        {"abc", 3, 3, Op::DeleteBackward, true, "ab", 2},
        {"abc", 3, 1, Op::DeleteBackward, true, "a", 1},  // a selection goes whole
        {"foo bar", 7, 7, Op::DeleteNextWord, false, "foo bar", 7},
        {"foo bar", 0, 0, Op::DeleteNextWord, true, "bar", 0},
        {"foo bar", 0, 0, Op::DeletePrevWord, false, "foo bar", 0},
        {"foo bar", 7, 7, Op::DeletePrevWord, true, "foo ", 4},
        {"ab\ncd", 3, 3, Op::DeleteToLineStart, false, "ab\ncd", 3},
        {"ab\ncd", 0, 0, Op::DeleteToLineStart, false, "ab\ncd", 0},
        {"ab\ncd", 5, 5, Op::DeleteToLineStart, true, "ab\n", 3},
        {"ab\ncd", 2, 2, Op::DeleteToLineStart, true, "\ncd", 0},
        {"ab\ncd", 1, 4, Op::DeleteToLineStart, true, "ad", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " op " + std::to_string(int(c.op)) + " from " + std::to_string(c.caret));
        Ref<TextEditor> editor = At(c.text, c.caret, c.anchor);
        EXPECT_EQ(editor->Execute(c.op), c.changed);
        EXPECT_EQ(Text(editor), c.textAfter);
        EXPECT_EQ(editor->caretIndex, c.caretAfter);
        EXPECT_EQ(editor->anchorIndex, c.caretAfter);
    }
}

TEST_F(TextEditingTest, APasswordFieldCopiesAndCutsNothing)
{
    VE::GUIUtility::set_systemCopyBuffer(Str("kept"));
    Ref<TextEditor> editor = At("secret", 1, 4);
    editor->isPassword = true;
    EXPECT_FALSE(editor->Execute(Op::Copy));
    EXPECT_FALSE(editor->Execute(Op::Cut));
    EXPECT_EQ(Clipboard(), "kept");
    EXPECT_EQ(Text(editor), "secret");
    EXPECT_EQ(editor->caretIndex, 1);
    EXPECT_EQ(editor->anchorIndex, 4);

    editor->isPassword = false;
    EXPECT_TRUE(editor->Execute(Op::Cut));
    EXPECT_EQ(Clipboard(), "ecr");
    EXPECT_EQ(Text(editor), "set");
    EXPECT_EQ(editor->caretIndex, 1);
    // Without a selection nothing is copied.
    editor->Copy();
    EXPECT_EQ(Clipboard(), "ecr");
}

TEST_F(TextEditingTest, PasteReplacesTheSelectionAndAnEmptyClipboardChangesNothing)
{
    Ref<TextEditor> editor = At("abcd", 3, 1);
    EXPECT_FALSE(editor->ClipboardHasText());
    EXPECT_FALSE(editor->Execute(Op::Paste));
    EXPECT_EQ(Text(editor), "abcd");
    EXPECT_EQ(editor->caretIndex, 3);
    EXPECT_EQ(editor->anchorIndex, 1);
    EXPECT_FALSE(editor->scrollUpdatePending);

    VE::GUIUtility::set_systemCopyBuffer(Str("XYZ"));
    EXPECT_TRUE(editor->ClipboardHasText());
    EXPECT_TRUE(editor->Execute(Op::Paste));
    EXPECT_EQ(Text(editor), "aXYZd");
    EXPECT_EQ(editor->caretIndex, 4);
    EXPECT_EQ(editor->anchorIndex, 4);
    EXPECT_TRUE(editor->scrollUpdatePending);
}

// Values without an operation only log.
TEST_F(TextEditingTest, ExecuteOfAValueWithoutAnOperationLogsAndDoesNothing)
{
    for (int32_t value : {8, 9, 24, 25, 46, -1})
    {
        SCOPED_TRACE(value);
        Ref<TextEditor> editor = At("abc", 1, 2);
        editor->scrollOffset = VE::Vector2(33, 0);
        LogCapture log;
        EXPECT_FALSE(editor->Execute(static_cast<Op>(value)));
        EXPECT_TRUE(log.Contains("TextEditor.Execute: no operation for " + std::to_string(value)));
        EXPECT_EQ(Text(editor), "abc");
        EXPECT_EQ(editor->caretIndex, 1);
        EXPECT_EQ(editor->anchorIndex, 2);
        EXPECT_EQ(editor->scrollOffset.x, 33.0f);
    }
}

// A 100-wide field with padding 4 left, 6 right (90 inside) over "abcdefghijklmnopqrst" (200 wide).
TEST_F(TextEditingTest, TheScrollOffsetKeepsTheCaretInsideThePaddedArea)
{
    Ref<TextEditor> editor = At("abcdefghijklmnopqrst", 20, 20);
    editor->position = Rect(0, 0, 100, 20);
    Ref<VE::RectOffset> padding = editor->style->get_padding();
    padding->set_left(4);
    padding->set_right(6);
    editor->ScrollToCaret();
    EXPECT_EQ(editor->scrollOffset.x, 110.0f);  // the caret at 200 sits at the padded area's right edge
    editor->CaretLeft();
    EXPECT_EQ(editor->scrollOffset.x, 110.0f);  // still visible
    editor->CaretToTextStart();
    EXPECT_EQ(editor->scrollOffset.x, -4.0f);  // not held at 0
    // Text narrower than the field never scrolls sideways.
    editor = At("abc", 3, 3);
    editor->position = Rect(0, 0, 100, 20);
    editor->scrollOffset = VE::Vector2(50, 0);
    editor->ScrollToCaret();
    EXPECT_EQ(editor->scrollOffset.x, 0.0f);
}

// Five rows of ten in a 20-tall field: the offset follows the caret's row and stops at the top.
TEST_F(TextEditingTest, TheVerticalScrollOffsetFollowsTheCaretsRow)
{
    Ref<TextEditor> editor = At("a\nb\nc\nd\ne", 8, 8);
    editor->position = Rect(0, 0, 100, 20);
    editor->ScrollToCaret();
    EXPECT_EQ(editor->scrollOffset.y, 30.0f);  // row 4 at 40 ends the 20 visible
    editor->CaretToTextStart();
    EXPECT_EQ(editor->scrollOffset.y, 0.0f);
}

// Points are in field coordinates; the scroll offset is added before the style is asked.
TEST_F(TextEditingTest, APlacedCaretAddsTheScrollOffsetAndShiftKeepsTheCaret)
{
    Ref<TextEditor> editor = At("abcdefghij", 0, 0);
    editor->scrollOffset = VE::Vector2(30, 0);
    editor->PlaceCaretAt(VE::Vector2(20, 5));
    EXPECT_EQ(editor->caretIndex, 5);
    EXPECT_EQ(editor->anchorIndex, 5);
    m_Event->set_shift(true);
    editor->scrollOffset = VE::Vector2(30, 0);
    editor->PlaceCaretAt(VE::Vector2(40, 5));
    EXPECT_EQ(editor->caretIndex, 5);
    EXPECT_EQ(editor->anchorIndex, 7);
    editor->scrollOffset = VE::Vector2(30, 0);
    EXPECT_TRUE(editor->IsInsideSelection(VE::Vector2(30, 5)));   // 6
    EXPECT_FALSE(editor->IsInsideSelection(VE::Vector2(20, 5)));  // 5: an end is not inside
}

TEST_F(TextEditingTest, ASnappingDragSelectsWholeLinesOrWords)
{
    const struct
    {
        const char* text;
        VE::TextEditor::SnapMode mode;
        int32_t origin;
        VE::Vector2 to;
        int32_t caret, anchor;
    } cases[] = {
        // "one\ntwo\nthree": rows at y 0, 10, 20.
        {"one\ntwo\nthree", VE::TextEditor::SnapMode::SnapToLines, 0, VE::Vector2(10, 15), 8, 0},
        {"one\ntwo\nthree", VE::TextEditor::SnapMode::SnapToLines, 1, VE::Vector2(10, 15), 8, 0},
        {"one\ntwo\nthree", VE::TextEditor::SnapMode::SnapToLines, 5, VE::Vector2(10, 25), 13, 4},
        {"one\ntwo\nthree", VE::TextEditor::SnapMode::SnapToLines, 5, VE::Vector2(10, 5), 0, 3},
        {"one\ntwo\nthree", VE::TextEditor::SnapMode::SnapToLines, 10, VE::Vector2(10, 15), 4, 7},
        {"", VE::TextEditor::SnapMode::SnapToLines, 0, VE::Vector2(10, 5), 0, 0},
        {"foo bar baz", VE::TextEditor::SnapMode::SnapToWords, 5, VE::Vector2(90, 5), 11, 4},
        {"foo bar baz", VE::TextEditor::SnapMode::SnapToWords, 5, VE::Vector2(10, 5), 0, 7},
        {"foo bar baz", VE::TextEditor::SnapMode::SnapToWords, 5, VE::Vector2(500, 5), 11, 4},
        {"", VE::TextEditor::SnapMode::SnapToWords, 0, VE::Vector2(10, 5), 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.origin) + " to " + std::to_string(c.to.x) +
                     "," + std::to_string(c.to.y));
        Ref<TextEditor> editor = At(c.text, c.origin, c.origin);
        editor->SetSnapMode(c.mode);
        editor->SetSnapDrag(true);
        editor->DragSelectTo(c.to);
        EXPECT_EQ(editor->caretIndex, c.caret);
        EXPECT_EQ(editor->anchorIndex, c.anchor);
    }
    // Without snapping only the caret follows.
    Ref<TextEditor> editor = At("foo bar baz", 5, 5);
    editor->DragSelectTo(VE::Vector2(90, 5));
    EXPECT_EQ(editor->caretIndex, 9);
    EXPECT_EQ(editor->anchorIndex, 5);
}

TEST_F(TextEditingTest, LineSelectionAndMovingTheSelectionToTheDropCursor)
{
    Ref<TextEditor> editor = At("one\ntwo\nthree", 5, 5);
    editor->SelectLineAtCaret();
    EXPECT_EQ(editor->caretIndex, 8);
    EXPECT_EQ(editor->anchorIndex, 4);

    editor = At("abcdef", 1, 3);  // "bc"
    editor->dropIndex = 5;
    editor->MoveSelectionToDrop();
    EXPECT_EQ(Text(editor), "adebcf");
    EXPECT_EQ(editor->dropIndex, -1);
    editor = At("abcdef", 4, 6);  // "ef" before its own place
    editor->PlaceDropCaretAt(VE::Vector2(10, 5));
    EXPECT_EQ(editor->dropIndex, 1);
    editor->MoveSelectionToDrop();
    EXPECT_EQ(Text(editor), "aefbcd");
    EXPECT_EQ(editor->caretIndex, 1);
}

TEST_F(TextEditingTest, InsertingReplacesTheSelectionAndBackupsRestore)
{
    Ref<TextEditor> editor = At("abc", 1, 2);
    editor->StoreBackup();
    editor->InsertText(Str("XY"));
    editor->InsertChar(u'!');
    EXPECT_EQ(Text(editor), "aXY!c");
    EXPECT_EQ(editor->caretIndex, 4);
    EXPECT_EQ(Utf8(editor->GetSelectedText()), "");
    editor->InsertText(nullptr);
    EXPECT_EQ(Text(editor), "aXY!c");
    editor->RestoreBackup();
    EXPECT_EQ(Text(editor), "abc");
    EXPECT_EQ(editor->caretIndex, 1);
    EXPECT_EQ(editor->anchorIndex, 2);
    // Ends past the text are clamped before the selection is read.
    editor->caretIndex = 9;
    EXPECT_EQ(Utf8(editor->GetSelectedText()), "c");
    EXPECT_EQ(editor->caretIndex, 3);
}

// Ends a script left outside the text read nothing outside it, whatever the operation (the sanitizer build
// watches the reads).
TEST_F(TextEditingTest, EveryOperationCopesWithEndsOutsideTheText)
{
    for (const auto& [caret, anchor] : {std::pair(9, 9), std::pair(-3, -3), std::pair(9, -3), std::pair(-3, 9)})
        for (int32_t value = 0; value <= 45; ++value)
        {
            SCOPED_TRACE(std::to_string(value) + " from " + std::to_string(caret) + "," + std::to_string(anchor));
            Ref<TextEditor> editor = At("ab cd", caret, anchor);
            LogCapture log;
            editor->Execute(static_cast<Op>(value));
            editor->SelectWordAtCaret();
            editor->SelectLineAtCaret();
            editor->DragSelectTo(VE::Vector2(20, 5));
            EXPECT_LE(Text(editor).size(), 5u);
        }
}

// A cleared content or style leaves the operations answering, not failing.
TEST_F(TextEditingTest, AnEditorWithoutContentOrStyleStillAnswers)
{
    Ref<TextEditor> editor = At("abc", 1, 1);
    editor->content = nullptr;
    editor->style = nullptr;
    editor->SyncFocusAndClamp();
    EXPECT_EQ(editor->caretIndex, 0);
    EXPECT_FALSE(editor->Execute(Op::DeleteBackward));
    editor->CaretDown();
    editor->InsertText(Str("x"));
    EXPECT_EQ(Text(editor), "x");
    EXPECT_EQ(editor->caretIndex, 1);
}

// The editor draws through the style with the composition spliced in at the caret, and puts the style back.
TEST_F(TextEditingTest, DrawTextSplicesTheCompositionAndRestoresTheStyle)
{
    static std::vector<std::pair<std::string, std::pair<int, int>>> drawn;
    drawn.clear();
    EC::RegisterEngineCall(EC::GUIStyle_Internal_DrawWithTextSelection,
                           [](managed::Object* content, const VE::Internal_DrawWithTextSelectionArguments* a) {
                               drawn.push_back({Utf8(static_cast<VE::GUIContent*>(content)->m_Text),
                                                {a->firstPos, a->lastPos}});
                           });
    GetInputManager().SetCompositionString("ko");
    Ref<TextEditor> editor = At("abcd", 1, 3);
    editor->position = Rect(5, 7, 200, 100);
    editor->scrollOffset = VE::Vector2(2, 0);
    Pass(EventType::repaint, [&] { editor->DrawText(Str("abcd")); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, "akod");
    EXPECT_EQ(drawn[0].second, std::make_pair(1, 3));
    const Vector2f cursor = GetInputManager().GetCompositionCursorPos();
    GetInputManager().SetCompositionString("");
    EXPECT_EQ(cursor.x, 30.0f + 5.0f - 2.0f);  // after "ako"
    EXPECT_EQ(cursor.y, 0.0f + 7.0f + 10.0f);
    EXPECT_EQ(Text(editor), "abcd");
    EXPECT_EQ(editor->style->get_contentOffset().x, 0.0f);

    Pass(EventType::repaint, [&] { editor->DrawText(Str("abcd")); });
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].first, "abcd");
    EXPECT_EQ(drawn[1].second, std::make_pair(1, 3));
}

class TextEditorKeysTest : public TextEditingTest
{
protected:
    void SetUp() override
    {
        TextEditingTest::SetUp();
        s_Platform = 8;
        // The application's rows are the player's; this library only stands in for the platform value.
        m_PlatformWasBound = managed::IsInternalCallRegistered(EC::Application_get_platform.GetName());
        EC::RegisterEngineCall(EC::Application_get_platform, [] { return s_Platform; });
        VE::ReleaseTextEditorStatics();
    }
    void TearDown() override
    {
        VE::ReleaseTextEditorStatics();
        if (!m_PlatformWasBound)
            managed::UnregisterInternalCall(EC::Application_get_platform.GetName());
        TextEditingTest::TearDown();
    }
    static Ref<VE::Event> Key(const char* description) { return VE::Event::KeyboardEvent(Str(description)); }

    static inline int32_t s_Platform = 8;
    bool m_PlatformWasBound = false;
};

// This system's platform value (8) takes the second group; 0, 1, 3 and 4 the first.
TEST_F(TextEditorKeysTest, TheBindingsFollowThePlatformGroup)
{
    const struct
    {
        int32_t platform;
        const char* key;
        bool bound;
        int32_t caret, anchor;  // from caret 5, anchor 5 in "ab cd ef\ngh"
    } cases[] = {
        {8, "left", true, 4, 4},           {8, "#right", true, 6, 5},
        {8, "home", true, 0, 0},           {8, "#end", true, 8, 5},
        {8, "^a", true, 0, 11},            {8, "^left", true, 3, 3},
        {8, "%backspace", true, 0, 0},     {8, "^h", false, 5, 5},
        {0, "^a", true, 0, 0},             {0, "%a", true, 0, 11},
        {0, "home", false, 5, 5},          {0, "^e", true, 8, 8},
        {3, "&left", true, 3, 3},          {4, "#%up", true, 0, 5},
        {1, "^h", true, 4, 4},             {2, "^h", false, 5, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.platform) + " " + c.key);
        VE::ReleaseTextEditorStatics();
        s_Platform = c.platform;
        Ref<TextEditor> editor = At("ab cd ef\ngh", 5, 5);
        EXPECT_EQ(editor->HandleKey(Key(c.key)), c.bound);
        EXPECT_EQ(editor->caretIndex, c.caret);
        EXPECT_EQ(editor->anchorIndex, c.anchor);
    }
}

TEST_F(TextEditorKeysTest, ClipboardKeysOfTheSecondGroup)
{
    Ref<TextEditor> editor = At("abcd", 1, 3);
    EXPECT_TRUE(editor->HandleKey(Key("^insert")));
    EXPECT_EQ(Clipboard(), "bc");
    EXPECT_TRUE(editor->HandleKey(Key("#delete")));
    EXPECT_EQ(Text(editor), "ad");
    EXPECT_TRUE(editor->HandleKey(Key("#insert")));
    EXPECT_EQ(Text(editor), "abcd");
    EXPECT_TRUE(editor->HandleKey(Key("^backspace")));
    EXPECT_EQ(Text(editor), "d");
}

// Caps Lock is left out of the lookup and is still set on the event afterwards.
TEST_F(TextEditorKeysTest, CapsLockDoesNotChangeABinding)
{
    for (const char* key : {"left", "#left", "^a"})
    {
        SCOPED_TRACE(key);
        Ref<VE::Event> plain = Key(key);
        Ref<VE::Event> locked = Key(key);
        locked->set_capsLock(true);
        const VE::EventModifiers modifiers = locked->get_modifiers();
        Ref<TextEditor> one = At("abcd", 2, 2);
        Ref<TextEditor> other = At("abcd", 2, 2);
        EXPECT_TRUE(one->HandleKey(plain));
        EXPECT_TRUE(other->HandleKey(locked));
        EXPECT_EQ(other->caretIndex, one->caretIndex);
        EXPECT_EQ(other->anchorIndex, one->anchorIndex);
        EXPECT_EQ(locked->get_modifiers(), modifiers);
    }
    Ref<VE::Event> unbound = Key("x");
    unbound->set_capsLock(true);
    Ref<TextEditor> editor = At("abcd", 2, 2);
    EXPECT_FALSE(editor->HandleKey(unbound));
    EXPECT_TRUE(unbound->get_capsLock());
    EXPECT_EQ(editor->caretIndex, 2);
    EXPECT_FALSE(editor->HandleKey(nullptr));
}

// A disabled GUI takes no keys, and a table first built there still tells its keys apart afterwards.
TEST_F(TextEditorKeysTest, ATableFirstBuiltInADisabledGUIKeepsItsKeysApart)
{
    Ref<TextEditor> editor = At("abcd", 2, 2);
    GetGUIState().enabled = 0;
    EXPECT_FALSE(editor->HandleKey(Key("left")));
    EXPECT_EQ(GetGUIState().enabled, 0);
    GetGUIState().enabled = 1;
    EXPECT_TRUE(editor->HandleKey(Key("left")));
    EXPECT_EQ(editor->caretIndex, 1);
    EXPECT_TRUE(editor->HandleKey(Key("right")));
    EXPECT_EQ(editor->caretIndex, 2);
}

// The table is built once, on the first key: a later platform value changes nothing until it is released.
TEST_F(TextEditorKeysTest, TheTableIsBuiltOnceOnTheFirstKey)
{
    Ref<TextEditor> editor = At("abcd", 2, 2);
    EXPECT_TRUE(editor->HandleKey(Key("home")));
    s_Platform = 0;
    EXPECT_TRUE(editor->HandleKey(Key("end")));
    EXPECT_EQ(editor->caretIndex, 4);
}

} // namespace
} // namespace managedguitest
