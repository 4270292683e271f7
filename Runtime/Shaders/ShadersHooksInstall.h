#pragma once
// The shader module's place in the player: installs its ShaderModuleHooks
// (shader-kit start-up and shutdown, the error shader, the end-of-frame switch
// of queued shaders, the materials' sheets at shutdown, the grab textures at
// a level load), the default material for new primitives (MaterialHooks) and
// registers the shaders' device reload. Called once from the module's class
// declaration, on the main thread; later calls do nothing.
void InstallShadersHooks();
