#pragma once
// The shader module's script side: the "VelmoEngine.Shader::..." and
// "VelmoEngine.Material::..." calls (ScriptApi/Rendering/ShaderCalls.h and
// MaterialCalls.h). Main thread.

// The module's start hook (the program puts it in the module table):
// registers the calls. After the scripting runtime has started; a second
// call changes nothing.
void RegisterShadersScriptBindings();
