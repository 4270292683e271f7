// The text box. Sections, in order (each but the first opens with a "// ---- name" line):
//   (top)                 word tests, construction, length and characters
//   Properties            font, text, limits, password, colours, padding, selection
//   Notifications         text changed, cancelled, submitted; password and read-only changes
//   Editing               cursor and selection moves, deletions, words, insertion, clipboard
//   Keys                  Tab and key handling
//   Pointer               the character under the pointer, mouse down/move, clicks
//   Focus and keyboard    the on-screen keyboard, focus enter and leave, the caret blink
//   Engine messages       Update, OnEnable, Awake
//   Rendering             text scale, password text, render buffers, text, selection, caret
#include "GuiKit/Controls/dfTextbox.h"

#include "GuiKit/Controls/dfLabelCommon.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfClipboardHelper.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Render/dfNumberExtensions.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfVectorExtensions.h"
#include "Platform/Managed/Char.h"
#include "Platform/Managed/Routine.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace textboximpl {
// White space, a separator or punctuation ends a word.
bool BoxIsWordSeparator(char16_t c)
{
    // The word moves and word deletions use this test, through FindNextWord and FindPreviousWord.
    // Double-click selection uses BoxIsLetterOrDigit instead, so a character that passes neither
    // test belongs to a word when the caret moves but is picked alone by a double click.
    return managed::Char::IsWhiteSpace(c) || managed::Char::IsSeparator(c) || managed::Char::IsPunctuation(c);
}

bool BoxIsLetterOrDigit(char16_t c) { return managed::Char::IsLetterOrDigit(c); }
} // namespace textboximpl

// The strings start as empty objects rather than null, so the editing code can take substrings
// from the start. The buffers list is obtained once here; RenderBuffers hands out this same list
// on each call and refills it when the control is invalidated.
dfTextbox::dfTextbox()
{
    passwordChar = Str(KitTexts::kDefaultPasswordCharacter);
    text = ""_s;
    selectionSprite = ""_s;
    undoText = ""_s;
    buffers = dfList<managed::Ref<dfRenderData>>::Obtain();
}

// Counts UTF-16 units, the same unit that cursorIndex, scrollIndex and the selection bounds use. A
// null text counts as 0, so the clamps built on this stay valid.
int32_t dfTextbox::Length() const { return text ? static_cast<int32_t>(text->GetLength()) : 0; }

std::u16string_view dfTextbox::TextChars() const { return TextControls::Chars(text); }

// ---- Properties --------------------------------------------------------------------------------------------

managed::Ref<dfAbstractFont> dfTextbox::get_Font()
{
    // The default font is looked up on first need and then kept in the field. When no manager is
    // found the result stays null and the next call tries again.
    if (!font)
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            font = manager->get_DefaultFont();
    }
    return font;
}

void dfTextbox::set_Font(managed::Ref<dfAbstractFont> value)
{
    if (!VelmoEngine::Object::op_Inequality(value.Get(), font.Get()))
        return;
    font = value;
    Invalidate();
}

// Trims to maxLength and swaps the replaced character before comparing, so a value that ends up
// equal to the current text raises nothing. With maxLength 3 and text "abc", assigning "abcd" is a
// no-op. A real change sends the caret and the scroll position to 0; callers that want the caret
// elsewhere move it afterwards, as Update does with MoveToEnd.
void dfTextbox::set_Text(managed::Ref<managed::String> value)
{
    std::u16string chars(TextControls::Chars(value));
    if (static_cast<int32_t>(chars.size()) > maxLength)
        chars.resize(static_cast<size_t>(maxLength));
    std::replace(chars.begin(), chars.end(), KitTexts::kTextboxReplacedCharacter, KitTexts::kTextboxReplacement);
    if (chars == TextChars())
        return;
    text = Str(std::move(chars));
    cursorIndex = 0;
    scrollIndex = 0;
    OnTextChanged();
    Invalidate();
}

void dfTextbox::set_MaxLength(int32_t value)
{
    if (value == maxLength)
        return;
    // Negative limits become 0. The new limit has to be stored before set_Text runs below. A
    // shortened text goes through set_Text, so it raises the text-changed notification and puts
    // the caret at 0.
    maxLength = VelmoEngine::Mathf::Max(0, value);
    if (maxLength < Length())
        set_Text(text->Substring(0, maxLength));
    Invalidate();
}

void dfTextbox::set_PasswordCharacter(managed::Ref<managed::String> value)
{
    // Just the first character is kept, since PasswordDisplayText repeats a single one. An empty
    // value is stored as it is and turns the masking off. There is no equality test, so each
    // assignment raises the notification.
    passwordChar = TextControls::IsEmpty(value) ? value : value->Substring(0, 1);
    OnPasswordCharacterChanged();
    Invalidate();
}

void dfTextbox::set_IsPasswordField(bool value)
{
    if (value == displayAsPassword)
        return;
    displayAsPassword = value;
    Invalidate();
}

void dfTextbox::set_ReadOnly(bool value)
{
    if (value == readOnly)
        return;
    readOnly = value;
    OnReadOnlyChanged();
    Invalidate();
}

void dfTextbox::set_Shadow(bool value)
{
    if (value == shadow)
        return;
    shadow = value;
    Invalidate();
}

void dfTextbox::set_TextAlignment(dfTextAlignment value)
{
    if (value == textAlign)
        return;
    textAlign = value;
    Invalidate();
}

void dfTextbox::set_TextColor(VelmoEngine::Color32 value)
{
    textColor = value;
    Invalidate();
}

void dfTextbox::set_SelectionColor(VelmoEngine::Color32 value)
{
    selectionBackground = value;
    Invalidate();
}

void dfTextbox::set_CursorColor(VelmoEngine::Color32 value)
{
    cursorColor = value;
    Invalidate();
}

void dfTextbox::set_TextScaleMode(dfTextScaleMode value)
{
    textScaleMode = value;
    Invalidate();
}

void dfTextbox::set_ShadowColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, shadowColor))
        return;
    shadowColor = value;
    Invalidate();
}

