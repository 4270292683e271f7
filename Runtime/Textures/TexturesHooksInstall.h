#pragma once
// The texture module's place in the player: installs its TextureModuleHooks
// (temporary render-texture pool, threaded uploads, quality settings,
// built-in textures, the screen manager's blit texture, the procedural steps
// through ProceduralMaterialHooks), ScreenshotHooks
// (the writer thread) and LightmapHooks (additive lightmap merging), and
// registers the textures' device reload. Called once from the module's class
// declaration, on the main thread; later calls do nothing.
void InstallTexturesHooks();
