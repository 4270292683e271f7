#pragma once
// The player's active colour space, which textures, materials, lights and
// fonts read without including the player or the device.

// -1 while there are no player settings (slot 0); the player setting
// m_ActiveColorSpace (1 linear) when the device supports sRGB; else 0 (gamma).
int GetActiveColorSpace();

// What the query needs of the graphics device and the player settings,
// implemented by those. The defaults: no sRGB support, gamma.
class ActiveColorSpaceHooks
{
public:
    virtual bool HasSRGBSupport() { return false; }
    // The m_ActiveColorSpace value of the player settings.
    virtual int GetPlayerColorSpace() { return 0; }

protected:
    ActiveColorSpaceHooks() = default;
    ~ActiveColorSpaceHooks() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetActiveColorSpaceHooks(ActiveColorSpaceHooks* hooks);