void dfTextbox::set_ShadowOffset(VelmoEngine::Vector2 value)
{
    if (VelmoEngine::Vector2::op_Equality(value, shadowOffset))
        return;
    shadowOffset = value;
    Invalidate();
}

void dfTextbox::set_SelectionSprite(managed::Ref<managed::String> value)
{
    if (TextControls::SameText(value, selectionSprite))
        return;
    selectionSprite = value;
    Invalidate();
}

void dfTextbox::set_TextScale(float value)
{
    // The floor of 0.1 is applied before the comparison, so assigning 0 to a box already at 0.1
    // causes no redraw.
    value = VelmoEngine::Mathf::Max(0.1f, value);
    if (VelmoEngine::Mathf::Approximately(value, textScale))
        return;
    textScale = value;
    Invalidate();
}

// Creates the offsets on first use, so the rendering code can read the padding without a null
// test.
managed::Ref<VelmoEngine::RectOffset> dfTextbox::get_Padding()
{
    if (!padding)
        padding = VelmoEngine::RectOffset::Create();
    return padding;
}

void dfTextbox::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    // Compares object identity, not the four values: a different object with equal numbers still
    // replaces the old one and redraws.
    if (value.Get() == padding.Get())
        return;
    padding = value;
    Invalidate();
}

// Keeps start <= end by pushing the other bound along. With a text of 5 characters and a selection
// of 0 to 2, setting the start to 4 moves the end to 4 as well, which leaves an empty selection.
// set_SelectionEnd mirrors this by pulling the start down.
void dfTextbox::set_SelectionStart(int32_t value)
{
    if (value == selectionStart)
        return;
    selectionStart = VelmoEngine::Mathf::Clamp(value, 0, Length());
    selectionEnd = VelmoEngine::Mathf::Max(selectionEnd, selectionStart);
    Invalidate();
}

void dfTextbox::set_SelectionEnd(int32_t value)
{
    if (value == selectionEnd)
        return;
    selectionEnd = VelmoEngine::Mathf::Clamp(value, 0, Length());
    selectionStart = VelmoEngine::Mathf::Min(selectionStart, selectionEnd);
    Invalidate();
}

managed::Ref<managed::String> dfTextbox::get_SelectedText()
{
    if (selectionEnd == selectionStart)
        return ""_s;
    // The length is end minus start, so this depends on both bounds being ordered and within the
    // text.
    return text->Substring(selectionStart, selectionEnd - selectionStart);
}

// ---- Notifications -----------------------------------------------------------------------------------------

void dfTextbox::OnTextChanged()
{
    TextControls::SignalUp(*this, KitTexts::kTextChangedMessage, {TextControls::ObjectValue(text)});
    TextChanged.Raise(managed::Ref<dfControl>(this), text);
}

void dfTextbox::OnCancel()
{
    // The text saved by OnEnterFocus is put back before anyone is told, so both the message and
    // the event carry the restored text rather than the abandoned edit.
    text = undoText;
    TextControls::SignalUp(*this, KitTexts::kTextCancelledMessage, {TextControls::ObjectValue(managed::Ref<managed::Object>(this)), TextControls::ObjectValue(text)});
    TextCancelled.Raise(managed::Ref<dfControl>(this), text);
}

void dfTextbox::OnSubmit()
{
    TextControls::SignalUp(*this, KitTexts::kTextSubmittedMessage, {TextControls::ObjectValue(managed::Ref<managed::Object>(this)), TextControls::ObjectValue(text)});
    TextSubmitted.Raise(managed::Ref<dfControl>(this), text);
}

void dfTextbox::OnPasswordCharacterChanged() { PasswordCharacterChanged.Raise(managed::Ref<dfControl>(this), passwordChar); }

void dfTextbox::OnReadOnlyChanged() { ReadOnlyChanged.Raise(managed::Ref<dfControl>(this), readOnly); }

// ---- Editing -----------------------------------------------------------------------------------------------

void dfTextbox::ReplaceText(std::u16string value)
{
    text = Str(std::move(value));
    OnTextChanged();
    Invalidate();
}

// Out-of-range requests are clamped, which lets the callers pass cursorIndex - 1 or + 1 without
// testing the ends. An unchanged index returns early without a redraw.
void dfTextbox::SetCursorIndex(int32_t index)
{
    index = VelmoEngine::Mathf::Clamp(index, 0, Length());
    if (index == cursorIndex)
        return;
    cursorIndex = index;
    cursorShown = get_HasFocus();
    // Only scrolling to the left is settled here, so that the caret is never before the first
    // visible character. Scrolling right needs the character widths and is left to RenderText.
    scrollIndex = VelmoEngine::Mathf::Min(scrollIndex, cursorIndex);
    Invalidate();
}

// An empty selection is any pair with start equal to end; 0 and 0 is the form used here. It also
// drops the drag anchor. It requests no redraw, so that is left to the caller.
void dfTextbox::ClearSelection()
{
    selectionStart = 0;
    selectionEnd = 0;
    mouseSelectionAnchor = 0;
}

void dfTextbox::SelectAll()
{
    selectionStart = 0;
    selectionEnd = Length();
    scrollIndex = 0;
    SetCursorIndex(0);
}

void dfTextbox::DeleteSelection()
{
    if (selectionStart == selectionEnd)
        return;
    // The start is kept in a local because ClearSelection zeroes the field, and the caret has to
    // land where the removed range began. The text is replaced before SetCursorIndex so that the
    // clamp works against the new length. Removing 1 to 3 from "abcd" gives "ad" with the caret at
    // 1.
    const int32_t start = selectionStart;
    std::u16string chars(TextChars());
    chars.erase(static_cast<size_t>(start), static_cast<size_t>(selectionEnd - start));
    text = Str(std::move(chars));
    SetCursorIndex(start);
    ClearSelection();
    OnTextChanged();
    Invalidate();
}

