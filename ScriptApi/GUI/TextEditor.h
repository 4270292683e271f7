#pragma once

// The editing state of one text field: its text (a content), the two ends of the selection, the field's rectangle
// and style, the scroll offset that keeps the caret visible, and the on-screen keyboard the field opened. Every
// move, selection, edit and clipboard operation is a TextEditOp; key-down events reach them through one key table
// shared by all editors (TextEditorKeys.cpp). All geometry comes from the style.

#include "ScriptApi/Device/Device.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string>

namespace VelmoEngine {

class TextEditor : public managed::Object
{
public:
    // What a snapping drag selection snaps to.
    enum class SnapMode : uint8_t
    {
        SnapToWords = 0,
        SnapToLines = 1,
    };

    // Every operation Execute performs; 8, 9, 24 and 25 have none.
    enum class TextEditOp : int32_t
    {
        CaretLeft = 0,
        CaretRight = 1,
        CaretUp = 2,
        CaretDown = 3,
        CaretToLineStart = 4,
        CaretToLineEnd = 5,
        CaretToTextStart = 6,
        CaretToTextEnd = 7,
        CaretToRowStart = 10,
        CaretToRowEnd = 11,
        CaretWordBack = 12,
        CaretWordForward = 13,
        CaretNextParagraph = 14,
        CaretPrevParagraph = 15,
        CaretNextWordStart = 16,
        CaretPrevWordEnd = 17,
        ExtendLeft = 18,
        ExtendRight = 19,
        ExtendUp = 20,
        ExtendDown = 21,
        ExtendToTextStart = 22,
        ExtendToTextEnd = 23,
        GrowToRowStart = 26,
        GrowToRowEnd = 27,
        ExtendToRowStart = 28,
        ExtendToRowEnd = 29,
        ExtendWordBack = 30,
        ExtendWordForward = 31,
        ExtendPrevWordEnd = 32,
        ExtendNextWordStart = 33,
        ExtendPrevParagraph = 34,
        ExtendNextParagraph = 35,
        DeleteForward = 36,
        DeleteBackward = 37,
        DeletePrevWord = 38,
        DeleteNextWord = 39,
        DeleteToLineStart = 40,
        Cut = 41,
        Copy = 42,
        Paste = 43,
        SelectAll = 44,
        ClearSelection = 45,
    };

private:
    VELMO_MEMBERS(TextEditor)
    VELMO_FIELDS(managed::kFieldPublic, touchKeyboard, content, style)
    VELMO_FIELDS(0, backupText)
    VELMO_FIELDS(managed::kFieldPublic, caretIndex, anchorIndex, controlID, position, multiline)
    VELMO_FIELDS(0, pixelPosValid)
    VELMO_FIELDS(managed::kFieldPublic, isPassword)
    VELMO_FIELDS(0, focused)
    VELMO_FIELDS(managed::kFieldPublic, scrollOffset)
    VELMO_FIELDS(0, scrollUpdatePending, caretPixelPos, anchorPixelPos, snapDrag, snapOrigin, snapMode,
                 wordJustSelected, dropIndex, backupCaret, backupAnchor)
    VELMO_METHODS(HandleKey, Execute, GainFocus, LoseFocus, SyncFocusAndClamp, ScrollToCaret, ScrollToCaretIfPending,
                  StoreBackup, RestoreBackup)
    VELMO_METHODS(HasSelectedText, GetSelectedText, ClipboardHasText, IsInsideSelection)
    VELMO_METHODS(InsertText, InsertChar, RemoveSelection, DeleteForward, DeleteBackward, DeletePrevWord,
                  DeleteNextWord, DeleteToLineStart, Cut, Copy, Paste)
    VELMO_METHODS(PlaceCaretAt, PlaceDropCaretAt, MoveSelectionToDrop, DragSelectTo, SetSnapDrag, SetSnapMode,
                  SelectWordAtCaret, SelectLineAtCaret, SelectAll, ClearSelection)
    VELMO_METHODS(CaretLeft, CaretRight, CaretUp, CaretDown, CaretToLineStart, CaretToLineEnd, CaretToTextStart,
                  CaretToTextEnd, CaretToRowStart, CaretToRowEnd, CaretWordBack, CaretWordForward)
    VELMO_METHODS(CaretNextParagraph, CaretPrevParagraph, CaretNextWordStart, CaretPrevWordEnd, ExtendLeft,
                  ExtendRight, ExtendUp, ExtendDown, ExtendToTextStart, ExtendToTextEnd, GrowToRowStart, GrowToRowEnd)
    VELMO_METHODS(ExtendToRowStart, ExtendToRowEnd, ExtendWordBack, ExtendWordForward, ExtendPrevWordEnd,
                  ExtendNextWordStart, ExtendPrevParagraph, ExtendNextParagraph, DrawText)

public:
    TextEditor();

