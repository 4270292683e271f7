#include "ScriptApi/GUI/GUI.h"

#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

void RectOffset::Ctor()
{
    ec::RectOffset_Init(this);
}

void RectOffset::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::RectOffset_Cleanup, "RectOffset");
}

void GUIStyle::Ctor()
{
    ec::GUIStyle_Init(this);
}

void GUIStyle::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::GUIStyle_Cleanup, "GUIStyle");
}

void DeclareGUI(managed::Image& image)
{
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed)
        .Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    ClassBuilder<RectOffset>(image, kNs, "RectOffset")
        .Field<&RectOffset::m_SourceStyle>("m_SourceStyle")
        .Method<&RectOffset::Ctor>(".ctor");
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle").Method<&GUIStyle::Ctor>(".ctor");
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility")
        .Method<&GUIUtility::BeginGUI>("BeginGUI")
        .Method<&GUIUtility::EndGUI>("EndGUI");
    ClassBuilder<GUI>(image, kNs, "GUI").Method<&GUI::CallWindowDelegate>("CallWindowDelegate");
    ClassBuilder<SendMouseEvents>(image, kNs, "SendMouseEvents")
        .Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");
}

} // namespace VelmoEngine
