#include "ScriptApi/GUI/GUILayout.h"

#include "ScriptApi/GUI/GUILayoutCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

bool GUILayout::Button(managed::Ref<managed::String> text, managed::Ref<OptionArray> options)
{
    return ec::GUILayout_DoButton(text.Get(), options.Get());
}

void DeclareGUILayoutClasses(managed::Image& image)
{
    ClassBuilder<GUILayoutOption>(image, kNs, "GUILayoutOption", managed::kClassSealed).Members();
    ClassBuilder<GUILayout>(image, kNs, "GUILayout").Members();
}

} // namespace VelmoEngine
