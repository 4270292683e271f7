#pragma once

// The editing state of one text field: its text (a content), the two ends of the selection, the field's rectangle
// and style, the scroll offset that keeps the caret visible, and the on-screen keyboard the field opened.

#include "ScriptApi/Device/Device.h"
#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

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
    VELMO_METHODS(GainFocus, LoseFocus, SyncFocusAndClamp, ScrollToCaret, ScrollToCaretIfPending, StoreBackup,
                  RestoreBackup, SelectAll, HasSelectedText)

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
    void SelectAll();
    bool HasSelectedText();

private:
    int32_t TextLength();
    // The caret and anchor pixel positions are stale; the drop cursor goes.
    void DropCachedPositions();
};

} // namespace VelmoEngine
