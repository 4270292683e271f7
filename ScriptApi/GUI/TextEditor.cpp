/*
 * Edits and draws a text field's string, held in a GUIContent, through two indices: caretIndex is
 * the end that moves, anchorIndex the other end of the selection, in either order and equal when
 * nothing is selected. Moves and extensions find the new index either by scanning characters or by
 * asking the style which index lies at a pixel, and mostly end in ScrollToCaret. Edits build a
 * complete new string, swap it in through SetText and then repair the indices themselves. Execute
 * maps an operation value to these methods, and DrawText borrows the content and style for one
 * draw and puts their state back.
 */
#include "ScriptApi/GUI/TextEditor.h"

#include "ScriptApi/GUI/GUI.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/Input.h"

#include "Platform/Managed/Char.h"
#include "Platform/Managed/Class.h"

#include <algorithm>
#include <string>

namespace VelmoEngine {

// Content, its string and the style are all present from the start, but scripts can clear them
// later, which is why Text, SetText and GeometryStyle each handle a missing one.
TextEditor::TextEditor() : content(managed::New<GUIContent>()), style(GUIStyle::get_none())
{
    content->m_Text = managed::String::FromUtf8("");
}

using managed::Ref;
using managed::String;
using TextEditOp = TextEditor::TextEditOp;

namespace {

// Word operations compare these kinds for equality only.
enum class CharKind
{
    WordChar,
    Punctuation,
    Space,
};

// The apostrophe keeps "don't" one word. An underscore is not a letter or digit, so "a_b" is three
// runs: word, punctuation, word.
bool IsWordChar(char16_t c) { return managed::Char::IsLetterOrDigit(c) || c == u'\''; }

CharKind KindOf(char16_t c)
{
    if (managed::Char::IsWhiteSpace(c))
        return CharKind::Space;
    return IsWordChar(c) ? CharKind::WordChar : CharKind::Punctuation;
}

// Indices and lengths count UTF-16 units, so a character stored as a surrogate pair takes two of
// them.
int32_t Length(const std::u16string& text) { return static_cast<int32_t>(text.size()); }

// The last line feed at or before start, or -1: a start past the end searches from the last character.
int32_t LastLineFeedAtOrBefore(const std::u16string& text, int32_t start)
{
    for (int32_t i = std::min(start, Length(text) - 1); i >= 0; --i)
        if (text[static_cast<size_t>(i)] == u'\n')
            return i;
    // Callers rely on this -1: adding one gives 0, the start of the first line, with no separate
    // case for a text without line feeds.
    return -1;
}

// The first line feed at or after start, or -1.
int32_t FirstLineFeedAtOrAfter(const std::u16string& text, int32_t start)
{
    for (int32_t i = std::max(start, 0); i < Length(text); ++i)
        if (text[static_cast<size_t>(i)] == u'\n')
            return i;
    return -1;
}

// The word scans take a start clamped into the text: a script may leave an end outside it.
int32_t NextSeparator(const std::u16string& text, int32_t p)
{
    // Skips anything that is not a word character first, then the word, and so stops right after a
    // word: in "ab, cd", 0 gives 2 and 2 gives 6.
    const int32_t length = Length(text);
    p = std::clamp(p, 0, length);
    while (p < length && !IsWordChar(text[static_cast<size_t>(p)]))
        ++p;
    while (p < length && IsWordChar(text[static_cast<size_t>(p)]))
        ++p;
    return p;
}

// The mirror of NextSeparator: steps back over separators, then over the word, and returns the
// word's first index. In "ab, cd", 6 gives 4 and 4 gives 0.
int32_t PreviousSeparator(const std::u16string& text, int32_t p)
{
    p = std::clamp(p, 0, Length(text)) - 1;
    while (p > 0 && !IsWordChar(text[static_cast<size_t>(p)]))
        --p;
    while (p >= 0 && IsWordChar(text[static_cast<size_t>(p)]))
        --p;
    return p + 1;
}

// A tab or a line feed is a word of its own; a space run is skipped with the word before it.
int32_t StartOfNextWord(const std::u16string& text, int32_t p)
{
    const int32_t length = Length(text);
    p = std::clamp(p, 0, length);
    if (p >= length)
        return p;
    const char16_t ch = text[static_cast<size_t>(p)];
    // In "ab  cd", 0 runs over the word to 2 and then over the spaces to 4. In "ab\tcd", 0 stops
    // at the tab, 2, and the next call steps past it to 3.
    const CharKind kind = KindOf(ch);
    if (kind != CharKind::Space)
    {
        ++p;
        while (p < length && KindOf(text[static_cast<size_t>(p)]) == kind)
            ++p;
    }
    else if (ch == u'\t' || ch == u'\n')
        return p + 1;
    if (p == length)
        return p;
    const char16_t next = text[static_cast<size_t>(p)];
    if (next == u' ')
    {
        // A space has to open the run, but any white space then continues it, line feeds included:
        // "ab \ncd" from 0 gives 4.
        while (p < length && managed::Char::IsWhiteSpace(text[static_cast<size_t>(p)]))
            ++p;
    }
    return p;
}

// Returns the start of the word before p, despite the name: in "ab  cd", 4 skips both spaces and
// gives 0. Only plain spaces are skipped, so a tab or line feed just before p is a stop of its
// own: in "ab\ncd", 3 gives 2.
int32_t EndOfPreviousWord(const std::u16string& text, int32_t p)
{
    p = std::min(p, Length(text));
    if (p <= 0)
        return 0;
    --p;
    while (p > 0 && text[static_cast<size_t>(p)] == u' ')
        --p;
    const CharKind kind = KindOf(text[static_cast<size_t>(p)]);
    if (kind != CharKind::Space)
        while (p > 0 && KindOf(text[static_cast<size_t>(p - 1)]) == kind)
            --p;
    return p;
}

// The boundary of the run of one kind that holds p, in direction +1 or -1.
int32_t EndOfRun(const std::u16string& text, int32_t p, int32_t direction)
{
    // Direction -1 gives the run's first index and +1 the index after its last character: in "ab
    // cd", 3 gives 3 and 5. A p outside the text comes back unchanged, even when negative, so
    // DragSelectTo raises its results to 0 afterwards.
    const int32_t length = Length(text);
    if (p >= length || p < 0)
        return p;
    const CharKind kind = KindOf(text[static_cast<size_t>(p)]);
    do
    {
        p += direction;
        if (p < 0)
            return 0;
        if (p >= length)
            return length;
    } while (KindOf(text[static_cast<size_t>(p)]) == kind);
    return direction == 1 ? p : p + 1;
}

// Raising to up to from keeps the count from going negative, and from has to be clamped first
// because std::clamp needs its lower bound at or below the upper. The result is a copy, so it
// stays valid when SetText replaces the string it was cut from.
std::u16string Slice(const std::u16string& text, int32_t from, int32_t to)
{
    const int32_t length = Length(text);
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

} // namespace

int32_t TextEditor::TextLength() { return Length(Text()); }

// Missing content or a missing string reads as empty text. The characters belong to the string
// content holds at the time of the call, so read them again after SetText.
const std::u16string& TextEditor::Text()
{
    static const std::u16string kEmpty;
    return content && content->m_Text ? content->m_Text->GetChars() : kEmpty;
}

// Changes neither the indices nor the cached pixel positions: each caller adjusts those to suit
// its own edit.
void TextEditor::SetText(std::u16string text)
{
    if (!content)
        content = managed::New<GUIContent>();
    content->m_Text = String::FromUtf16(text);
}

// Stands in for a style a script has cleared, so index and pixel lookups still have something to
// measure with. ScrollToCaret does not use it and simply returns when there is no style.
Ref<GUIStyle> TextEditor::GeometryStyle() { return style ? style : GUIStyle::get_none(); }

// The point is in the frame of position with no scrolling applied, so the pointer methods add
// scrollOffset before they call this.
int32_t TextEditor::IndexAt(Vector2 point) { return GeometryStyle()->GetCursorStringIndex(position, content, point); }

Vector2 TextEditor::PixelPositionOf(Rect rect, int32_t index)
{
    return GeometryStyle()->GetCursorPixelPosition(rect, content, index);
}

// Measures both ends only while pixelPosValid is false. An operation that needs fresh positions
// has to call DropCachedPositions first.
void TextEditor::UpdatePixelPositions()
{
    if (pixelPosValid)
        return;
    caretPixelPos = PixelPositionOf(position, caretIndex);
    anchorPixelPos = PixelPositionOf(position, anchorIndex);
    pixelPosValid = true;
}

// A row is what the style lays out on screen, found by pixel, while the line methods search for
// line feeds. A wrapped line therefore has several rows but one line start.
int32_t TextEditor::RowStart(int32_t index)
{
    Vector2 point = PixelPositionOf(position, index);
    point.x = 0.0f;
    return IndexAt(point);
}

int32_t TextEditor::RowEnd(int32_t index)
{
    Vector2 point = PixelPositionOf(position, index);
    // Pushes the point far to the right at the same height, so that the lookup lands on the end of
    // the row.
    point.x += 5000.0f;
    return IndexAt(point);
}

// Scripts can set the ends or shorten the text between calls, so the edits that depend on valid
// ends call this first.
void TextEditor::ClampEnds()
{
    const int32_t length = TextLength();
    caretIndex = std::clamp(caretIndex, 0, length);
    anchorIndex = std::clamp(anchorIndex, 0, length);
}

// Leaves caretIndex and anchorIndex alone, so callers must move them. Both slices are copied
// before SetText swaps the string: removing 1 to 3 from "abcd" leaves "ad".
void TextEditor::RemoveRange(int32_t from, int32_t to)
{
    const std::u16string& text = Text();
    SetText(Slice(text, 0, from) + Slice(text, to, Length(text)));
}

// A multiline field starts with the caret at the beginning, a single-line one with everything
// selected, so that typing replaces the old value.
void TextEditor::GainFocus()
{
    if (multiline)
        caretIndex = anchorIndex = 0;
    else
        SelectAll();
    focused = true;
}

// The caret and anchor keep their values. Only the scroll returns to the start of the text.
void TextEditor::LoseFocus()
{
    focused = false;
    scrollOffset = Vector2(0.0f, 0.0f);
}

// At most one of the two focus changes runs, since they need opposite answers about the keyboard
// control. GainFocus can move both ends, so the clamp comes last.
void TextEditor::SyncFocusAndClamp()
{
    const int32_t keyboardControl = GUIUtility::get_keyboardControl();
    if (focused && controlID != keyboardControl)
        LoseFocus();
    if (!focused && controlID == keyboardControl)
        GainFocus();
    ClampEnds();
    // Limited from above only, because -1 means there is no drop caret and has to survive.
    dropIndex = std::min(dropIndex, TextLength());
}

void TextEditor::ScrollToCaret()
{
    // Scripts may clear the style; there is nothing to measure then.
    if (!style)
        return;
    // The scroll works in the field's own frame; the cache keeps the frame of `position`, which the row moves read.
    const Vector2 caret =
        style->GetCursorPixelPosition(Rect(0.0f, 0.0f, position.width, position.height), content, caretIndex);
    // The measurement above used a rectangle at the origin, so position's corner is added to
    // return to the frame the cache keeps.
    caretPixelPos = Vector2(caret.x + position.x, caret.y + position.y);
    managed::Ref<RectOffset> padding = style->get_padding();
    const float left = static_cast<float>(padding->get_left());
    const float right = static_cast<float>(padding->get_right());
    const float top = static_cast<float>(padding->get_top());
    const float bottom = static_cast<float>(padding->get_bottom());
    const Rect inner(position.x + left, position.y + top, position.width - left - right,
                     position.height - top - bottom);
    // The width is that of the content measured on its own, while the height is measured at the
    // field's width, where wrapping can add rows.
    const Vector2 size(style->CalcSize(content).x, style->CalcHeight(content, position.width));

    if (size.x < position.width)
        scrollOffset.x = 0.0f;
    else
    {
        // Scrolls just far enough to show the caret. With an inner width of 100, a left padding of
        // 4 and no scroll, a caret at 150 moves the offset to 50. A caret then going back to 30 is
        // left of 54, so the offset becomes 26.
        if (scrollOffset.x + inner.width < caret.x + 1.0f)
            scrollOffset.x = caret.x - inner.width;
        if (caret.x < scrollOffset.x + left)
            scrollOffset.x = caret.x - left;
    }

    if (size.y < inner.height)
        scrollOffset.y = 0.0f;
    else
    {
        const float lineHeight = style->get_lineHeight();
        // The whole caret row has to fit, hence the line height. With an inner height of 60, a top
        // padding of 4 and rows of 16, a caret at 100 gives an offset of 52.
        if (scrollOffset.y + inner.height + top < caret.y + lineHeight)
            scrollOffset.y = caret.y - inner.height - top + lineHeight;
        if (caret.y < scrollOffset.y + top)
            scrollOffset.y = caret.y - top;
    }
    // Pulls the text back down when too little of it is left below the offset, as after a
    // deletion. With a height of 62, an inner height of 60 and paddings of 4 and 4, an offset of 5
    // becomes -6, which the check below turns into 0.
    if (scrollOffset.y > 0.0f && size.y - scrollOffset.y < inner.height)
        scrollOffset.y = size.y - inner.height - top - bottom;
    // Only the vertical offset stops at the top.
    if (scrollOffset.y < 0.0f)
        scrollOffset.y = 0.0f;
}

// InsertText scrolls at once and also sets the flag, so the scroll is worked out a second time
// here. Clearing the flag makes that happen once per request.
void TextEditor::ScrollToCaretIfPending()
{
    if (!scrollUpdatePending)
        return;
    ScrollToCaret();
    scrollUpdatePending = false;
}

// Keeping the string itself is enough, because edits put a new string into content and leave the
// old one as it was.
void TextEditor::StoreBackup()
{
    backupText = content->m_Text;
    backupCaret = caretIndex;
    backupAnchor = anchorIndex;
}

void TextEditor::RestoreBackup()
{
    content->m_Text = backupText;
    caretIndex = backupCaret;
    anchorIndex = backupAnchor;
    // The scroll offset is not part of the backup, so it is worked out again from the restored
    // caret.
    ScrollToCaret();
}

// The caret goes to the start and the anchor to the end, so a following extension moves the front
// of the selection.
void TextEditor::SelectAll()
{
    caretIndex = 0;
    anchorIndex = TextLength();
    DropCachedPositions();
}

bool TextEditor::HasSelectedText() { return caretIndex != anchorIndex; }

// Also cancels a pending drop caret, so a method that still needs dropIndex has to copy it before
// calling this.
void TextEditor::DropCachedPositions()
{
    pixelPosValid = false;
    dropIndex = -1;
}


void TextEditor::ClearSelection()
{
    anchorIndex = caretIndex;
    DropCachedPositions();
}

// Moves.

void TextEditor::CaretLeft()
{
    // With a selection the caret does not step: both ends collapse to the earlier one, so 2 and 5
    // become 2 in either order.
    if (caretIndex == anchorIndex)
        caretIndex = anchorIndex = std::max(caretIndex - 1, 0);
    else if (anchorIndex > caretIndex)
        anchorIndex = caretIndex;
    else
        caretIndex = anchorIndex;
    DropCachedPositions();
    ScrollToCaret();
}

void TextEditor::CaretRight()
{
    DropCachedPositions();
    if (caretIndex == anchorIndex)
    {
        ++caretIndex;
        // Pulls the caret back when the step went past the end, and the anchor copies it only
        // afterwards: in a text of length 3, a caret at 3 becomes 4 and then 3 again. A selection
        // collapses to its later end instead.
        SyncFocusAndClamp();
        anchorIndex = caretIndex;
    }
    else if (anchorIndex > caretIndex)
        caretIndex = anchorIndex;
    else
        anchorIndex = caretIndex;
    ScrollToCaret();
}

// Up and down keep the caret's column through the cached pixel positions.
void TextEditor::CaretUp()
{
    // A selection collapses to its later end before the move, while CaretDown starts from the
    // earlier one.
    if (anchorIndex < caretIndex)
        anchorIndex = caretIndex;
    else
        caretIndex = anchorIndex;
    UpdatePixelPositions();
    // The cached position is the top of the caret's row, so one pixel higher falls in the row
    // above.
    caretPixelPos.y -= 1.0f;
    caretIndex = anchorIndex = IndexAt(caretPixelPos);
    if (caretIndex <= 0)
        DropCachedPositions();
    ScrollToCaret();
}

void TextEditor::CaretDown()
{
    if (anchorIndex > caretIndex)
        anchorIndex = caretIndex;
    else
        caretIndex = anchorIndex;
    UpdatePixelPositions();
    // One line height reaches the next row's top, and the extra pixels put the point inside that
    // row rather than on its edge.
    caretPixelPos.y += GeometryStyle()->get_lineHeight() + 5.0f;
    caretIndex = anchorIndex = IndexAt(caretPixelPos);
    if (caretIndex == TextLength())
        DropCachedPositions();
    ScrollToCaret();
}

void TextEditor::CaretToLineStart()
{
    // Searching from one before the earlier end keeps a caret that already stands at a line start
    // where it is. In "ab\ncd", 4 finds the feed at 2 and gives 3, and 3 gives 3 again.
    const int32_t lineFeed = LastLineFeedAtOrBefore(Text(), std::min(caretIndex, anchorIndex) - 1);
    if (lineFeed >= 0)
    {
        caretIndex = anchorIndex = lineFeed + 1;
        return;
    }
    caretIndex = anchorIndex = 0;
    ScrollToCaret();
}

void TextEditor::CaretToLineEnd()
{
    // Stops in front of the line feed, not after it, so the caret stays on the same line: in
    // "ab\ncd", 0 gives 2.
    const int32_t lineFeed = FirstLineFeedAtOrAfter(Text(), std::max(caretIndex, anchorIndex));
    if (lineFeed >= 0)
    {
        caretIndex = anchorIndex = lineFeed;
        return;
    }
    caretIndex = anchorIndex = TextLength();
    ScrollToCaret();
}

void TextEditor::CaretToTextStart()
{
    caretIndex = anchorIndex = 0;
    ScrollToCaret();
}

void TextEditor::CaretToTextEnd()
{
    caretIndex = anchorIndex = TextLength();
    ScrollToCaret();
}

void TextEditor::CaretToRowStart()
{
    caretIndex = anchorIndex = RowStart(std::min(caretIndex, anchorIndex));
    ScrollToCaret();
}

void TextEditor::CaretToRowEnd()
{
    caretIndex = anchorIndex = RowEnd(std::max(caretIndex, anchorIndex));
    ScrollToCaret();
}

// Always moves by a word, starting from the selection's earlier end. CaretPrevWordEnd differs:
// with a selection it only collapses it.
void TextEditor::CaretWordBack()
{
    caretIndex = std::min(caretIndex, anchorIndex);
    caretIndex = anchorIndex = PreviousSeparator(Text(), caretIndex);
    ScrollToCaret();
}

void TextEditor::CaretWordForward()
{
    caretIndex = std::max(caretIndex, anchorIndex);
    caretIndex = anchorIndex = NextSeparator(Text(), caretIndex);
    DropCachedPositions();
    ScrollToCaret();
}

void TextEditor::CaretNextParagraph()
{
    caretIndex = std::max(caretIndex, anchorIndex);
    const int32_t length = TextLength();
    if (caretIndex < length)
    {
        // The search starts one further on, so a caret already standing on a line feed goes to the
        // next one: in "a\nb\nc", 1 gives 3.
        const int32_t lineFeed = FirstLineFeedAtOrAfter(Text(), caretIndex + 1);
        caretIndex = anchorIndex = lineFeed >= 0 ? lineFeed : length;
    }
    ScrollToCaret();
}

void TextEditor::CaretPrevParagraph()
{
    caretIndex = std::min(caretIndex, anchorIndex);
    // Starting two back steps over the line feed right before a caret at a line start, so repeated
    // calls keep moving up. In "ab\ncd", 5 gives 3 and 3 gives 0.
    if (caretIndex > 1)
        caretIndex = anchorIndex = LastLineFeedAtOrBefore(Text(), caretIndex - 2) + 1;
    else
        caretIndex = anchorIndex = 0;
    ScrollToCaret();
}

void TextEditor::CaretNextWordStart()
{
    DropCachedPositions();
    if (HasSelectedText())
    {
        CaretRight();
        return;
    }
    caretIndex = anchorIndex = StartOfNextWord(Text(), caretIndex);
    ScrollToCaret();
}

void TextEditor::CaretPrevWordEnd()
{
    DropCachedPositions();
    if (HasSelectedText())
    {
        CaretLeft();
        return;
    }
    caretIndex = anchorIndex = EndOfPreviousWord(Text(), caretIndex);
    ScrollToCaret();
}

// Selection extensions.

// Right after a word selection the caret is at the word's end; extending left starts from its start.
void TextEditor::ExtendLeft()
{
    // For a word selected from 3 to 6, the swap puts the caret at 3 and the step takes it to 2, so
    // the selection grows to 2 to 6 instead of shrinking to 3 to 5.
    if (wordJustSelected && caretIndex > anchorIndex)
        std::swap(caretIndex, anchorIndex);
    wordJustSelected = false;
    caretIndex = std::max(caretIndex - 1, 0);
    ScrollToCaret();
}

void TextEditor::ExtendRight()
{
    if (wordJustSelected && caretIndex < anchorIndex)
        std::swap(caretIndex, anchorIndex);
    wordJustSelected = false;
    caretIndex = std::min(caretIndex + 1, TextLength());
    ScrollToCaret();
}

// The same pixel step as CaretUp, but with no collapse first and with the anchor left in place.
void TextEditor::ExtendUp()
{
    UpdatePixelPositions();
    caretPixelPos.y -= 1.0f;
    caretIndex = IndexAt(caretPixelPos);
    ScrollToCaret();
}

void TextEditor::ExtendDown()
{
    UpdatePixelPositions();
    caretPixelPos.y += GeometryStyle()->get_lineHeight() + 5.0f;
    caretIndex = IndexAt(caretPixelPos);
    ScrollToCaret();
}

void TextEditor::ExtendToTextStart()
{
    caretIndex = 0;
    ScrollToCaret();
}

void TextEditor::ExtendToTextEnd()
{
    caretIndex = TextLength();
    ScrollToCaret();
}

// Grows the selection at its front, whichever end that is. With the caret at 8, the anchor at 5
// and the row starting at 0, the anchor's row start becomes the caret, 0, and the old caret
// becomes the anchor, 8. ExtendToRowStart moves the caret alone and can shrink the selection.
void TextEditor::GrowToRowStart()
{
    DropCachedPositions();
    if (caretIndex < anchorIndex)
        caretIndex = RowStart(caretIndex);
    else
    {
        const int32_t caret = caretIndex;
        caretIndex = RowStart(anchorIndex);
        anchorIndex = caret;
    }
    ScrollToCaret();
}

// Grows the selection at its back: with the caret at 5, the anchor at 8 and the row ending at 12,
// the caret becomes 12 and the anchor 5.
void TextEditor::GrowToRowEnd()
{
    DropCachedPositions();
    if (caretIndex > anchorIndex)
        caretIndex = RowEnd(caretIndex);
    else
    {
        const int32_t caret = caretIndex;
        caretIndex = RowEnd(anchorIndex);
        anchorIndex = caret;
    }
    ScrollToCaret();
}

void TextEditor::ExtendToRowStart()
{
    DropCachedPositions();
    caretIndex = RowStart(caretIndex);
    ScrollToCaret();
}

void TextEditor::ExtendToRowEnd()
{
    DropCachedPositions();
    caretIndex = RowEnd(caretIndex);
    ScrollToCaret();
}

// A word extension stops at the anchor rather than crossing it.
void TextEditor::ExtendWordBack()
{
    DropCachedPositions();
    const bool wasAfter = caretIndex > anchorIndex;
    caretIndex = PreviousSeparator(Text(), caretIndex);
    // A selection after its anchor shrinks to it, no further.
    if (wasAfter)
        caretIndex = std::max(caretIndex, anchorIndex);
    ScrollToCaret();
}

void TextEditor::ExtendWordForward()
{
    DropCachedPositions();
    const bool wasBefore = caretIndex < anchorIndex;
    caretIndex = NextSeparator(Text(), caretIndex);
    // In "abcdef" with the caret at 0 and the anchor at 3, the scan gives 6 and this brings it
    // back to 3.
    if (wasBefore)
        caretIndex = std::min(caretIndex, anchorIndex);
    ScrollToCaret();
}

// Unlike ExtendWordBack, this can carry the caret past the anchor: in "abcdef" with the caret at 4
// and the anchor at 2, the caret goes to 0.
void TextEditor::ExtendPrevWordEnd()
{
    DropCachedPositions();
    caretIndex = EndOfPreviousWord(Text(), caretIndex);
    ScrollToCaret();
}

void TextEditor::ExtendNextWordStart()
{
    DropCachedPositions();
    caretIndex = StartOfNextWord(Text(), caretIndex);
    ScrollToCaret();
}

void TextEditor::ExtendPrevParagraph()
{
    DropCachedPositions();
    const bool after = caretIndex > anchorIndex;
    if (caretIndex > 1)
    {
        // Steps back as CaretPrevParagraph does. A caret that began after the anchor stops there
        // instead of crossing it.
        caretIndex = LastLineFeedAtOrBefore(Text(), caretIndex - 2) + 1;
        if (after && caretIndex < anchorIndex)
            caretIndex = anchorIndex;
    }
    else
        caretIndex = anchorIndex = 0;
    ScrollToCaret();
}

void TextEditor::ExtendNextParagraph()
{
    DropCachedPositions();
    const bool before = caretIndex < anchorIndex;
    const int32_t length = TextLength();
    if (caretIndex < length)
    {
        const int32_t lineFeed = FirstLineFeedAtOrAfter(Text(), caretIndex + 1);
        caretIndex = lineFeed >= 0 ? lineFeed : length;
        if (before && caretIndex > anchorIndex)
            caretIndex = anchorIndex;
    }
    ScrollToCaret();
}

// Editing.

bool TextEditor::RemoveSelection()
{
    ClampEnds();
    if (caretIndex == anchorIndex)
        return false;
    if (caretIndex < anchorIndex)
    {
        RemoveRange(caretIndex, anchorIndex);
        anchorIndex = caretIndex;
    }
    else
    {
        RemoveRange(anchorIndex, caretIndex);
        caretIndex = anchorIndex;
    }
    DropCachedPositions();
    return true;
}

void TextEditor::InsertText(Ref<String> text)
{
    // Comes first because it replaces the string and moves the caret, and the slices below depend
    // on both. A null text inserts nothing but still removes the selection.
    RemoveSelection();
    const std::u16string inserted = text ? text->GetChars() : std::u16string();
    const std::u16string& current = Text();
    SetText(Slice(current, 0, caretIndex) + inserted + Slice(current, caretIndex, Length(current)));
    // Both ends go after the inserted text: with the caret at 2, inserting "xyz" puts them at 5.
    caretIndex = anchorIndex = caretIndex + Length(inserted);
    DropCachedPositions();
    ScrollToCaret();
    scrollUpdatePending = true;
}

void TextEditor::InsertChar(char16_t c) { InsertText(String::FromUtf16(std::u16string_view(&c, 1))); }

bool TextEditor::DeleteForward()
{
    // Ends a script left outside the text would delete nothing and still answer true.
    ClampEnds();
    if (HasSelectedText())
        return RemoveSelection();
    if (caretIndex >= TextLength())
        return false;
    // The following text closes up to the caret, so neither index has to change.
    RemoveRange(caretIndex, caretIndex + 1);
    return true;
}

bool TextEditor::DeleteBackward()
{
    ClampEnds();
    if (HasSelectedText())
        return RemoveSelection();
    if (caretIndex <= 0)
        return false;
    RemoveRange(caretIndex - 1, caretIndex);
    // The caret follows the removed character: in "abc", 2 leaves "ac" with the caret at 1.
    caretIndex = anchorIndex = caretIndex - 1;
    DropCachedPositions();
    return true;
}

bool TextEditor::DeletePrevWord()
{
    if (HasSelectedText())
        return RemoveSelection();
    // The spaces between the word and the caret go with it: in "ab  cd" with the caret at 4, the
    // text left is "cd". At the start of the text nothing is removed and the answer is false.
    const int32_t start = EndOfPreviousWord(Text(), caretIndex);
    if (start == caretIndex)
        return false;
    RemoveRange(start, caretIndex);
    caretIndex = anchorIndex = start;
    return true;
}

bool TextEditor::DeleteNextWord()
{
    if (HasSelectedText())
        return RemoveSelection();
    if (caretIndex >= TextLength())
        return false;
    // Takes the word together with the spaces after it, so "ab  cd" at 0 becomes "cd".
    RemoveRange(caretIndex, StartOfNextWord(Text(), caretIndex));
    return true;
}

bool TextEditor::DeleteToLineStart()
{
    if (HasSelectedText())
        return RemoveSelection();
    // Leaves the line feed before the line: in "ab\ncd", 5 leaves "ab\n" with the caret at 3. A
    // caret already at a line start deletes nothing and answers false.
    const int32_t start = LastLineFeedAtOrBefore(Text(), caretIndex - 1) + 1;
    if (start == caretIndex)
        return false;
    RemoveRange(start, caretIndex);
    caretIndex = anchorIndex = start;
    return true;
}

// With nothing selected, or in a password field, the clipboard keeps what it had.
void TextEditor::Copy()
{
    if (caretIndex == anchorIndex || isPassword)
        return;
    GUIUtility::set_systemCopyBuffer(GetSelectedText());
}

bool TextEditor::Cut()
{
    if (isPassword)
        return false;
    // Has to come before the removal, which collapses the selection Copy reads.
    Copy();
    return RemoveSelection();
}

bool TextEditor::Paste()
{
    Ref<String> clipboard = GUIUtility::get_systemCopyBuffer();
    // Returning before InsertText matters: inserting an empty string would still delete the
    // selection.
    if (!clipboard || clipboard->GetLength() == 0)
        return false;
    InsertText(clipboard);
    return true;
}

bool TextEditor::ClipboardHasText()
{
    Ref<String> clipboard = GUIUtility::get_systemCopyBuffer();
    return clipboard && clipboard->GetLength() != 0;
}

// Works with the ends in either order, and clamps the stored ends as a side effect.
Ref<String> TextEditor::GetSelectedText()
{
    ClampEnds();
    return String::FromUtf16(
        Slice(Text(), std::min(caretIndex, anchorIndex), std::max(caretIndex, anchorIndex)));
}

// Pointer operations.

void TextEditor::PlaceCaretAt(Vector2 p)
{
    // The anchor takes the new index. With shift held the caret stays, so the selection spans from
    // the old caret to the click.
    anchorIndex = IndexAt(Vector2(p.x + scrollOffset.x, p.y + scrollOffset.y));
    Ref<Event> current = Event::get_current();
    if (!current || !current->get_shift())
        caretIndex = anchorIndex;
    SyncFocusAndClamp();
    ScrollToCaret();
}

void TextEditor::PlaceDropCaretAt(Vector2 p)
{
    // Only the drop caret moves: the selection has to survive until MoveSelectionToDrop reads it.
    dropIndex = IndexAt(Vector2(p.x + scrollOffset.x, p.y + scrollOffset.y));
    SyncFocusAndClamp();
    ScrollToCaret();
}

bool TextEditor::IsInsideSelection(Vector2 p)
{
    const int32_t index = IndexAt(Vector2(p.x + scrollOffset.x, p.y + scrollOffset.y));
    // Both edges count as outside: for a selection from 2 to 5, only 3 and 4 are inside.
    return index < std::max(caretIndex, anchorIndex) && index > std::min(caretIndex, anchorIndex);
}

// Call this once the caret is where the drag begins, because snapOrigin is taken from it and
// DragSelectTo snaps around that index.
void TextEditor::SetSnapDrag(bool on)
{
    snapDrag = on;
    snapOrigin = caretIndex;
}

void TextEditor::SetSnapMode(SnapMode mode) { snapMode = mode; }

void TextEditor::DragSelectTo(Vector2 p)
{
    int32_t index = IndexAt(Vector2(p.x + scrollOffset.x, p.y + scrollOffset.y));
    if (!snapDrag)
        caretIndex = index;
    else
    {
        const std::u16string& text = Text();
        const int32_t length = Length(text);
        const int32_t origin = snapOrigin;
        if (snapMode == SnapMode::SnapToWords)
        {
            if (index < origin)
            {
                // Dragging back, the caret takes the start of the run under the pointer and the
                // anchor the end of the run at the origin, so the starting word stays selected.
                caretIndex = EndOfRun(text, index, -1);
                anchorIndex = EndOfRun(text, origin, 1);
            }
            else
            {
                // A run lookup needs a character, and the end of the text has none. The origin
                // lies just after a selected word, so origin - 1 is in that word: in "ab cd ef"
                // with origin 5, index 8 selects 3 to 8.
                index = std::min(index, length - 1);
                caretIndex = EndOfRun(text, index, 1);
                anchorIndex = EndOfRun(text, origin - 1, -1);
            }
        }
        else if (index < origin)
        {
            caretIndex = index > 0 ? LastLineFeedAtOrBefore(text, index - 2) + 1 : 0;
            anchorIndex = LastLineFeedAtOrBefore(text, origin);
        }
        else
        {
            if (index < length)
            {
                // A failed search gives -1, so 0 here means there is no later line feed and the
                // selection runs to the end of the text.
                caretIndex = FirstLineFeedAtOrAfter(text, index + 1) + 1;
                if (caretIndex <= 0)
                    caretIndex = length;
            }
            else
                caretIndex = length;
            // Two back steps over the line feed that ends the starting line: in "ab\ncd\nef" with
            // origin 6, the search from 4 finds 2 and the anchor is 3, that line's start.
            anchorIndex = LastLineFeedAtOrBefore(text, origin - 2) + 1;
        }
        // The run and line feed lookups can give -1, for example when the origin is 0.
        caretIndex = std::max(caretIndex, 0);
        anchorIndex = std::max(anchorIndex, 0);
    }
    ScrollToCaret();
}

void TextEditor::SelectWordAtCaret()
{
    DropCachedPositions();
    const std::u16string& text = Text();
    const int32_t length = Length(text);
    if (length == 0)
    {
        anchorIndex = caretIndex;
        return;
    }
    // The word under the caret, or the last one when the caret is at (or a script left it past) the end.
    caretIndex = std::clamp(caretIndex, 0, length - 1);
    // The anchor is found first, since the next line overwrites the caret both lookups start from.
    anchorIndex = EndOfRun(text, caretIndex, -1);
    caretIndex = EndOfRun(text, caretIndex, 1);
    // Tells ExtendLeft and ExtendRight that they may swap the ends on the next extension.
    wordJustSelected = true;
    ScrollToCaret();
}

void TextEditor::SelectLineAtCaret()
{
    DropCachedPositions();
    const std::u16string& text = Text();
    const int32_t length = Length(text);
    if (caretIndex < length)
    {
        // The selection takes in the line feed: in "ab\ncd\nef" with both ends at 4, the caret
        // goes to 6 and the anchor to 3.
        const int32_t lineFeed = FirstLineFeedAtOrAfter(text, caretIndex);
        caretIndex = lineFeed >= 0 ? lineFeed + 1 : length;
    }
    if (anchorIndex != 0)
        anchorIndex = LastLineFeedAtOrBefore(text, anchorIndex - 1) + 1;
    ScrollToCaret();
}

void TextEditor::MoveSelectionToDrop()
{
    if (dropIndex == -1)
        return;
    const std::u16string& text = Text();
    // Copied now, because RemoveSelection below resets dropIndex through DropCachedPositions.
    const int32_t at = std::clamp(dropIndex, 0, Length(text));
    const std::u16string moved = GetSelectedText()->GetChars();
    SetText(Slice(text, 0, at) + moved + Slice(text, at, Length(text)));
    // The text is inserted before the old copy is removed, so a selection behind the drop point
    // has shifted. Moving 3 to 5 of "abcdef" to 1 gives "adebcdef", the ends become 5 and 7, and
    // removing them leaves "adebcf".
    if (at < caretIndex)
    {
        caretIndex += Length(moved);
        anchorIndex += Length(moved);
    }
    RemoveSelection();
    caretIndex = anchorIndex = at;
    DropCachedPositions();
    ScrollToCaret();
}

// Drawing.

void TextEditor::DrawText(Ref<String> text)
{
    Ref<GUIStyle> drawStyle = GeometryStyle();
    if (!content)
        content = managed::New<GUIContent>();
    // The text passed in is only shown: content carries it for measuring and drawing, and the kept
    // string goes back at the end.
    const Ref<String> kept = content->m_Text;
    const std::u16string shown = text ? text->GetChars() : std::u16string();
    int32_t caret = caretIndex;
    Ref<String> composition = Input::get_compositionString();
    const int32_t compositionLength = composition ? static_cast<int32_t>(composition->GetLength()) : 0;
    if (compositionLength > 0)
    {
        // Text still being composed is shown at the caret without being stored: in "abcd" with
        // both ends at 2, composing "xy" shows "abxycd" and puts the drawn caret at 4.
        content->m_Text = String::FromUtf16(Slice(shown, 0, caretIndex) + composition->GetChars() +
                                            Slice(shown, anchorIndex, Length(shown)));
        caret += compositionLength;
    }
    else
        content->m_Text = String::FromUtf16(shown);
    // Measured only after content holds the shown text, since the composition shifts the caret.
    const Vector2 shownCaret = PixelPositionOf(Rect(0.0f, 0.0f, position.width, position.height), caret);
    caretPixelPos = Vector2(shownCaret.x + position.x, shownCaret.y + position.y);

    const Vector2 offset = drawStyle->get_contentOffset();
    // Scrolling is done by moving the style's content offset for this one draw.
    drawStyle->set_contentOffset(Vector2(offset.x - scrollOffset.x, offset.y - scrollOffset.y));
    drawStyle->set_Internal_clipOffset(scrollOffset);
    // The point is one line height below the caret's top, with the scroll taken off, so it follows
    // the caret as seen on screen.
    Input::set_compositionCursorPos(Vector2(caretPixelPos.x - scrollOffset.x,
                                            caretPixelPos.y + drawStyle->get_lineHeight() - scrollOffset.y));
    if (compositionLength > 0)
        drawStyle->DrawWithTextSelection(position, content, controlID, caretIndex, caretIndex + compositionLength,
                                         true);
    else
        drawStyle->DrawWithTextSelection(position, content, controlID, caretIndex, anchorIndex);
    if (dropIndex != -1)
        drawStyle->DrawCursor(position, content, controlID, dropIndex);

    // The style is held by reference and can serve other controls, so a scroll left in it would
    // shift their text too.
    drawStyle->set_contentOffset(offset);
    drawStyle->set_Internal_clipOffset(Vector2(0.0f, 0.0f));
    content->m_Text = kept;
}

// Operations by value.

namespace {
// The value's name when the enumeration has one.
std::string OperationText(TextEditOp op)
{
    const int32_t value = static_cast<int32_t>(op);
    if (const managed::Class* klass = managed::ClassOf<TextEditOp>())
        for (const managed::EnumValue& named : klass->GetEnumValues())
            if (named.value == value)
                return named.name;
    // A value without a name, or an enumeration without class data, is logged as its number.
    return std::to_string(value);
}
} // namespace

// The answer comes from the deletions, cut and paste, which say whether they acted. Moves,
// selections and Copy give false even when they did something, and an unknown value is logged and
// gives false as well.
bool TextEditor::Execute(TextEditOp op)
{
    switch (op)
    {
    case TextEditOp::CaretLeft: CaretLeft(); break;
    case TextEditOp::CaretRight: CaretRight(); break;
    case TextEditOp::CaretUp: CaretUp(); break;
    case TextEditOp::CaretDown: CaretDown(); break;
    case TextEditOp::CaretToLineStart: CaretToLineStart(); break;
    case TextEditOp::CaretToLineEnd: CaretToLineEnd(); break;
    case TextEditOp::CaretToTextStart: CaretToTextStart(); break;
    case TextEditOp::CaretToTextEnd: CaretToTextEnd(); break;
    case TextEditOp::CaretToRowStart: CaretToRowStart(); break;
    case TextEditOp::CaretToRowEnd: CaretToRowEnd(); break;
    case TextEditOp::CaretWordBack: CaretWordBack(); break;
    case TextEditOp::CaretWordForward: CaretWordForward(); break;
    case TextEditOp::CaretNextParagraph: CaretNextParagraph(); break;
    case TextEditOp::CaretPrevParagraph: CaretPrevParagraph(); break;
    case TextEditOp::CaretNextWordStart: CaretNextWordStart(); break;
    case TextEditOp::CaretPrevWordEnd: CaretPrevWordEnd(); break;
    case TextEditOp::ExtendLeft: ExtendLeft(); break;
    case TextEditOp::ExtendRight: ExtendRight(); break;
    case TextEditOp::ExtendUp: ExtendUp(); break;
    case TextEditOp::ExtendDown: ExtendDown(); break;
    case TextEditOp::ExtendToTextStart: ExtendToTextStart(); break;
    case TextEditOp::ExtendToTextEnd: ExtendToTextEnd(); break;
    case TextEditOp::GrowToRowStart: GrowToRowStart(); break;
    case TextEditOp::GrowToRowEnd: GrowToRowEnd(); break;
    case TextEditOp::ExtendToRowStart: ExtendToRowStart(); break;
    case TextEditOp::ExtendToRowEnd: ExtendToRowEnd(); break;
    case TextEditOp::ExtendWordBack: ExtendWordBack(); break;
    case TextEditOp::ExtendWordForward: ExtendWordForward(); break;
    case TextEditOp::ExtendPrevWordEnd: ExtendPrevWordEnd(); break;
    case TextEditOp::ExtendNextWordStart: ExtendNextWordStart(); break;
    case TextEditOp::ExtendPrevParagraph: ExtendPrevParagraph(); break;
    case TextEditOp::ExtendNextParagraph: ExtendNextParagraph(); break;
    case TextEditOp::DeleteForward: return DeleteForward();
    case TextEditOp::DeleteBackward: return DeleteBackward();
    case TextEditOp::DeletePrevWord: return DeletePrevWord();
    case TextEditOp::DeleteNextWord: return DeleteNextWord();
    case TextEditOp::DeleteToLineStart: return DeleteToLineStart();
    case TextEditOp::Cut: return Cut();
    case TextEditOp::Copy: Copy(); break;
    case TextEditOp::Paste: return Paste();
    case TextEditOp::SelectAll: SelectAll(); break;
    case TextEditOp::ClearSelection: ClearSelection(); break;
    default:
        Debug::Log(String::FromUtf8("TextEditor.Execute: no operation for " + OperationText(op)));
        break;
    }
    return false;
}

} // namespace VelmoEngine
