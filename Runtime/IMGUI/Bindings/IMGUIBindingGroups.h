#pragma once
// One registration function per group of the GUI module's rows; RegisterIMGUIScriptBindings calls each once.

void RegisterGUIStateBindings();   // Event, the GUI state's accessors, control IDs, focus, toggles
void RegisterGUIClipBindings();    // GUIClip, GUISettings, the GUI matrix, texture drawing and materials
void RegisterGUIStyleBindings();   // GUIStyle, GUIStyleState, RectOffset drawing and measuring, labels, buttons
void RegisterGUISkinBindings();    // the built-in skins
void RegisterGUIWindowBindings();  // windows and the dispatcher's flags
void RegisterGUIElementBindings(); // GUIText, GUITexture, GUILayer (the screen elements)
