#pragma once
// The mesh module's script side: the "VelmoEngine.Mesh::...",
// "VelmoEngine.MeshFilter::...", "VelmoEngine.Renderer::..." and
// "VelmoEngine.SkinnedMeshRenderer::..." calls (ScriptApi/Rendering/
// MeshCalls.h, MeshFilterCalls.h, RendererCalls.h,
// SkinnedMeshRendererCalls.h). Main thread.

// The module's start hook (the program puts it in the module table):
// registers the calls. After the scripting runtime has started; a second
// call changes nothing.
void RegisterMeshScriptBindings();
