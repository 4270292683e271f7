// The text box's keys, pointer timing, focus, scrolling, caret and selection drawing, and the on-screen keyboard.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfTextbox.h"
#include "GuiKit/Tests/TextTestSupport.h"
#include "ScriptApi/Device/DeviceCalls.h"

#include <cmath>
#include <string>
#include <vector>

namespace textboxtests {

using namespace GuiKit;
using namespace GuiKit::TextTests;

using managed::Ref;
using VelmoEngine::Vector2;
namespace EC = VelmoEngine::EngineCall;

// The on-screen keyboard as the text box sees it: what it was opened with and what it reports.
struct FakeKeyboard
{
    // Counts constructions, so a test can tell that one action opened the keyboard exactly once.
    int opened = 0;
    std::string openedText;
    bool secure = false;
    bool done = false;
    bool cancelled = false;
    // Set when the keyboard is constructed and overwritten by the set_active call. KeyboardVisible
    // reads the same flag, so deactivating the keyboard also hides it.
    bool active = false;
    bool hideInput = false;
    // What the user has typed so far, as far as the box can tell. It starts as the opening text,
    // and a test overwrites it to simulate typing.
    std::string text;
};
// The engine-call fakes are plain functions with no object of their own, so their state lives
// here. It outlasts a test, which is why SetUp puts a fresh value in it.
FakeKeyboard s_Keyboard;

// Stands in for the native constructor. It copies the opening text into both openedText and text,
// so a keyboard nobody types on reports back what it was given. A null text is recorded as empty.
void KeyboardConstruct(managed::Object* self, const VelmoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* a,
                       const managed::String* text, const managed::String*)
{
    // Gives m_Ptr a non-null address. The fakes never read the record, so one static int can serve
    // every keyboard the tests open.
    static int record = 0;
    static_cast<VelmoEngine::TouchScreenKeyboard*>(self)->m_Ptr = &record;
    ++s_Keyboard.opened;
    s_Keyboard.openedText = text ? text->ToUtf8() : std::string();
    s_Keyboard.text = s_Keyboard.openedText;
    s_Keyboard.secure = a->secure != 0;
    s_Keyboard.active = true;
}
void KeyboardDestroy(managed::Object* self) { static_cast<VelmoEngine::TouchScreenKeyboard*>(self)->m_Ptr = nullptr; }
Ref<managed::String> KeyboardText(managed::Object*) { return managed::String::FromUtf8(s_Keyboard.text); }
bool KeyboardDone(managed::Object*) { return s_Keyboard.done; }
bool KeyboardCancelled(managed::Object*) { return s_Keyboard.cancelled; }
bool KeyboardVisible() { return s_Keyboard.active; }
void KeyboardActive(managed::Object*, bool value) { s_Keyboard.active = value; }
void KeyboardHideInput(bool value) { s_Keyboard.hideInput = value; }

class Textbox : public TextControlsTest
{
protected:
    void SetUp() override
    {
        TextControlsTest::SetUp();
        // Must happen for each test: a count or a done flag left from an earlier test would make
        // the next keyboard look already opened or finished.
        s_Keyboard = FakeKeyboard();
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper, &KeyboardConstruct);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_Destroy, &KeyboardDestroy);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_get_text, &KeyboardText);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_get_done, &KeyboardDone);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_get_wasCanceled, &KeyboardCancelled);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_get_visible, &KeyboardVisible);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_set_active, &KeyboardActive);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_set_hideInput, &KeyboardHideInput);
    }
    void TearDown() override
    {
        // The keyboard reference is static and outlives the box. A test that stops early at an
        // ASSERT can leave it set, so it is released here, before the base fixture tears down.
        dfTextbox::mobileKeyboard.Reset();
        TextControlsTest::TearDown();
    }

    // A 100 x 20 box with 8-pixel glyphs, rendered once so that its character widths are known.
    Ref<dfTextbox> MakeBox(const char* text)
    {
        Ref<dfTextbox> box = AddControl<dfTextbox>();
        box->set_Size(Vector2(100.0f, 20.0f));
        box->set_Text(Text(text));
        box->set_SelectionSprite(Text("plain"));
        box->RenderBuffers();
        return box;
    }
    void Focus(const Ref<dfTextbox>& box) { dfGUIManager::SetFocus(box); }
};

