// The key table shared by all text editors: key-down events to editing operations.

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using TextEditOp = TextEditor::TextEditOp;

bool TextEditor::HandleKey(managed::Ref<Event> e)
{
    (void)e;
    return false;
}

void DeclareTextEditorClasses(managed::Image& image)
{
    managed::ClassBuilder<TextEditOp>(image, kNs, "TextEditor+TextEditOp")
        .EnumValue("CaretLeft", TextEditOp::CaretLeft)
        .EnumValue("CaretRight", TextEditOp::CaretRight)
        .EnumValue("CaretUp", TextEditOp::CaretUp)
        .EnumValue("CaretDown", TextEditOp::CaretDown)
        .EnumValue("CaretToLineStart", TextEditOp::CaretToLineStart)
        .EnumValue("CaretToLineEnd", TextEditOp::CaretToLineEnd)
        .EnumValue("CaretToTextStart", TextEditOp::CaretToTextStart)
        .EnumValue("CaretToTextEnd", TextEditOp::CaretToTextEnd)
        .EnumValue("CaretToRowStart", TextEditOp::CaretToRowStart)
        .EnumValue("CaretToRowEnd", TextEditOp::CaretToRowEnd)
        .EnumValue("CaretWordBack", TextEditOp::CaretWordBack)
        .EnumValue("CaretWordForward", TextEditOp::CaretWordForward)
        .EnumValue("CaretNextParagraph", TextEditOp::CaretNextParagraph)
        .EnumValue("CaretPrevParagraph", TextEditOp::CaretPrevParagraph)
        .EnumValue("CaretNextWordStart", TextEditOp::CaretNextWordStart)
        .EnumValue("CaretPrevWordEnd", TextEditOp::CaretPrevWordEnd)
        .EnumValue("ExtendLeft", TextEditOp::ExtendLeft)
        .EnumValue("ExtendRight", TextEditOp::ExtendRight)
        .EnumValue("ExtendUp", TextEditOp::ExtendUp)
        .EnumValue("ExtendDown", TextEditOp::ExtendDown)
        .EnumValue("ExtendToTextStart", TextEditOp::ExtendToTextStart)
        .EnumValue("ExtendToTextEnd", TextEditOp::ExtendToTextEnd)
        .EnumValue("GrowToRowStart", TextEditOp::GrowToRowStart)
        .EnumValue("GrowToRowEnd", TextEditOp::GrowToRowEnd)
        .EnumValue("ExtendToRowStart", TextEditOp::ExtendToRowStart)
        .EnumValue("ExtendToRowEnd", TextEditOp::ExtendToRowEnd)
        .EnumValue("ExtendWordBack", TextEditOp::ExtendWordBack)
        .EnumValue("ExtendWordForward", TextEditOp::ExtendWordForward)
        .EnumValue("ExtendPrevWordEnd", TextEditOp::ExtendPrevWordEnd)
        .EnumValue("ExtendNextWordStart", TextEditOp::ExtendNextWordStart)
        .EnumValue("ExtendPrevParagraph", TextEditOp::ExtendPrevParagraph)
        .EnumValue("ExtendNextParagraph", TextEditOp::ExtendNextParagraph)
        .EnumValue("DeleteForward", TextEditOp::DeleteForward)
        .EnumValue("DeleteBackward", TextEditOp::DeleteBackward)
        .EnumValue("DeletePrevWord", TextEditOp::DeletePrevWord)
        .EnumValue("DeleteNextWord", TextEditOp::DeleteNextWord)
        .EnumValue("DeleteToLineStart", TextEditOp::DeleteToLineStart)
        .EnumValue("Cut", TextEditOp::Cut)
        .EnumValue("Copy", TextEditOp::Copy)
        .EnumValue("Paste", TextEditOp::Paste)
        .EnumValue("SelectAll", TextEditOp::SelectAll)
        .EnumValue("ClearSelection", TextEditOp::ClearSelection);
}

void ReleaseTextEditorStatics() {}

} // namespace VelmoEngine
