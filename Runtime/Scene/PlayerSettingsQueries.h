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
    // Quality: particles fade against the camera's depth texture.
    virtual bool GetSoftParticles() { return false; }

protected:
    PlayerSettingsQueries() = default;
    ~PlayerSettingsQueries() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetPlayerSettingsQueries(PlayerSettingsQueries* queries);
PlayerSettingsQueries& GetPlayerSettingsQueries();