// With a selection, the selected range goes and nothing more. Otherwise the character before the
// caret goes: "abcd" with the caret at 2 becomes "acd" with the caret at 1.
void dfTextbox::DeletePreviousChar()
{
    if (selectionStart != selectionEnd)
    {
        const int32_t start = selectionStart;
        DeleteSelection();
        SetCursorIndex(start);
        return;
    }
    ClearSelection();
    if (cursorIndex == 0)
        return;
    std::u16string chars(TextChars());
    chars.erase(static_cast<size_t>(cursorIndex - 1), 1);
    // The caret steps back before ReplaceText, which notifies handlers; afterwards they would see
    // an index that belongs to the old text.
    --cursorIndex;
    cursorShown = true;
    ReplaceText(std::move(chars));
}

void dfTextbox::DeleteNextChar()
{
    ClearSelection();
    if (cursorIndex >= Length())
        return;
    std::u16string chars(TextChars());
    chars.erase(static_cast<size_t>(cursorIndex), 1);
    cursorShown = true;
    ReplaceText(std::move(chars));
}

// Removes from the start of the previous word up to the caret, including separators between them.
// In "one two  " with the caret at 9, FindPreviousWord gives 4 and "one " remains.
void dfTextbox::DeletePreviousWord()
{
    ClearSelection();
    if (cursorIndex == 0)
        return;
    int32_t p = FindPreviousWord(cursorIndex);
    if (p == cursorIndex)
        p = 0;
    std::u16string chars(TextChars());
    chars.erase(static_cast<size_t>(p), static_cast<size_t>(cursorIndex - p));
    text = Str(std::move(chars));
    // Has to follow the assignment of the shorter text, because the index is clamped to the
    // current length.
    SetCursorIndex(p);
    OnTextChanged();
    Invalidate();
}

void dfTextbox::DeleteNextWord()
{
    ClearSelection();
    if (cursorIndex == Length())
        return;
    // FindNextWord returns its argument when no separator follows, which means the caret is in the
    // last word. The rest of the text is then deleted. The caret needs no move, as everything
    // removed lies after it.
    int32_t n = FindNextWord(cursorIndex);
    if (n == cursorIndex)
        n = Length();
    std::u16string chars(TextChars());
    chars.erase(static_cast<size_t>(cursorIndex), static_cast<size_t>(n - cursorIndex));
    ReplaceText(std::move(chars));
}

void dfTextbox::MoveToPreviousChar()
{
    ClearSelection();
    SetCursorIndex(cursorIndex - 1);
}

void dfTextbox::MoveToNextChar()
{
    ClearSelection();
    SetCursorIndex(cursorIndex + 1);
}

void dfTextbox::MoveToStart()
{
    ClearSelection();
    SetCursorIndex(0);
}

void dfTextbox::MoveToEnd()
{
    ClearSelection();
    SetCursorIndex(Length());
}

void dfTextbox::MoveToPreviousWord()
{
    ClearSelection();
    if (cursorIndex == 0)
        return;
    SetCursorIndex(FindPreviousWord(cursorIndex));
}

void dfTextbox::MoveToNextWord()
{
    ClearSelection();
    if (cursorIndex == Length())
        return;
    // In the last word FindNextWord returns the index it was given, so the caret stays where it is
    // instead of jumping to the end.
    SetCursorIndex(FindNextWord(cursorIndex));
}

// The caret marks the moving edge of the selection and the other edge stays fixed. From an empty
// selection with the caret at 4 this gives 3 to 4, then 2 to 4. SelectNextChar then finds the
// caret on the start edge and shrinks the range back to 3 to 4. The edge is compared with the old
// caret, so the caret must move last.
void dfTextbox::SelectPreviousChar()
{
    if (cursorIndex == 0)
        return;
    if (selectionStart == selectionEnd)
    {
        selectionStart = cursorIndex - 1;
        selectionEnd = cursorIndex;
    }
    else if (selectionStart == cursorIndex)
        selectionStart = cursorIndex - 1;
    else if (selectionEnd == cursorIndex)
        selectionEnd = cursorIndex - 1;
    SetCursorIndex(cursorIndex - 1);
}

void dfTextbox::SelectNextChar()
{
    if (cursorIndex == Length())
        return;
    if (selectionStart == selectionEnd)
    {
        // Starts a new range from the caret. The early return above guarantees that there is a
        // character at cursorIndex, so the end can't pass the text.
        selectionStart = cursorIndex;
        selectionEnd = cursorIndex + 1;
    }
    else if (selectionEnd == cursorIndex)
        selectionEnd = cursorIndex + 1;
    else if (selectionStart == cursorIndex)
        selectionStart = cursorIndex + 1;
    SetCursorIndex(cursorIndex + 1);
}

void dfTextbox::SelectPreviousWord()
{
    if (cursorIndex == 0)
        return;
    // The word start serves as both the new edge and the new caret. With nothing selected in "one
    // two" and the caret at 7, the selection becomes 4 to 7 and the caret goes to 4.
    const int32_t w = FindPreviousWord(cursorIndex);
    if (selectionStart == selectionEnd)
    {
        selectionStart = w;
        selectionEnd = cursorIndex;
    }
    else if (selectionStart == cursorIndex)
        selectionStart = w;
    else if (selectionEnd == cursorIndex)
        selectionEnd = w;
    SetCursorIndex(w);
}

void dfTextbox::SelectNextWord()
{
    if (cursorIndex == Length())
        return;
    // When no later word exists this equals cursorIndex, and the bounds and the caret stay as they
    // are.
    const int32_t w = FindNextWord(cursorIndex);
    if (selectionStart == selectionEnd)
    {
        selectionStart = cursorIndex;
        selectionEnd = w;
    }
    else if (selectionEnd == cursorIndex)
        selectionEnd = w;
    else if (selectionStart == cursorIndex)
        selectionStart = w;
    SetCursorIndex(w);
}