    managed::Ref<TouchScreenKeyboard> touchKeyboard;  // opened by the field; the editor does not use it
    managed::Ref<GUIContent> content;
    managed::Ref<GUIStyle> style;
    managed::Ref<managed::String> backupText;
    int32_t caretIndex = 0;   // the moving end of the selection
    int32_t anchorIndex = 0;  // the other end; equal to caretIndex when nothing is selected
    int32_t controlID = 0;
    Rect position;
    bool multiline = false;
    bool pixelPosValid = false;
    bool isPassword = false;
    bool focused = false;
    Vector2 scrollOffset;
    bool scrollUpdatePending = false;
    Vector2 caretPixelPos;
    Vector2 anchorPixelPos;
    bool snapDrag = false;
    int32_t snapOrigin = 0;
    SnapMode snapMode = SnapMode::SnapToWords;
    bool wordJustSelected = false;
    int32_t dropIndex = -1;  // the drop cursor; -1 for none
    int32_t backupCaret = 0;
    int32_t backupAnchor = 0;

    // Performs the operation the key table binds to a key-down event; false (nothing done) when none is bound.
    // Caps Lock does not take part in the lookup.
    bool HandleKey(managed::Ref<Event> e);
    // Performs op; true only when the text may have changed (the deletes, Cut and Paste answer for themselves).
    // A value without an operation is logged and does nothing.
    bool Execute(TextEditOp op);

    // A single-line field selects all its text, a multi-line one puts the caret at the start.
    void GainFocus();
    void LoseFocus();
    // Follows the keyboard control into or out of focus, then clamps the indices into the text.
    void SyncFocusAndClamp();
    // Moves the scroll offset so that the caret is visible.
    void ScrollToCaret();
    void ScrollToCaretIfPending();
    void StoreBackup();
    void RestoreBackup();

    bool HasSelectedText();
    // The text between the two ends (clamped into the text first).
    managed::Ref<managed::String> GetSelectedText();
    bool ClipboardHasText();
    // Whether the character index under p (field coordinates) lies strictly inside the selection.
    bool IsInsideSelection(Vector2 p);

    // Each edit answers whether the text changed.
    void InsertText(managed::Ref<managed::String> text);
    void InsertChar(char16_t c);
    bool RemoveSelection();
    bool DeleteForward();
    bool DeleteBackward();
    bool DeletePrevWord();
    bool DeleteNextWord();
    bool DeleteToLineStart();
    // A password field copies nothing, so Cut reports false and the clipboard is left as it was.
    bool Cut();
    void Copy();
    // False, changing nothing, when the clipboard is empty.
    bool Paste();

    // Points are in the field's GUI coordinates; the scroll offset is added before the style is asked.
    // A Shift-click moves the anchor and keeps the caret.
    void PlaceCaretAt(Vector2 p);
    void PlaceDropCaretAt(Vector2 p);
    void MoveSelectionToDrop();
    // Moves the caret to p, by whole words or lines while a snapping drag is on.
    void DragSelectTo(Vector2 p);
    void SetSnapDrag(bool on);
    void SetSnapMode(SnapMode mode);
    void SelectWordAtCaret();
    void SelectLineAtCaret();
    void SelectAll();
    void ClearSelection();

    // Moves: both ends end up together. A line ends at a line feed, a row where the style wrapped it.
    void CaretLeft();
    void CaretRight();
    void CaretUp();
    void CaretDown();
    void CaretToLineStart();
    void CaretToLineEnd();
    void CaretToTextStart();
    void CaretToTextEnd();
    void CaretToRowStart();
    void CaretToRowEnd();
    void CaretWordBack();
    void CaretWordForward();
    void CaretNextParagraph();
    void CaretPrevParagraph();
    void CaretNextWordStart();
    void CaretPrevWordEnd();
    // Extensions: the caret moves, the anchor stays (the Grow forms may swap them).
    void ExtendLeft();
    void ExtendRight();
    void ExtendUp();
    void ExtendDown();
    void ExtendToTextStart();
    void ExtendToTextEnd();
    void GrowToRowStart();
    void GrowToRowEnd();
    void ExtendToRowStart();
    void ExtendToRowEnd();
    void ExtendWordBack();
    void ExtendWordForward();
    void ExtendPrevWordEnd();
    void ExtendNextWordStart();
    void ExtendPrevParagraph();
    void ExtendNextParagraph();

    // Draws the field (on repaint) with its selection, the caret, the drop cursor and the text being composed.
    void DrawText(managed::Ref<managed::String> text);

private:
    int32_t TextLength();
    // The content's text; empty when a script cleared the content or its text.
    const std::u16string& Text();
    void SetText(std::u16string text);
    // Caret and anchor moved into the text (scripts may leave them outside).
    void ClampEnds();
    // The caret and anchor pixel positions are stale; the drop cursor goes.
    void DropCachedPositions();
    // The field's style, or the empty one when a script cleared it, so geometry queries still answer.
    managed::Ref<GUIStyle> GeometryStyle();
    // The character index under a point of the field, and where index i is drawn within rect.
    int32_t IndexAt(Vector2 point);
    Vector2 PixelPositionOf(Rect rect, int32_t index);
    void UpdatePixelPositions();
    // The first and last index of index's visual row.
    int32_t RowStart(int32_t index);
    int32_t RowEnd(int32_t index);
    // Removes [from, to) of the text; the two ends are left to the caller.
    void RemoveRange(int32_t from, int32_t to);
};

} // namespace VelmoEngine
