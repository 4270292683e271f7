#pragma once
// The build, quality and player settings the camera module reads: the
// player's values as last pushed from its settings managers; until then
// (tests, tools) those of fresh settings. Main thread.

struct CameraSettings
{
    // Player: the rendering path of cameras that use the player's (0 vertex
    // lit, 1 forward, 2 deferred lighting).
    int renderingPath = 1;
    // Quality: the multisample count ("antiAliasing": 0, 2, 4 or 8).
    int antiAliasing = 0;
    // Quality: shadows (0 off, 1 hard only, 2 hard and soft), resolution
    // index, projection (1 split spheres), cascades, distance.
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    // Quality: per-pixel lights, soft vegetation, and particles that fade
    // against the camera's depth texture.
    int pixelLightCount = 0;
    bool softVegetation = false;
    bool softParticles = false;
    // Build: shadows, soft shadows and point and spot shadows may be used.
    bool buildHasShadows = true;
    bool buildHasSoftShadows = true;
    bool buildHasLocalLightShadows = true;
};

void SetCameraSettings(const CameraSettings& settings);
const CameraSettings& GetCameraSettings();