// The fixed edge becomes the end of the new range. If the caret was on the end edge, the old start
// is that fixed edge: 2 to 5 with the caret at 5 becomes 0 to 2. That is why selectionEnd is
// settled before selectionStart is overwritten with 0.
void dfTextbox::SelectToStart()
{
    if (cursorIndex == 0)
        return;
    if (selectionStart == selectionEnd)
        selectionEnd = cursorIndex;
    else if (selectionEnd == cursorIndex)
        selectionEnd = selectionStart;
    selectionStart = 0;
    SetCursorIndex(0);
}

// Mirror of SelectToStart. In a text of 8 characters, 2 to 5 with the caret at 2 becomes 5 to 8,
// since the old end is the fixed edge. ShowKeyboard also uses it to bring the caret to the end.
void dfTextbox::SelectToEnd()
{
    if (cursorIndex == Length())
        return;
    if (selectionStart == selectionEnd)
        selectionStart = cursorIndex;
    else if (selectionStart == cursorIndex)
        selectionStart = selectionEnd;
    selectionEnd = Length();
    SetCursorIndex(Length());
}

// Skips the rest of the current word, then the separators after it, and returns the start of the
// next word: in "one  two" index 0 gives 5. If the text ends before a separator is found, the
// given index comes back as the sign that there is no next word. Trailing separators lead to the
// text length.
int32_t dfTextbox::FindNextWord(int32_t index)
{
    const std::u16string_view chars = TextChars();
    const int32_t length = Length();
    int32_t i = VelmoEngine::Mathf::Max(0, index);
    while (i < length && !textboximpl::BoxIsWordSeparator(chars[static_cast<size_t>(i)]))
        ++i;
    if (i >= length)
        return index;
    while (i < length && textboximpl::BoxIsWordSeparator(chars[static_cast<size_t>(i)]))
        ++i;
    return i;
}

// Works backwards in the opposite order: separators just before the index first, then the word
// before them. It looks at i - 1 because the index lies between two characters. From inside a word
// it returns that word's start, and 0 when nothing precedes.
int32_t dfTextbox::FindPreviousWord(int32_t index)
{
    const std::u16string_view chars = TextChars();
    int32_t i = VelmoEngine::Mathf::Clamp(index, 0, Length());
    while (i > 0 && textboximpl::BoxIsWordSeparator(chars[static_cast<size_t>(i - 1)]))
        --i;
    while (i > 0 && !textboximpl::BoxIsWordSeparator(chars[static_cast<size_t>(i - 1)]))
        --i;
    return i;
}

void dfTextbox::SelectWordAtIndex(int32_t index)
{
    const int32_t length = Length();
    if (length == 0)
        return;
    const std::u16string_view chars = TextChars();
    // A pointer position past the last character gives an index equal to the length, so it is
    // pulled back to a real character before the lookup.
    index = VelmoEngine::Mathf::Clamp(index, 0, length - 1);
    if (textboximpl::BoxIsLetterOrDigit(chars[static_cast<size_t>(index)]))
    {
        // Grows the range in both directions over letters and digits. In "ab cd1 e" index 4 gives
        // start 3 and end 6, the end being one past the last character.
        int32_t start = index;
        while (start > 0 && textboximpl::BoxIsLetterOrDigit(chars[static_cast<size_t>(start - 1)]))
            --start;
        int32_t end = index;
        while (end < length && textboximpl::BoxIsLetterOrDigit(chars[static_cast<size_t>(end)]))
            ++end;
        selectionStart = start;
        selectionEnd = end;
    }
    else
    {
        selectionStart = index;
        selectionEnd = index + 1;
        mouseSelectionAnchor = 0;
    }
    cursorIndex = selectionStart;
    Invalidate();
}

// The selection goes first, which also makes room in a full box: with maxLength 4 and "abcd" with
// 1 to 3 selected, typing X gives "aXd". Replacing a selection therefore notifies twice, once for
// the deletion and once for the insertion. A character that doesn't fit is dropped, yet the key
// still counts as used.
void dfTextbox::InsertCharacter(managed::Ref<dfKeyEventArgs> args)
{
    DeleteSelection();
    if (Length() < maxLength)
    {
        std::u16string chars(TextChars());
        chars.insert(chars.begin() + cursorIndex, args->get_Character());
        ++cursorIndex;
        ReplaceText(std::move(chars));
    }
    args->Use();
}

void dfTextbox::PasteAtCursor(managed::Ref<managed::String> clipData)
{
    DeleteSelection();
    std::u16string chars(TextChars());
    for (char16_t c : TextControls::Chars(clipData))
    {
        // Codes 0 to 31 are skipped, which includes tabs and line breaks, so a clip of several
        // lines is joined into one.
        if (c <= 31)
            continue;
        chars.insert(chars.begin() + cursorIndex, c);
        ++cursorIndex;
    }
    // The limit cuts the end of the combined text, not of the clip. With maxLength 5, pasting
    // "XYZ" at 1 into "abcd" makes "aXYZbcd", which is cut to "aXYZb".
    if (static_cast<int32_t>(chars.size()) > maxLength)
        chars.resize(static_cast<size_t>(maxLength));
    text = Str(std::move(chars));
    const int32_t caret = cursorIndex;
    cursorIndex = VelmoEngine::Mathf::Min(cursorIndex, Length());
    SetCursorIndex(caret);
    OnTextChanged();
    Invalidate();
}

// A password field's selection is copied in clear; no key calls this.
void dfTextbox::CopySelectionToClipboard()
{
    // With nothing selected the clipboard keeps its content.
    if (selectionStart == selectionEnd)
        return;
    dfClipboardHelper::set_Clipboard(get_SelectedText());
}

void dfTextbox::CutSelectionToClipboard()
{
    // The copy has to come first, because DeleteSelection removes the text and clears the range
    // that the copy reads.
    CopySelectionToClipboard();
    DeleteSelection();
}

// ---- Keys --------------------------------------------------------------------------------------------------

void dfTextbox::OnTabKeyPressed(managed::Ref<dfKeyEventArgs> args)
{
    if (!acceptsTab)
    {
        dfInteractiveBase::OnTabKeyPressed(args);
        return;
    }
    dfInteractiveBase::OnKeyPress(args);
    if (args->get_Used())
        return;
    args->set_Character(u'\t');
    InsertCharacter(args);
}

