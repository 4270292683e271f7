#pragma once
// The font module's script side: the "VelmoEngine.Font::..." and
// "VelmoEngine.TextMesh::..." calls (ScriptApi/Rendering/FontCalls.h,
// TextMeshCalls.h), and the font's managed rebuild callback. Main thread.

// The module's start hook (the program puts it in the module table):
// registers the calls and installs the font's scripting hooks. After the
// scripting runtime has started; a second call changes nothing.
void RegisterFontsScriptBindings();
