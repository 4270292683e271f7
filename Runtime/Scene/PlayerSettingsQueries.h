#pragma once
// The build, quality and player settings that modules read without
// including the player: the player installs its answers at start-up; until
// then (tests, tools) the defaults are those of fresh settings. Main thread.
// Other modules add their settings here as they need them.

class PlayerSettingsQueries
{
public:
    // Quality: bones per vertex that skinning uses (1, 2 or 4).
    virtual int GetBlendWeights() { return 4; }
    // Player: skinning may run on the graphics device.
    virtual bool GetGPUSkinning() { return false; }
    // Build: mesh renderers batch small meshes dynamically.
    virtual bool GetEnableDynamicBatching() { return true; }
    // Player: the rendering path of cameras that use the player's (0 vertex
    // lit, 1 forward, 2 deferred lighting).
    virtual int GetRenderingPath() { return 1; }
    // Quality: the multisample count ("antiAliasing": 0, 2, 4 or 8).
    virtual int GetAntiAliasing() { return 0; }

    // Quality: shadows (0 off, 1 hard only, 2 hard and soft), resolution
    // index, projection (1 split spheres), cascades, distance.
    virtual int GetShadows() { return 0; }
    virtual int GetShadowResolution() { return 0; }
    virtual int GetShadowProjection() { return 1; }
    virtual int GetShadowCascades() { return 1; }
    virtual float GetShadowDistance() { return 15.0f; }
    // Quality: per-pixel lights and soft vegetation.
    virtual int GetPixelLightCount() { return 0; }
    virtual bool GetSoftVegetation() { return false; }
    // Build: shadows, soft shadows and point and spot shadows may be used.
    virtual bool GetBuildHasShadows() { return true; }
    virtual bool GetBuildHasSoftShadows() { return true; }
    virtual bool GetBuildHasLocalLightShadows() { return true; }
    // Quality: particles fade against the camera's depth texture.
    virtual bool GetSoftParticles() { return false; }
    // Player: audio takes over the device's music / prepares for recording.
    virtual bool GetOverrideIPodMusic() { return false; }
    virtual bool GetPrepareIOSForRecording() { return false; }

protected:
    PlayerSettingsQueries() = default;
    ~PlayerSettingsQueries() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetPlayerSettingsQueries(PlayerSettingsQueries* queries);
PlayerSettingsQueries& GetPlayerSettingsQueries();
