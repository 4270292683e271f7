#pragma once
// The GUI module's script side: the bindings of the managed GUIStyle,
// RectOffset and TextGenerator ("VelmoEngine.GUIStyle::Init", ...) and the
// bridge's access to the first two's records for script fields
// (ScriptFieldNativeObjects). The application calls
// RegisterIMGUIScriptBindings once at start-up, after the scripting runtime
// has started (it registers internal calls) and before script components are
// loaded.
void RegisterIMGUIScriptBindings();
