/*
 * Declares to the scripting runtime the GUI classes whose static methods are bound here by name.
 * Event gets one method in this function, and the rest of its members come from
 * DeclareGUIEventClasses in Event.cpp. Each name string must match its C++ method.
 */
#include "ScriptApi/GUI.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

void DeclareGUI(managed::Image& image)
{
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed)
        .Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    ClassBuilder<RectOffset>(image, kNs, "RectOffset").Field<&RectOffset::m_SourceStyle>("m_SourceStyle");
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle");
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility")
        .Method<&GUIUtility::BeginGUI>("BeginGUI")
        .Method<&GUIUtility::EndGUI>("EndGUI");
    ClassBuilder<GUI>(image, kNs, "GUI").Method<&GUI::CallWindowDelegate>("CallWindowDelegate");
    ClassBuilder<SendMouseEvents>(image, kNs, "SendMouseEvents")
        .Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");
}

} // namespace VelmoEngine
