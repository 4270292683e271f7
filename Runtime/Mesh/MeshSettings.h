#pragma once
// The build, quality and player settings the mesh module reads: the player's
// values as last pushed from its settings managers; until then (tests,
// tools) those of fresh settings. Main thread.

struct MeshSettings
{
    // Quality: bones per vertex that skinning uses (1, 2 or 4).
    int blendWeights = 4;
    // Player: skinning may run on the graphics device.
    bool gpuSkinning = false;
    // Build: mesh renderers batch small meshes dynamically.
    bool enableDynamicBatching = true;
};

void SetMeshSettings(const MeshSettings& settings);
const MeshSettings& GetMeshSettings();