void dfTextbox::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    // A read-only box stops here, so the base class's key-down handling doesn't run for it at all.
    if (readOnly)
        return;
    dfInteractiveBase::OnKeyDown(args);
}

void dfTextbox::OnKeyPress(managed::Ref<dfKeyEventArgs> args) { dfInteractiveBase::OnKeyPress(args); }

// ---- Pointer -----------------------------------------------------------------------------------------------

int32_t dfTextbox::GetCharIndexAtPointer(managed::Ref<dfMouseEventArgs> args)
{
    const VelmoEngine::Vector2 p = GetHitPosition(args);
    const float u = PixelsToUnits();
    float x = leftOffset / u;
    int32_t result = scrollIndex;
    // Before the first text render there are no widths, and the first visible index is the answer.
    if (!charWidths)
        return result;
    for (int32_t i = scrollIndex; i < charWidths->GetLength(); ++i)
    {
        x += (*charWidths)[i] / u;
        if (x < p.x)
            ++result;
    }
    return result;
}

namespace textboximpl {
bool BoxLeftButton(const managed::Ref<dfMouseEventArgs>& args)
{
    return dfFlagExtensions::IsFlagSet(args->get_Buttons(), dfMouseButtons::Left);
}
} // namespace textboximpl

void dfTextbox::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    // An event that started at another control is passed to the base class without touching the
    // caret or the selection.
    if (args->get_Source().Get() != static_cast<dfControl*>(this))
    {
        dfInteractiveBase::OnMouseDown(args);
        return;
    }
    if (!readOnly && textboximpl::BoxLeftButton(args))
    {
        const float now = VelmoEngine::Time::get_realtimeSinceStartup();
        const bool focused = get_HasFocus();
        // A focused box ignores presses in the first 0.25 seconds after gaining focus, so the
        // click that brought the focus doesn't undo the selection made by selectOnFocus. An
        // unfocused box without selectOnFocus places the caret at once.
        const bool proceed = ((focused || selectOnFocus) && now - whenGotFocus > 0.25f) || (!focused && !selectOnFocus);
        if (proceed)
        {
            const int32_t index = GetCharIndexAtPointer(args);
            if (index != cursorIndex)
            {
                cursorIndex = index;
                cursorShown = true;
                Invalidate();
                args->Use();
            }
            // The press collapses the selection to the caret and fixes the anchor from which
            // OnMouseMove stretches it.
            mouseSelectionAnchor = cursorIndex;
            selectionStart = cursorIndex;
            selectionEnd = cursorIndex;
            // OnDoubleClick stores its time in tripleClickTimer, so a further press within 0.25
            // seconds is the third click and selects everything. Clearing the timer keeps the
            // following press from counting again. This must come after the collapse above, which
            // would otherwise wipe the selection.
            if (now - tripleClickTimer < 0.25f)
            {
                SelectAll();
                tripleClickTimer = 0.0f;
            }
        }
    }
    dfInteractiveBase::OnMouseDown(args);
}

void dfTextbox::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    if (args->get_Source().Get() == static_cast<dfControl*>(this) && !readOnly && get_HasFocus() && textboximpl::BoxLeftButton(args))
    {
        const int32_t index = GetCharIndexAtPointer(args);
        if (index != cursorIndex)
        {
            cursorIndex = index;
            cursorShown = true;
            Invalidate();
            args->Use();
            // Min and max keep the range ordered whichever way the drag goes. With the anchor at
            // 5, dragging to 2 selects 2 to 5 and dragging to 7 selects 5 to 7. While the index is
            // unchanged, the event goes on to the base class instead.
            selectionStart = VelmoEngine::Mathf::Min(mouseSelectionAnchor, index);
            selectionEnd = VelmoEngine::Mathf::Max(mouseSelectionAnchor, index);
            return;
        }
    }
    dfInteractiveBase::OnMouseMove(args);
}

void dfTextbox::OnDoubleClick(managed::Ref<dfMouseEventArgs> args)
{
    const float now = VelmoEngine::Time::get_realtimeSinceStartup();
    // Recorded for any double click, even when no word gets selected, because OnMouseDown measures
    // the third click from it.
    tripleClickTimer = now;
    if (args->get_Source().Get() == static_cast<dfControl*>(this) && !readOnly && get_HasFocus() && textboximpl::BoxLeftButton(args) &&
        now - whenGotFocus > 0.5f)
        SelectWordAtIndex(GetCharIndexAtPointer(args));
    dfInteractiveBase::OnDoubleClick(args);
}

void dfTextbox::OnClick(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnClick(args);
    // Focus is requested after the base class's click handling and before the keyboard is shown,
    // as Update reads the keyboard only while the box has focus.
    Focus();
    if (useMobileKeyboard && mobileKeyboardTrigger == dfMobileKeyboardTrigger::ShowOnClick)
        ShowKeyboard();
}

// ---- Focus and keyboard ------------------------------------------------------------------------------------

void dfTextbox::ShowKeyboard()
{
    // SelectToEnd extends from the caret, so an older selection is dropped first. With the caret
    // at 2 in a text of 5 characters the selection becomes 2 to 5; with the caret already at the
    // end it stays empty.
    ClearSelection();
    SelectToEnd();
    VelmoEngine::TouchScreenKeyboard::set_hideInput(mobileHideInputField);
    mobileKeyboard = VelmoEngine::TouchScreenKeyboard::Open(text, mobileKeyboardType, mobileAutoCorrect, false, displayAsPassword);
}

