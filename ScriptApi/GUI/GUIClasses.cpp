/*
 * Registers the GUI classes with a managed image, group by group, and drops the static references
 * they hold when the GUI goes. ReleaseGUIStatics nulls the skin, layout and event references
 * itself and leaves the rest to their owners' release functions.
 */
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

// In this order: later classes' members name the earlier ones.
void DeclareGUI(managed::Image& image)
{
    DeclareGUIEventClasses(image);
    DeclareGUIStyleClasses(image);
    DeclareGUIUtilityClasses(image);
    DeclareGUIClass(image);
    DeclareTextEditorClasses(image);
    DeclareGUIControlClasses(image);
    DeclareGUIClipClasses(image);
    DeclareGUILayoutClasses(image);
    DeclareGUIScrollClasses(image);
    DeclareGUIDialogClasses(image);
    // Has no group function of its own, so it is registered here directly.
    managed::ClassBuilder<SendMouseEvents>(image, kNs, "SendMouseEvents").Members();
}

void ReleaseGUIStatics()
{
    // A static reference holds its object until nulled, so a newly added one needs a line here or
    // in its group's release function.
    GUI::s_Skin = nullptr;
    GUISkin::s_Current = nullptr;
    GUISkin::s_Error = nullptr;
    GUILayoutUtility::s_LayoutCaches = nullptr;
    GUILayoutUtility::s_WindowCaches = nullptr;
    GUILayoutUtility::current = nullptr;
    GUILayoutUtility::s_SpaceStyle = nullptr;
    StateObjectCache::Release();
    Event::s_Current = nullptr;
    Event::s_MasterEvent = nullptr;
    ReleaseTextEditorStatics();
    ReleaseGUIControlStatics();
    ReleaseGUIScrollStatics();
    SendMouseEvents::ReleaseStatics();
}

} // namespace VelmoEngine