// Selecting on focus covers the whole text, 0 to 5 for "hello", but a read-only box gets neither
// the selection nor a caret. Losing focus must leave the same empty state in all three cases.
TEST_F(Textbox, FocusSelectsAndLeavingClearsTheSelection)
{
    struct Case
    {
        bool selectOnFocus, readOnly;
        int32_t start, end;
        bool blinking;
    };
    const Case cases[] = {{false, false, 0, 0, true}, {true, false, 0, 5, true}, {true, true, 0, 0, false}};
    for (const Case& c : cases)
    {
        Ref<dfTextbox> box = MakeBox("hello");
        box->set_SelectOnFocus(c.selectOnFocus);
        box->set_ReadOnly(c.readOnly);
        Focus(box);
        EXPECT_TRUE(box->get_HasFocus());
        EXPECT_EQ(box->get_SelectionStart(), c.start);
        EXPECT_EQ(box->get_SelectionEnd(), c.end);
        // The selection is checked straight after focusing, but the caret flag is read after a
        // frame has run.
        Step();
        EXPECT_EQ(box->cursorShown, c.blinking) << c.selectOnFocus << c.readOnly;
        dfGUIManager::SetFocus(nullptr);
        EXPECT_EQ(box->get_SelectionLength(), 0);
        EXPECT_FALSE(box->cursorShown);
        EXPECT_EQ(box->whenGotFocus, 0.0f);
    }
}

// Checks the text and the used flag together, because a used key does not imply an inserted tab:
// the handler case and the full box both use the key and leave "ab" as it was.
TEST_F(Textbox, TabKey)
{
    struct Case
    {
        bool acceptsTab, readOnly, handlerUses;
        int32_t maxLength;
        const char* text;
        bool used;
    };
    const Case cases[] = {
        {true, false, false, 1024, "ab\t", true},
        {true, false, true, 1024, "ab", true},  // a key-press handler used the key
        {true, false, false, 2, "ab", true},    // full: still used, nothing inserted
        {true, true, false, 1024, "ab", false}, // read-only: the key is not even looked at
    };
    for (const Case& c : cases)
    {
        Ref<dfTextbox> box = MakeBox("ab");
        box->set_MaxLength(c.maxLength);
        box->set_AcceptsTab(c.acceptsTab);
        box->set_ReadOnly(c.readOnly);
        // Puts the caret after "ab", so an accepted tab is appended and gives "ab\t" instead of
        // landing at the front.
        box->cursorIndex = 2;
        if (c.handlerUses)
            box->KeyPress.Add(dfKeyEventHandler::FromCallable([](Ref<dfControl>, Ref<dfKeyEventArgs> a) { a->Use(); }));
        // Key code 9 is Tab. The arguments are made anew for each case, since the used mark stays
        // on the object.
        Ref<dfKeyEventArgs> key = KeyArgs(box, 9, 0);
        box->OnKeyDown(key);
        EXPECT_EQ(Utf8(box->get_Text()), c.text);
        EXPECT_EQ(key->get_Used(), c.used);
    }
}

// What a press does depends on how long ago the box got focus and on whether a double click came
// just before. At 0.1 s after focus the press leaves the caret at 0; at 0.3 s it moves the caret
// to 2.
TEST_F(Textbox, MouseDownTiming)
{
    struct Case
    {
        const char* name;
        bool focused;
        // Seconds that pass between taking focus and the press.
        double afterFocus;
        bool doubleClickJustBefore;
        int32_t caret, start, end;
    };
    // A press at x = 20 px lands after the second 8-pixel glyph.
    const Case cases[] = {
        {"unfocused", false, 0.0, false, 2, 0, 0}, // the focus it then takes empties the selection
        {"just focused", true, 0.1, false, 0, 0, 0},
        {"focused a while", true, 0.3, false, 2, 2, 2},
        {"after a double click", true, 1.0, true, 0, 0, 6},
    };
    for (const Case& c : cases)
    {
        AdvanceTime(1.0); // well past start-up, where a triple click could still be pending
        Ref<dfTextbox> box = MakeBox("abcdef");
        if (c.focused)
            Focus(box);
        AdvanceTime(c.afterFocus);
        // At x = 60 the double click is past the end of the text, since six glyphs take 48 px, and
        // it still selects the word from 0 to 6. The press that follows at the same time must not
        // collapse that selection or move the caret.
        if (c.doubleClickJustBefore)
            box->OnDoubleClick(MouseArgsAt(box, Vector2(60.0f, 10.0f)));
        box->OnMouseDown(MouseArgsAt(box, Vector2(20.0f, 10.0f)));
        EXPECT_EQ(box->get_CursorIndex(), c.caret) << c.name;
        EXPECT_EQ(box->get_SelectionStart(), c.start) << c.name;
        EXPECT_EQ(box->get_SelectionEnd(), c.end) << c.name;
        // Drops the focus so that the next case does not begin with this box still focused.
        dfGUIManager::SetFocus(nullptr);
    }
}