void dfTextbox::OnEnterFocus(managed::Ref<dfFocusEventArgs> args)
{
    dfInteractiveBase::OnEnterFocus(args);
    // Taken before any editing, this is the text that OnCancel restores. It is saved for read-only
    // boxes too.
    undoText = text;
    if (!readOnly)
    {
        whenGotFocus = VelmoEngine::Time::get_realtimeSinceStartup();
        // Stopping the running coroutines first keeps a second blink from toggling cursorShown
        // against the new one.
        StopAllCoroutines();
        StartCoroutine(MakeCursorBlink());
        if (selectOnFocus)
        {
            selectionStart = 0;
            selectionEnd = Length();
        }
        else
        {
            // The bounds are set directly instead of through ClearSelection, which leaves
            // mouseSelectionAnchor alone. An anchor set by an earlier press therefore survives the
            // focus change.
            selectionStart = 0;
            selectionEnd = 0;
        }
        // An open keyboard is not opened twice. ShowKeyboard replaces the selection made just
        // above, so it has to run after it.
        if (useMobileKeyboard && !mobileKeyboard && mobileKeyboardTrigger == dfMobileKeyboardTrigger::ShowOnFocus)
            ShowKeyboard();
    }
    Invalidate();
}

void dfTextbox::OnLeaveFocus(managed::Ref<dfFocusEventArgs> args)
{
    dfInteractiveBase::OnLeaveFocus(args);
    if (mobileKeyboard)
    {
        // Dropping the reference also stops Update from polling the keyboard, so losing focus this
        // way neither submits nor cancels.
        mobileKeyboard->set_active(false);
        mobileKeyboard = nullptr;
    }
    StopAllCoroutines();
    // The blink was stopped from outside and never reaches its own last line, so the caret has to
    // be hidden here.
    cursorShown = false;
    ClearSelection();
    Invalidate();
    whenGotFocus = 0.0f;
}

// A coroutine that shows the caret at once and flips it after each wait of cursorBlinkTime, asking
// for a redraw each time. It ends by itself, with the caret hidden, when the focus leaves the box
// and its children. Outside play mode it ends at once.
managed::Ref<managed::IEnumerator> dfTextbox::MakeCursorBlink()
{
    if (!VelmoEngine::Application::get_isPlaying())
        co_return;
    cursorShown = true;
    while (get_ContainsFocus())
    {
        co_yield managed::New<VelmoEngine::WaitForSeconds>(cursorBlinkTime);
        cursorShown = !cursorShown;
        Invalidate();
    }
    cursorShown = false;
}

// ---- Engine messages ---------------------------------------------------------------------------------------

void dfTextbox::Update()
{
    dfInteractiveBase::Update();
    if (VelmoEngine::Application::get_isEditor() || !get_HasFocus() || !mobileKeyboard)
        return;
    // A cancelled keyboard reports done as well: cancel is asked first, or it would submit.
    if (mobileKeyboard->get_wasCanceled())
    {
        mobileKeyboard = nullptr;
        OnCancel();
    }
    else if (mobileKeyboard->get_done())
    {
        ClearSelection();
        // The text is read while the keyboard reference still exists. The reference is cleared
        // before OnSubmit, so a handler already finds the box without a keyboard.
        set_Text(mobileKeyboard->get_text());
        mobileKeyboard = nullptr;
        OnSubmit();
    }
    else if (mobileHideInputField)
    {
        // With the input field hidden, the box itself mirrors the typing on each update. set_Text
        // puts the caret at 0 when the text changed, so it is moved to the end afterwards.
        set_Text(mobileKeyboard->get_text());
        MoveToEnd();
    }
}

// Without a root there is no default font to take.
void dfTextbox::OnEnable()
{
    if (!padding)
        padding = VelmoEngine::RectOffset::Create();
    dfInteractiveBase::OnEnable();
    // Only a box without any size gets 100 by 20; a size set before is kept.
    if (get_Size().get_magnitude() == 0.0f)
        set_Size(VelmoEngine::Vector2(100.0f, 20.0f));
    cursorShown = false;
    scrollIndex = 0;
    cursorIndex = 0;
    if (VelmoEngine::Application::get_isPlaying() && (!font || !font->get_IsValid()))
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            font = manager->get_DefaultFont();
    }
}

void dfTextbox::Awake()
{
    dfInteractiveBase::Awake();
    // Recorded once as the reference size that GetTextScaleMultiplier passes on for the scale
    // modes.
    startSize = get_Size();
}

// A text box created unsized has no reference height: its text keeps scale 1.
float dfTextbox::GetTextScaleMultiplier()
{
    return TextScaleMultiplier(textScaleMode, startSize);
}

// ---- Rendering ---------------------------------------------------------------------------------------------

managed::Ref<managed::String> dfTextbox::PasswordDisplayText()
{
    // One mask character per text unit keeps the lengths equal, so the caret, scroll and selection
    // indices fit the masked text too. It reads the first mask character directly and needs a
    // non-empty passwordChar, which RenderText tests before calling.
    return Str(std::u16string(static_cast<size_t>(Length()), passwordChar->GetChars()[0]));
}

managed::Ref<dfList<managed::Ref<dfRenderData>>> dfTextbox::RenderBuffers()
{
    // get_Font does more than test: it fills the font field, which RenderText then uses directly.
    // A null result means there is nothing to draw.
    if (!get_Atlas() || !get_Font() || !isVisible)
        return nullptr;
    if (!renderData)
    {
        // A disable gave the control's buffer back; the text buffer stays the control's.
        renderData = dfRenderData::Obtain();
        if (!textRenderData)
            textRenderData = dfRenderData::Obtain();
        // A newly obtained buffer holds none of this control's geometry, so the full rebuild below
        // is forced.
        isControlInvalidated = true;
    }
    const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
    // When just the transform may have changed, the existing geometry is kept and only the matrix
    // is passed on.
    if (!isControlInvalidated)
    {
        MoveRenderBuffers(*buffers, matrix);
        return buffers;
    }
    ResetRenderBuffers(*buffers, {renderData, textRenderData}, atlas->get_Material(), matrix);
    // The background goes into renderData first. RenderText then appends the caret or selection
    // quad to the same buffer after it, while the glyphs go into textRenderData.
    RenderBackground();
    RenderText(textRenderData);
    isControlInvalidated = false;
    UpdateCollider();
    return buffers;
}

