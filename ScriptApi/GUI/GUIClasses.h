#pragma once

// The GUI classes' declarations, one function per group of classes; DeclareGUI (ApiSupport.h) calls them in order.

namespace managed {
class Image;
}

namespace VelmoEngine {

void DeclareGUIEventClasses(managed::Image& image);    // EventType, EventModifiers, Event
void DeclareGUIStyleClasses(managed::Image& image);    // RectOffset, GUIStyleState, GUIStyle
void DeclareGUIUtilityClasses(managed::Image& image);  // GUIContent, GUISkin, GUIUtility and the pass's helpers
void DeclareGUIClass(managed::Image& image);           // GUI, TextEditor
void DeclareTextEditorClasses(managed::Image& image);  // the text editor's operations and key bindings
void DeclareGUIControlClasses(managed::Image& image);  // the slider handler and the toolbar's helpers
void DeclareGUIClipClasses(managed::Image& image);     // GUIClip, GUISettings
void DeclareGUILayoutClasses(managed::Image& image);   // GUILayoutOption, the layout entries and groups, GUILayout
void DeclareGUIScrollClasses(managed::Image& image);   // scroll view state, the scroll layout group
void DeclareGUIDialogClasses(managed::Image& image);   // the user-authorization dialog

// Lets go of what the GUI keeps for the process (the current skin, the layout caches, the controls' state
// objects, the current event): called when the engine's GUI goes, so nothing outlives it.
void ReleaseGUIStatics();
// Each group's share of it.
void ReleaseTextEditorStatics();
void ReleaseGUIControlStatics();
void ReleaseGUIScrollStatics();

} // namespace VelmoEngine
