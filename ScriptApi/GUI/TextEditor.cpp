#include "ScriptApi/GUI/TextEditor.h"

#include "ScriptApi/GUI/GUI.h"

#include <algorithm>

namespace VelmoEngine {

TextEditor::TextEditor() : content(managed::New<GUIContent>()), style(GUIStyle::get_none())
{
    content->m_Text = managed::String::FromUtf8("");
}

int32_t TextEditor::TextLength()
{
    return content && content->m_Text ? static_cast<int32_t>(content->m_Text->GetChars().size()) : 0;
}

void TextEditor::GainFocus()
{
    if (multiline)
        caretIndex = anchorIndex = 0;
    else
        SelectAll();
    focused = true;
}

void TextEditor::LoseFocus()
{
    focused = false;
    scrollOffset = Vector2(0.0f, 0.0f);
}

void TextEditor::SyncFocusAndClamp()
{
    const int32_t keyboardControl = GUIUtility::get_keyboardControl();
    if (focused && controlID != keyboardControl)
        LoseFocus();
    if (!focused && controlID == keyboardControl)
        GainFocus();
    const int32_t length = TextLength();
    caretIndex = std::clamp(caretIndex, 0, length);
    anchorIndex = std::clamp(anchorIndex, 0, length);
    dropIndex = std::min(dropIndex, length);
}

void TextEditor::ScrollToCaret()
{
    // Scripts may clear the style; there is nothing to measure then.
    if (!style)
        return;
    caretPixelPos =
        style->GetCursorPixelPosition(Rect(0.0f, 0.0f, position.width, position.height), content, caretIndex);
    managed::Ref<RectOffset> padding = style->get_padding();
    const float left = static_cast<float>(padding->get_left());
    const float right = static_cast<float>(padding->get_right());
    const float top = static_cast<float>(padding->get_top());
    const float bottom = static_cast<float>(padding->get_bottom());
    const Rect inner(position.x + left, position.y + top, position.width - left - right,
                     position.height - top - bottom);
    const Vector2 size(style->CalcSize(content).x, style->CalcHeight(content, position.width));

    if (size.x < position.width)
        scrollOffset.x = 0.0f;
    else
    {
        if (scrollOffset.x + inner.width < caretPixelPos.x + 1.0f)
            scrollOffset.x = caretPixelPos.x - inner.width;
        if (caretPixelPos.x < scrollOffset.x + left)
            scrollOffset.x = caretPixelPos.x - left;
    }

    if (size.y < inner.height)
        scrollOffset.y = 0.0f;
    else
    {
        const float lineHeight = style->get_lineHeight();
        if (scrollOffset.y + inner.height + top < caretPixelPos.y + lineHeight)
            scrollOffset.y = caretPixelPos.y - inner.height - top + lineHeight;
        if (caretPixelPos.y < scrollOffset.y + top)
            scrollOffset.y = caretPixelPos.y - top;
    }
    if (scrollOffset.y > 0.0f && size.y - scrollOffset.y < inner.height)
        scrollOffset.y = size.y - inner.height - top - bottom;
    // Only the vertical offset stops at the top.
    if (scrollOffset.y < 0.0f)
        scrollOffset.y = 0.0f;
}

void TextEditor::ScrollToCaretIfPending()
{
    if (!scrollUpdatePending)
        return;
    ScrollToCaret();
    scrollUpdatePending = false;
}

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
    ScrollToCaret();
}

void TextEditor::SelectAll()
{
    caretIndex = 0;
    anchorIndex = TextLength();
    DropCachedPositions();
}

bool TextEditor::HasSelectedText() { return caretIndex != anchorIndex; }

void TextEditor::DropCachedPositions()
{
    pixelPosValid = false;
    dropIndex = -1;
}


// Interface stubs: filled in by the editing operations.
void TextEditor::CaretLeft() {}
void TextEditor::CaretRight() {}
void TextEditor::CaretUp() {}
void TextEditor::CaretDown() {}
void TextEditor::CaretToLineStart() {}
void TextEditor::CaretToLineEnd() {}
void TextEditor::CaretToTextStart() {}
void TextEditor::CaretToTextEnd() {}
void TextEditor::CaretToRowStart() {}
void TextEditor::CaretToRowEnd() {}
void TextEditor::CaretWordBack() {}
void TextEditor::CaretWordForward() {}
void TextEditor::CaretNextParagraph() {}
void TextEditor::CaretPrevParagraph() {}
void TextEditor::CaretNextWordStart() {}
void TextEditor::CaretPrevWordEnd() {}
void TextEditor::ExtendLeft() {}
void TextEditor::ExtendRight() {}
void TextEditor::ExtendUp() {}
void TextEditor::ExtendDown() {}
void TextEditor::ExtendToTextStart() {}
void TextEditor::ExtendToTextEnd() {}
void TextEditor::GrowToRowStart() {}
void TextEditor::GrowToRowEnd() {}
void TextEditor::ExtendToRowStart() {}
void TextEditor::ExtendToRowEnd() {}
void TextEditor::ExtendWordBack() {}
void TextEditor::ExtendWordForward() {}
void TextEditor::ExtendPrevWordEnd() {}
void TextEditor::ExtendNextWordStart() {}
void TextEditor::ExtendPrevParagraph() {}
void TextEditor::ExtendNextParagraph() {}
void TextEditor::Copy() {}
void TextEditor::MoveSelectionToDrop() {}
void TextEditor::SelectWordAtCaret() {}
void TextEditor::SelectLineAtCaret() {}
void TextEditor::ClearSelection() {}
bool TextEditor::RemoveSelection() { return false; }
bool TextEditor::DeleteForward() { return false; }
bool TextEditor::DeleteBackward() { return false; }
bool TextEditor::DeletePrevWord() { return false; }
bool TextEditor::DeleteNextWord() { return false; }
bool TextEditor::DeleteToLineStart() { return false; }
bool TextEditor::Cut() { return false; }
bool TextEditor::Paste() { return false; }
bool TextEditor::ClipboardHasText() { return false; }
managed::Ref<managed::String> TextEditor::GetSelectedText() { return managed::String::FromUtf8(""); }
bool TextEditor::IsInsideSelection(Vector2) { return false; }
void TextEditor::InsertText(managed::Ref<managed::String>) {}
void TextEditor::InsertChar(char16_t) {}
void TextEditor::PlaceCaretAt(Vector2) {}
void TextEditor::PlaceDropCaretAt(Vector2) {}
void TextEditor::DragSelectTo(Vector2) {}
void TextEditor::SetSnapDrag(bool on) { snapDrag = on; snapOrigin = caretIndex; }
void TextEditor::SetSnapMode(SnapMode mode) { snapMode = mode; }
void TextEditor::DrawText(managed::Ref<managed::String>) {}
bool TextEditor::Execute(TextEditOp) { return false; }

} // namespace VelmoEngine