TEST_F(Textbox, DoubleClickAndDragSelect)
{
    Ref<dfTextbox> box = MakeBox("hello, world");
    Focus(box);
    // Gets past the short time after focus in which MouseDownTiming shows a press being ignored.
    AdvanceTime(0.6);
    box->OnDoubleClick(MouseArgsAt(box, Vector2(10.0f, 10.0f)));
    EXPECT_EQ(box->get_SelectionStart(), 0);
    EXPECT_EQ(box->get_SelectionEnd(), 5);
    // 44 / 8 = 5.5, so the pointer is over glyph 5, the comma. It is selected alone, without the
    // word before it or the space after it.
    box->OnDoubleClick(MouseArgsAt(box, Vector2(44.0f, 10.0f)));
    EXPECT_EQ(box->get_SelectionStart(), 5);
    EXPECT_EQ(box->get_SelectionEnd(), 6);

    // Without this pause the press would count as following the double click and would leave the
    // selection as it was.
    AdvanceTime(1.0);
    // The press at 12 px (1.5 glyphs) sets the fixed end at 1, and the move to 36 px (4.5 glyphs)
    // carries the caret to 4, which selects "ell".
    box->OnMouseDown(MouseArgsAt(box, Vector2(12.0f, 10.0f)));
    box->OnMouseMove(MouseArgsAt(box, Vector2(36.0f, 10.0f)));
    EXPECT_EQ(box->get_SelectionStart(), 1);
    EXPECT_EQ(box->get_SelectionEnd(), 4);
    EXPECT_EQ(box->get_CursorIndex(), 4);
}

TEST_F(Textbox, LeftAlignedTextScrollsToKeepTheCaretVisible)
{
    Ref<dfTextbox> box = MakeBox("abcdefghijkl");
    box->set_Size(Vector2(40.0f, 20.0f));
    // Written to the field directly, which bypasses the setter, so the box has to be invalidated
    // and rendered before scrollIndex is read.
    box->cursorIndex = 10;
    box->Invalidate();
    box->RenderBuffers();
    EXPECT_EQ(box->scrollIndex, 6); // 4 glyphs of 8 px before the caret fit in 40 px
    // Index 2 lies to the left of the first shown glyph, 6. Through the setter the scroll position
    // follows at once, with no render call in the test.
    box->set_CursorIndex(2);
    EXPECT_EQ(box->scrollIndex, 2);
}