namespace textboximpl {
// Sums the widths from the first index up to, but not including, the second, and stops at the end
// of the array, so an end index past the text is allowed. An empty range gives 0.
float BoxSumWidths(const managed::Ref<managed::Array<float>>& widths, int32_t from, int32_t to)
{
    float sum = 0.0f;
    for (int32_t i = from; i < to && i < widths->GetLength(); ++i)
        sum += (*widths)[i];
    return sum;
}
} // namespace textboximpl

void dfTextbox::RenderText(const managed::Ref<dfRenderData>& buffer)
{
    const float u = PixelsToUnits();
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    const VelmoEngine::Vector2 area(size.x - static_cast<float>(pad->get_left() + pad->get_right()),
                       size.y - static_cast<float>(pad->get_top() + pad->get_bottom()));
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    // Upper left corner of the text area inside the padding. Y grows upwards, so the top padding
    // is subtracted. The sum is made in pixels and scaled to units once at the end.
    const VelmoEngine::Vector3 origin = VelmoEngine::Vector3::op_Multiply(
        VelmoEngine::Vector3(upperLeft.x + static_cast<float>(pad->get_left()), upperLeft.y - static_cast<float>(pad->get_top()),
                0.0f),
        u);
    // An empty mask character shows the text in clear, as documented.
    managed::Ref<managed::String> displayed = displayAsPassword && !TextControls::IsEmpty(passwordChar) ? PasswordDisplayText() : text;
    const VelmoEngine::Color32 color = get_IsEnabled() ? textColor : get_DisabledColor();

    dfRendererScope renderer(font->ObtainRenderer());
    renderer->WordWrap = false;
    renderer->MaxSize = area;
    renderer->PixelRatio = u;
    renderer->TextScale = textScale * GetTextScaleMultiplier();
    renderer->VectorOffset = origin;
    renderer->MultiLine = false;
    renderer->ProcessMarkup = false;
    renderer->OverrideMarkupColors = false;
    // Fixed to left whatever textAlign says: the alignment is worked out below as leftOffset, so
    // the renderer must not align a second time.
    renderer->TextAlign = dfTextAlignment::Left;
    renderer->DefaultColor = color;
    renderer->BottomColor = std::optional<VelmoEngine::Color32>(color);
    renderer->Opacity = CalculateOpacity();
    renderer->Shadow = shadow;
    renderer->ShadowColor = shadowColor;
    renderer->ShadowOffset = shadowOffset;

    const int32_t length = static_cast<int32_t>(displayed->GetLength());
    // The text can become shorter without the caret being moved, as in OnCancel. Both indices are
    // therefore limited again here, before they are used for the widths and for the Substring at
    // the end.
    cursorIndex = VelmoEngine::Mathf::Min(cursorIndex, length);
    scrollIndex = VelmoEngine::Mathf::Min(VelmoEngine::Mathf::Min(scrollIndex, cursorIndex), length);
    // Kept in a field because GetCharIndexAtPointer needs the same widths between renders.
    charWidths = renderer->GetCharacterWidths(displayed);
    const float available = area.x * u;
    leftOffset = 0.0f;
    if (textAlign == dfTextAlignment::Left)
    {
        float w = textboximpl::BoxSumWidths(charWidths, scrollIndex, cursorIndex);
        // Scrolls right until the caret is strictly inside the area. With 50 available, widths of
        // 10, scrollIndex 0 and the caret at 7, the sum falls from 70 to 40 and scrollIndex ends
        // at 3.
        while (w >= available && scrollIndex < cursorIndex)
        {
            w -= (*charWidths)[scrollIndex];
            ++scrollIndex;
        }
    }
    else
    {
        // For centred and right-aligned text the first visible character is found anew on each
        // render, walking back from the caret. The inner Min keeps the index on a real character
        // when the caret is at the end, and the outer Max turns the -1 of an empty text into 0.
        scrollIndex = VelmoEngine::Mathf::Max(0, VelmoEngine::Mathf::Min(cursorIndex, length - 1));
        float w = 0.0f;
        // Stopping 1.25 font sizes short leaves room for the character the index stops on, whose
        // width is not in the sum. With 100 available, font size 16 and widths of 10, the walk
        // from a caret at 12 of 12 stops at a sum of 80 with scrollIndex 3.
        const float tolerance = 1.25f * static_cast<float>(font->get_FontSize()) * u;
        while (scrollIndex >= 1 && w < available - tolerance)
        {
            w += (*charWidths)[scrollIndex];
            --scrollIndex;
        }
        const float textWidth = length == 0 ? 0.0f : textboximpl::BoxSumWidths(charWidths, scrollIndex, length);
        // Spare room is halved for centring and used whole for right alignment. Nine visible
        // characters of width 10 in an area of 100 give an offset of 5 or 10. Text wider than the
        // area gives 0 rather than a negative offset.
        leftOffset = textAlign == dfTextAlignment::Center ? VelmoEngine::Mathf::Max(0.0f, (available - textWidth) * 0.5f)
                                                          : VelmoEngine::Mathf::Max(0.0f, available - textWidth);
        VelmoEngine::Vector3 offset = renderer->VectorOffset;
        offset.x += leftOffset;
        renderer->VectorOffset = offset;
    }
    // The caret is drawn only when nothing is selected. Both calls receive the final scrollIndex
    // and leftOffset, so they must come after the scrolling above.
    if (selectionEnd != selectionStart)
        RenderSelection(scrollIndex, charWidths, leftOffset);
    else if (cursorShown)
        RenderCaret(scrollIndex, cursorIndex, charWidths, leftOffset);
    renderer->Render(displayed->Substring(scrollIndex), buffer);
}

