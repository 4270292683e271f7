#include "GuiKit/Render/dfClipboardHelper.h"

#include "ScriptApi/GUI/GUI.h"

namespace GuiKit {


managed::Ref<managed::String> dfClipboardHelper::get_Clipboard()
{
    try
    {
        managed::Ref<managed::String> text = VelmoEngine::GUIUtility::get_systemCopyBuffer();
        return text ? text : managed::String::FromUtf8("");
    }
    catch (...)
    {
        return managed::String::FromUtf8("");
    }
}

void dfClipboardHelper::set_Clipboard(managed::Ref<managed::String> value)
{
    try
    {
        VelmoEngine::GUIUtility::set_systemCopyBuffer(std::move(value));
    }
    catch (...)
    {
    }
}

} // namespace GuiKit
