#include "ScriptApi/GUI/GUIStyle.h"

#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

void GUIStyle::Ctor()
{
    ec::GUIStyle_Init(this);
}

managed::Ref<GUIStyle> GUIStyle::s_None;

managed::Ref<GUIStyle> GUIStyle::get_none()
{
    if (!s_None)
    {
        managed::Ref<GUIStyle> style = managed::New<GUIStyle>();
        style->Ctor();
        s_None = style;
    }
    return s_None;
}

void GUIStyle::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::GUIStyle_Cleanup, "GUIStyle");
}

void DeclareGUIStyleClasses(managed::Image& image)
{
    ClassBuilder<RectOffset>(image, kNs, "RectOffset").Members();
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle").Members();
}

} // namespace VelmoEngine