// Buffer 0 is searched for quads of the "plain" sprite, which draws both the selection and the
// caret; buffer 1 holds the text. The selection from 1 to 3 covers two glyphs, 2 * 8 = 16 px. With
// no sprite neither is drawn, even though both are set.
TEST_F(Textbox, CaretAndSelectionQuads)
{
    struct Case
    {
        const char* name;
        const char* sprite;
        int32_t start, end;
        bool caretShown;
        int32_t quadVertices;
        float width; // pixels
    };
    const Case cases[] = {
        {"selection", "plain", 1, 3, false, 4, 16.0f},
        {"caret", "plain", 0, 0, true, 4, 1.0f},
        {"no caret", "plain", 0, 0, false, 0, 0.0f},
        {"no sprite", "", 1, 3, true, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        Ref<dfTextbox> box = MakeBox("abcdef");
        box->set_SelectionSprite(Text(c.sprite));
        // The state is written straight into the fields, so the box needs no focus and no blink
        // timing. Invalidate then makes the next render pick it up.
        box->selectionStart = c.start;
        box->selectionEnd = c.end;
        box->cursorShown = c.caretShown;
        box->Invalidate();
        Ref<BufferList> buffers = box->RenderBuffers();
        ASSERT_TRUE(buffers) << c.name;
        const QuadExtent extent = Extent((*buffers)[0], 0, "plain");
        EXPECT_EQ(extent.vertices, c.quadVertices) << c.name;
        // With no vertices there is no quad whose width could be measured.
        if (c.quadVertices > 0)
        {
            EXPECT_NEAR(extent.width, c.width, 1e-3f) << c.name;
        }
        // The six glyphs, four vertices each, are there whatever the selection and caret do.
        EXPECT_EQ((*buffers)[1]->Vertices->get_Count(), 6 * 4) << c.name;
    }
}

// Finishing with unchanged text still submits but raises no text change, while cancelling drops
// what was typed and keeps "start". Either way the box lets go of the keyboard.
TEST_F(Textbox, OnScreenKeyboardDoneAndCancel)
{
    struct Case
    {
        bool cancel;
        const char* typed;
        const char* text;
        int changes, submitted, cancelled;
    };
    const Case cases[] = {
        {false, "typed", "typed", 1, 1, 0},
        {false, "start", "start", 0, 1, 0},
        {true, "typed", "start", 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        // SetUp runs once for the whole test, so the loop resets the fake itself; otherwise the
        // opened count would reach 2 in the second case.
        s_Keyboard = FakeKeyboard();
        Ref<dfTextbox> box = MakeBox("start");
        box->set_UseMobileKeyboard(true);
        box->set_MobileKeyboardTrigger(dfMobileKeyboardTrigger::ShowOnFocus);
        box->set_IsPasswordField(true);
        std::vector<Ref<managed::String>> submitted, cancelled;
        box->add_TextSubmitted(Recorder(submitted));
        box->add_TextCancelled(Recorder(cancelled));
        // Called before the keyboard opens and after MakeBox has set the text, so the initial
        // "start" is not among the changes compared below.
        CountTextChanged(box);
        Focus(box);
        ASSERT_EQ(s_Keyboard.opened, 1);
        EXPECT_EQ(s_Keyboard.openedText, "start");
        EXPECT_TRUE(s_Keyboard.secure);
        // Has to come after Focus, because opening the keyboard overwrites this text with the
        // box's own.
        s_Keyboard.text = c.typed;
        s_Keyboard.done = true; // a cancelled keyboard reports done too
        s_Keyboard.cancelled = c.cancel;
        // The box reads the keyboard's state while a frame runs, so nothing is submitted or
        // cancelled before this step.
        Step();
        EXPECT_EQ(Utf8(box->get_Text()), c.text);
        EXPECT_EQ(CountTextChanged(box), c.changes);
        EXPECT_EQ(static_cast<int>(submitted.size()), c.submitted);
        EXPECT_EQ(static_cast<int>(cancelled.size()), c.cancelled);
        EXPECT_FALSE(dfTextbox::mobileKeyboard);
        dfGUIManager::SetFocus(nullptr);
    }
}

TEST_F(Textbox, LeavingFocusClosesTheKeyboard)
{
    Ref<dfTextbox> box = MakeBox("abc");
    box->set_UseMobileKeyboard(true);
    box->set_MobileKeyboardTrigger(dfMobileKeyboardTrigger::ShowOnClick);
    box->OnClick(MouseArgsAt(box, Vector2(5.0f, 5.0f)));
    ASSERT_EQ(s_Keyboard.opened, 1);
    EXPECT_TRUE(box->get_HasFocus());
    EXPECT_EQ(box->get_SelectionStart(), 0); // opening selects from the caret to the end
    EXPECT_EQ(box->get_SelectionEnd(), 3);
    dfGUIManager::SetFocus(nullptr);
    // Opening set this flag to true, so false shows that the box deactivated the keyboard and did
    // not merely drop its reference.
    EXPECT_FALSE(s_Keyboard.active);
    EXPECT_FALSE(dfTextbox::mobileKeyboard);
    EXPECT_EQ(box->get_SelectionLength(), 0);
}

// A text box created unsized records no reference height: its ControlSize scale stays 1.
TEST_F(Textbox, ControlSizeScaleOfAnUnsizedBox)
{
    // Created without MakeBox, which would give it a size.
    Ref<dfTextbox> box = AddControl<dfTextbox>();
    EXPECT_EQ(box->startSize.y, 0.0f);
    box->set_TextScaleMode(dfTextScaleMode::ControlSize);
    EXPECT_FLOAT_EQ(box->GetTextScaleMultiplier(), 1.0f);
    // The multiplier is the current height over this reference height: 20 / 10 = 2.
    box->startSize = Vector2(100.0f, 10.0f);
    EXPECT_FLOAT_EQ(box->GetTextScaleMultiplier(), 2.0f); // enabled at 100 x 20
}

} // namespace textboxtests
