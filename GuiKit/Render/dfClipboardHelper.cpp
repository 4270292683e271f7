/*
 * Wraps the engine's copy buffer in catch-all handlers, so callers need no error handling of their
 * own.
 */
#include "GuiKit/Render/dfClipboardHelper.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;


managed::Ref<managed::String> dfClipboardHelper::get_Clipboard()
{
    try
    {
        managed::Ref<managed::String> text = VelmoEngine::GUIUtility::get_systemCopyBuffer();
        // A null buffer also becomes the empty text, so the result needs no null check.
        return text ? text : ""_s;
    }
    catch (...)
    {
        return ""_s;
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
