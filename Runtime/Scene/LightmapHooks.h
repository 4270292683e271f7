#pragma once
// The level loader's calls into the lightmap settings (Runtime/Textures),
// which installs them: merging the lightmaps of an additive load. Settings
// are LightmapSettings objects. Every default does nothing (false, 0), the
// answer of a player without lightmap settings. Installed at start-up on the
// main thread (hook interfaces, README.md).

class Object;

class LightmapHooks
{
public:
    virtual bool HasLightmaps(Object& settings) { return false; }
    virtual int GetLightmapsMode(Object& settings) { return 0; }
    virtual int GetLightmapCount(Object& settings) { return 0; }
    // Appends the loaded settings' lightmaps behind the current ones (up to
    // the settings' limit); the loaded object is left as it is.
    virtual void AppendLightmaps(Object& current, Object& loaded) {}

protected:
    LightmapHooks() = default;
    ~LightmapHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetLightmapHooks(LightmapHooks* hooks);
LightmapHooks& GetLightmapHooks();