void dfTextbox::AppendQuad(const VelmoEngine::Vector3 (&corners)[4], VelmoEngine::Color32 color, const VelmoEngine::Vector2 (&uvs)[4])
{
    // The vertex count is taken before anything is added, so the triangle indices point at the
    // four new vertices. Positions, colours and texture coordinates are added in step and must
    // stay equal in number. Callers pass corners and coordinates in the same order, starting at
    // the upper left and going clockwise.
    const int32_t base = renderData->Vertices->get_Count();
    for (int32_t offset : dfSprite::TriangleIndices)
        renderData->Triangles->Add(base + offset);
    for (int32_t i = 0; i < 4; ++i)
    {
        renderData->Vertices->Add(corners[i]);
        renderData->Colors->Add(color);
        renderData->UV->Add(uvs[i]);
    }
}

void dfTextbox::RenderSelection(int32_t first, const managed::Ref<FloatArray>& widths, float offset)
{
    // The selection is drawn with an atlas sprite; without a sprite name or a matching atlas item
    // nothing is drawn. RenderCaret has the same condition and uses the same sprite.
    if (TextControls::IsEmpty(selectionSprite) || !atlas)
        return;
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(selectionSprite);
    if (!item)
        return;
    const float u = PixelsToUnits();
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    const float maxX = (size.x - static_cast<float>(pad->get_horizontal())) * u;
    const int32_t length = widths->GetLength();
    int32_t last = length;
    float accumulated = 0.0f;
    // Finds the end of the visible characters, counting one that is partly cut off. With first 2,
    // widths of 10 and 35 available, the sum passes the limit at index 5, so last becomes 6.
    for (int32_t i = first; i < length; ++i)
    {
        accumulated += (*widths)[i];
        if (accumulated > maxX)
        {
            last = i + 1;
            break;
        }
    }
    if (last < selectionStart || selectionEnd < first)
        return;
    // From here the range is limited to the visible part. With first 3, widths of 10 and a
    // selection of 1 to 6, a is 3 and b is 6, so the quad runs from 0 to 30.
    const int32_t a = VelmoEngine::Mathf::Max(first, selectionStart);
    if (last < a)
        return;
    const int32_t b = VelmoEngine::Mathf::Min(selectionEnd, last);
    if (b <= first)
        return;
    const float left = textboximpl::BoxSumWidths(widths, first, a);
    const float right = textboximpl::BoxSumWidths(widths, first, b);

    // Vertically the quad keeps clear of the background sprite's border; the padding stands in
    // when there is no background sprite.
    managed::Ref<VelmoEngine::RectOffset> insets = pad;
    if (managed::Ref<dfAtlas::ItemInfo> background = GetBackgroundSprite())
        insets = background->Border;
    const VelmoEngine::Vector3 upperLeft = VelmoEngine::Vector3::op_Multiply(dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size), u);
    const float x0 = left + offset + static_cast<float>(pad->get_left()) * u;
    const float x1 = x0 + VelmoEngine::Mathf::Min(right - left, maxX);
    const float y0 = -static_cast<float>(insets->get_top() + 1) * u;
    // Works out to one pixel inside the bottom inset. With height 20 and insets of 2, y0 is at -3
    // pixels and y1 at -3 - 20 + 6 = -17.
    const float y1 = y0 - size.y * u + static_cast<float>(insets->get_top() + insets->get_bottom() + 2) * u;
    const VelmoEngine::Vector3 corners[4] = {VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x0, y0, 0.0f), upperLeft),
                                VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x1, y0, 0.0f), upperLeft),
                                VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x1, y1, 0.0f), upperLeft),
                                VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x0, y1, 0.0f), upperLeft)};
    const VelmoEngine::Rect region = item->Region;
    // The size of one sprite pixel in texture coordinates. The corners are drawn in by that much
    // on each side, so the outermost pixels of the sprite are not stretched over the selection.
    const float dx = region.width / item->SizeInPixels.x;
    const float dy = region.height / item->SizeInPixels.y;
    const VelmoEngine::Vector2 uvs[4] = {VelmoEngine::Vector2(region.get_xMin() + dx, region.get_yMax() - dy),
                            VelmoEngine::Vector2(region.get_xMax() - dx, region.get_yMax() - dy),
                            VelmoEngine::Vector2(region.get_xMax() - dx, region.get_yMin() + dy),
                            VelmoEngine::Vector2(region.get_xMin() + dx, region.get_yMin() + dy)};
    AppendQuad(corners, ApplyOpacity(selectionBackground), uvs);
}

void dfTextbox::RenderCaret(int32_t first, int32_t caret, const managed::Ref<FloatArray>& widths, float offset)
{
    if (TextControls::IsEmpty(selectionSprite) || !atlas)
        return;
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(selectionSprite);
    if (!item)
        return;
    const float u = PixelsToUnits();
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    // The sum of widths is rarely a whole number of pixels, so the position is quantized to the
    // pixel size to keep a thin caret crisp.
    const float x = dfNumberExtensions::Quantize(
        textboximpl::BoxSumWidths(widths, first, caret) + offset + static_cast<float>(pad->get_left()) * u, u);
    const float y = -static_cast<float>(pad->get_top()) * u;
    const float width = static_cast<float>(cursorWidth) * u;
    // The caret fills the height between the top and bottom padding, whatever the font size or
    // text scale.
    const float height = (size.y - static_cast<float>(pad->get_vertical())) * u;
    const VelmoEngine::Vector3 upperLeft = VelmoEngine::Vector3::op_Multiply(dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size), u);
    const VelmoEngine::Vector3 corners[4] = {VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x, y, 0.0f), upperLeft),
                                VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x + width, y, 0.0f), upperLeft),
                                VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x + width, y - height, 0.0f), upperLeft),
                                VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3(x, y - height, 0.0f), upperLeft)};
    const VelmoEngine::Rect region = item->Region;
    const VelmoEngine::Vector2 uvs[4] = {VelmoEngine::Vector2(region.get_xMin(), region.get_yMax()), VelmoEngine::Vector2(region.get_xMax(), region.get_yMax()),
                            VelmoEngine::Vector2(region.get_xMax(), region.get_yMin()), VelmoEngine::Vector2(region.get_xMin(), region.get_yMin())};
    AppendQuad(corners, ApplyOpacity(cursorColor), uvs);
}

} // namespace GuiKit
