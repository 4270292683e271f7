#include "GuiKit/Render/dfClipboardHelper.h"

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Exception.h"
#include "ScriptApi/GUI/GUI.h"

namespace GuiKit {

namespace {
template <class Utility>
managed::Ref<managed::String> ReadCopyBuffer()
{
    if constexpr (requires { Utility::get_systemCopyBuffer(); })
        return Utility::get_systemCopyBuffer();
    else
        managed::Raise(managed::New<managed::Exception>(KitTexts::kClipboardMissingMessage));
}

template <class Utility>
void WriteCopyBuffer(managed::Ref<managed::String> value)
{
    if constexpr (requires { Utility::set_systemCopyBuffer(value); })
        Utility::set_systemCopyBuffer(std::move(value));
    else
        managed::Raise(managed::New<managed::Exception>(KitTexts::kClipboardMissingMessage));
}
} // namespace

void dfClipboardHelper::ScriptMembers(managed::ClassBuilder<dfClipboardHelper>& c)
{
    c.Property<&dfClipboardHelper::get_Clipboard, &dfClipboardHelper::set_Clipboard>("Clipboard");
}

managed::Ref<managed::String> dfClipboardHelper::get_Clipboard()
{
    try
    {
        managed::Ref<managed::String> text = ReadCopyBuffer<VelmoEngine::GUIUtility>();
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
        WriteCopyBuffer<VelmoEngine::GUIUtility>(std::move(value));
    }
    catch (...)
    {
    }
}

} // namespace GuiKit
