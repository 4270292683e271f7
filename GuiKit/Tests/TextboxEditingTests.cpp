// The text box's text, selection and editing interface, and its word boundaries.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfTextbox.h"
#include "GuiKit/Render/dfClipboardHelper.h"
#include "GuiKit/Tests/TextTestSupport.h"

#include <functional>
#include <string>

namespace textboxeditingtests {

using namespace GuiKit;
using namespace GuiKit::TextTests;

using managed::Ref;

// Each test gets one fresh text box under the kit's root, while tests that would carry state from
// row to row add a box for each row instead. The tests put the caret, scroll position and
// selection in place by writing the box's fields, call one operation, then mostly read the result
// back through the getters.
class TextboxEditing : public TextControlsTest
{
protected:
    void SetUp() override
    {
        TextControlsTest::SetUp();
        box = AddControl<dfTextbox>();
    }
    Ref<dfTextbox> box;
};

// The stored text is cut to the length limit and a tab becomes a space. TextChanged follows the
// stored text, not the written one.
TEST_F(TextboxEditing, TextSetterCutsReplacesAndResetsTheCaret)
{
    struct Case
    {
        int32_t maxLength;
        const char* written;
        const char* stored;
        // Events raised by this one write. With a limit of 0, "hello" is cut to the empty text the
        // new box already holds, so none is raised.
        int changes;
    };
    const Case cases[] = {
        {1024, "hello", "hello", 1},
        {3, "hello", "hel", 1},
        {1024, "a\tb", "a b", 1},
        {0, "hello", "", 0},
    };
    for (const Case& c : cases)
    {
        Ref<dfTextbox> t = AddControl<dfTextbox>();
        t->set_MaxLength(c.maxLength);
        // The first count of a control attaches the counting handler and answers 0, so it has to
        // come before the write or that event would be missed.
        const int before = CountTextChanged(t);
        t->set_CursorIndex(0);
        t->set_Text(Text(c.written));
        EXPECT_EQ(Utf8(t->get_Text()), c.stored) << c.written;
        EXPECT_EQ(CountTextChanged(t) - before, c.changes) << c.written;
    }
    box->set_Text(Text("abc"));
    // Non-zero caret and scroll positions make a reset visible. Writing the same text must leave
    // the caret at 2, while "abd", though equally long, must send both back to 0.
    box->cursorIndex = 2;
    box->scrollIndex = 1;
    const int before = CountTextChanged(box);
    box->set_Text(Text("abc"));
    EXPECT_EQ(CountTextChanged(box), before);
    EXPECT_EQ(box->get_CursorIndex(), 2);
    box->set_Text(Text("abd"));
    EXPECT_EQ(CountTextChanged(box), before + 1);
    EXPECT_EQ(box->get_CursorIndex(), 0);
    EXPECT_EQ(box->scrollIndex, 0);
    // Null is accepted and reads back as empty. The Utf8 helper also turns a null string into an
    // empty one, so this check takes either form.
    box->set_Text(nullptr);
    EXPECT_EQ(Utf8(box->get_Text()), "");
}

// A negative limit is stored as 0, and lowering the limit cuts text already held. Only the first
// character of a password string is kept, and an empty one is allowed.
TEST_F(TextboxEditing, MaxLengthAndPasswordCharacter)
{
    box->set_Text(Text("hello"));
    box->set_MaxLength(-4);
    EXPECT_EQ(box->get_MaxLength(), 0);
    EXPECT_EQ(Utf8(box->get_Text()), "");
    box->set_PasswordCharacter(Text("#!"));
    EXPECT_EQ(Utf8(box->get_PasswordCharacter()), "#");
    box->set_PasswordCharacter(Text(""));
    EXPECT_EQ(Utf8(box->get_PasswordCharacter()), "");
}

// Both ends are held within 0 and the text's length, here 10, and the end written last wins by
// dragging the other along.
TEST_F(TextboxEditing, SelectionSettersKeepStartBeforeEnd)
{
    struct Case
    {
        int32_t start, end;  // written in this order
        // When true, the selection is first collapsed at 6 and only the end is then written, so
        // start serves just the failure message. When false, the end is written first and the
        // start second.
        bool endFirst;
        int32_t storedStart, storedEnd;
    };
    const Case cases[] = {
        {2, 4, false, 2, 4}, {5, 9, false, 5, 9}, {1, 20, false, 1, 10},
        {6, 3, true, 3, 3},   // end written below the start pulls the start down
        {8, 4, false, 8, 8},  // start written above the end pushes the end up
        {-3, 2, false, 0, 2},
    };
    for (const Case& c : cases)
    {
        Ref<dfTextbox> t = AddControl<dfTextbox>();
        t->set_Text(Text("0123456789"));
        if (c.endFirst)
        {
            t->set_SelectionStart(6);
            t->set_SelectionEnd(6);
            t->set_SelectionEnd(c.end);
        }
        else
        {
            // The order decides the {8, 4} row: end 4, then start 8 gives 8..8, whereas the
            // reverse order would give 4..4.
            t->set_SelectionEnd(c.end);
            t->set_SelectionStart(c.start);
        }
        EXPECT_EQ(t->get_SelectionStart(), c.storedStart) << c.start << ".." << c.end;
        EXPECT_EQ(t->get_SelectionEnd(), c.storedEnd) << c.start << ".." << c.end;
    }
}

// The next boundary lies past the spaces and punctuation that close the current word: from 1 in
// "one, two" it is 5. With no such run ahead the index comes back unchanged, so 4 in "one two"
// gives 4, not the length 7. Going back from a word's start reaches the word before it: 4 gives 0.
TEST_F(TextboxEditing, WordBoundaries)
{
    struct Case
    {
        const char* text;
        int32_t index;
        int32_t next, previous;
    };
    const Case cases[] = {
        {"one two", 0, 4, 0},  {"one two", 2, 4, 0},   {"one two", 4, 4, 0}, {"one two", 7, 7, 4},
        {"one, two", 1, 5, 0}, {"one, two", 5, 5, 0},  {"a  b", 1, 3, 0},    {"a  b", 3, 3, 0},
        {"", 0, 0, 0},         {"one two.", 5, 8, 4},
    };
    for (const Case& c : cases)
    {
        box->set_Text(Text(c.text));
        EXPECT_EQ(box->FindNextWord(c.index), c.next) << c.text << " @" << c.index;
        EXPECT_EQ(box->FindPreviousWord(c.index), c.previous) << c.text << " @" << c.index;
    }
}

// A word is selected whole, but a space or punctuation mark only by itself: index 5 is the comma
// and gives 5..6. An index past the end, such as 40, falls back to the last character, 12..13. The
// caret lands on the selection's start.
TEST_F(TextboxEditing, DoubleClickSelectsAWordOrOneCharacter)
{
    struct Case
    {
        int32_t index;
        int32_t start, end;
    };
    const Case cases[] = {{1, 0, 5}, {5, 5, 6}, {6, 6, 7}, {9, 7, 12}, {40, 12, 13}};
    for (const Case& c : cases)
    {
        // From the second row on this text is already held, so the write does not reset the caret,
        // and SelectWordAtIndex has to move it from where the last row left it.
        box->set_Text(Text("hello, world!"));
        box->SelectWordAtIndex(c.index);
        EXPECT_EQ(box->get_SelectionStart(), c.start) << c.index;
        EXPECT_EQ(box->get_SelectionEnd(), c.end) << c.index;
        EXPECT_EQ(box->get_CursorIndex(), c.start) << c.index;
    }
}

// The text is "abcde fg": length 8, space at 5, last word at 6. Selecting moves the edge where the
// caret stands and keeps the other: with the caret at 3, SelectPreviousChar turns 3..5 into 2..5.
// SelectToStart from the end edge of 2..4 therefore pivots on 2 and gives 0..2.
TEST_F(TextboxEditing, EditingOperations)
{
    struct Case
    {
        const char* name;
        int32_t caret, selectionStart, selectionEnd;
        std::function<void(dfTextbox&)> run;
        const char* text;
        // A selection of 0 and 0 is the cleared state, which plain moves, deletions and pastes
        // leave behind.
        int32_t caretAfter, startAfter, endAfter;
    };
    // DeletePreviousChar removes a whole selection, but DeleteNextChar takes only the character at
    // the caret, even with 1..3 selected, and clears the selection. DeleteNextWord in the last
    // word removes the rest of the text. Pasting "X\nY" drops the line feed and puts the caret
    // after the two inserted characters, at 4.
    const Case cases[] = {
        {"DeleteSelection", 5, 2, 5, [](dfTextbox& t) { t.DeleteSelection(); }, "ab fg", 2, 0, 0},
        {"DeletePreviousChar", 3, 0, 0, [](dfTextbox& t) { t.DeletePreviousChar(); }, "abde fg", 2, 0, 0},
        {"DeletePreviousChar at 0", 0, 0, 0, [](dfTextbox& t) { t.DeletePreviousChar(); }, "abcde fg", 0, 0, 0},
        {"DeletePreviousChar selection", 4, 1, 4, [](dfTextbox& t) { t.DeletePreviousChar(); }, "ae fg", 1, 0, 0},
        {"DeleteNextChar", 1, 0, 0, [](dfTextbox& t) { t.DeleteNextChar(); }, "acde fg", 1, 0, 0},
        {"DeleteNextChar keeps a selection", 1, 1, 3, [](dfTextbox& t) { t.DeleteNextChar(); }, "acde fg", 1, 0, 0},
        {"DeleteNextChar at the end", 8, 0, 0, [](dfTextbox& t) { t.DeleteNextChar(); }, "abcde fg", 8, 0, 0},
        {"DeletePreviousWord", 8, 0, 0, [](dfTextbox& t) { t.DeletePreviousWord(); }, "abcde ", 6, 0, 0},
        {"DeleteNextWord", 0, 0, 0, [](dfTextbox& t) { t.DeleteNextWord(); }, "fg", 0, 0, 0},
        {"DeleteNextWord last", 6, 0, 0, [](dfTextbox& t) { t.DeleteNextWord(); }, "abcde ", 6, 0, 0},
        {"MoveToPreviousChar", 3, 1, 3, [](dfTextbox& t) { t.MoveToPreviousChar(); }, "abcde fg", 2, 0, 0},
        {"MoveToNextChar at end", 8, 0, 0, [](dfTextbox& t) { t.MoveToNextChar(); }, "abcde fg", 8, 0, 0},
        {"MoveToStart", 5, 0, 0, [](dfTextbox& t) { t.MoveToStart(); }, "abcde fg", 0, 0, 0},
        {"MoveToEnd", 2, 0, 0, [](dfTextbox& t) { t.MoveToEnd(); }, "abcde fg", 8, 0, 0},
        {"MoveToNextWord", 1, 0, 0, [](dfTextbox& t) { t.MoveToNextWord(); }, "abcde fg", 6, 0, 0},
        {"MoveToPreviousWord", 7, 0, 0, [](dfTextbox& t) { t.MoveToPreviousWord(); }, "abcde fg", 6, 0, 0},
        {"SelectPreviousChar", 3, 0, 0, [](dfTextbox& t) { t.SelectPreviousChar(); }, "abcde fg", 2, 2, 3},
        {"SelectPreviousChar grows", 3, 3, 5, [](dfTextbox& t) { t.SelectPreviousChar(); }, "abcde fg", 2, 2, 5},
        {"SelectNextChar", 3, 0, 0, [](dfTextbox& t) { t.SelectNextChar(); }, "abcde fg", 4, 3, 4},
        {"SelectNextChar shrinks", 3, 3, 5, [](dfTextbox& t) { t.SelectNextChar(); }, "abcde fg", 4, 4, 5},
        {"SelectNextWord", 0, 0, 0, [](dfTextbox& t) { t.SelectNextWord(); }, "abcde fg", 6, 0, 6},
        {"SelectPreviousWord", 8, 0, 0, [](dfTextbox& t) { t.SelectPreviousWord(); }, "abcde fg", 6, 6, 8},
        {"SelectToStart", 4, 0, 0, [](dfTextbox& t) { t.SelectToStart(); }, "abcde fg", 0, 0, 4},
        {"SelectToStart from the end edge", 4, 2, 4, [](dfTextbox& t) { t.SelectToStart(); }, "abcde fg", 0, 0, 2},
        {"SelectToEnd", 4, 0, 0, [](dfTextbox& t) { t.SelectToEnd(); }, "abcde fg", 8, 4, 8},
        {"SelectToEnd from the start edge", 4, 4, 6, [](dfTextbox& t) { t.SelectToEnd(); }, "abcde fg", 8, 6, 8},
        {"SelectAll", 4, 0, 0, [](dfTextbox& t) { t.SelectAll(); }, "abcde fg", 0, 0, 8},
        {"PasteAtCursor", 2, 0, 0, [](dfTextbox& t) { t.PasteAtCursor(Text("X\nY")); }, "abXYcde fg", 4, 0, 0},
        {"PasteAtCursor over a selection", 5, 1, 5,
         [](dfTextbox& t) { t.PasteAtCursor(Text("Z")); }, "aZ fg", 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        Ref<dfTextbox> t = AddControl<dfTextbox>();
        // The text goes in before the caret, since a changed text sends the caret back to 0. The
        // fields are then written directly, so no setter adjusts the row's starting state.
        t->set_Text(Text("abcde fg"));
        t->cursorIndex = c.caret;
        t->selectionStart = c.selectionStart;
        t->selectionEnd = c.selectionEnd;
        c.run(*t);
        EXPECT_EQ(Utf8(t->get_Text()), c.text) << c.name;
        EXPECT_EQ(t->get_CursorIndex(), c.caretAfter) << c.name;
        EXPECT_EQ(t->get_SelectionStart(), c.startAfter) << c.name;
        EXPECT_EQ(t->get_SelectionEnd(), c.endAfter) << c.name;
    }
}

// The character goes in at the caret, which steps past it: 'x' at 1 in "ab" gives "axb" and caret
// 2.
TEST_F(TextboxEditing, InsertCharacterHonoursMaxLengthAndAlwaysUsesTheKey)
{
    box->set_Text(Text("ab"));
    box->cursorIndex = 1;
    Ref<dfKeyEventArgs> key = KeyArgs(box, 0, u'x');
    box->InsertCharacter(key);
    EXPECT_EQ(Utf8(box->get_Text()), "axb");
    EXPECT_EQ(box->get_CursorIndex(), 2);
    EXPECT_TRUE(key->get_Used());
    // The limit now equals the text's length, so nothing is cut but no further character fits. The
    // key is still marked used, though the text stays and no event is raised.
    box->set_MaxLength(3);
    Ref<dfKeyEventArgs> full = KeyArgs(box, 0, u'y');
    const int before = CountTextChanged(box);
    box->InsertCharacter(full);
    EXPECT_EQ(Utf8(box->get_Text()), "axb");
    EXPECT_TRUE(full->get_Used());
    EXPECT_EQ(CountTextChanged(box), before);
}

TEST_F(TextboxEditing, CopyAndCutGoThroughTheClipboard)
{
    box->set_Text(Text("secret word"));
    box->selectionStart = 0;
    box->selectionEnd = 6;
    box->CopySelectionToClipboard();
    EXPECT_EQ(Utf8(dfClipboardHelper::get_Clipboard()), "secret");
    box->selectionStart = 7;
    box->selectionEnd = 11;
    // Cutting copies the selected 7..11, removes it and leaves the selection empty, which the last
    // copy below depends on.
    box->CutSelectionToClipboard();
    EXPECT_EQ(Utf8(dfClipboardHelper::get_Clipboard()), "word");
    EXPECT_EQ(Utf8(box->get_Text()), "secret ");
    // An empty selection leaves the clipboard alone.
    box->CopySelectionToClipboard();
    EXPECT_EQ(Utf8(dfClipboardHelper::get_Clipboard()), "word");
}

} // namespace textboxeditingtests
