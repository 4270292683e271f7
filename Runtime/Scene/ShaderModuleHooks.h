#pragma once
// The player's calls into the shader module (Runtime/Shaders), which
// installs them: the global property sheet, the error shader and the
// materials' shared state. The defaults do nothing, the answer of a player
// without shaders. Installed at start-up on the main thread (hook
// interfaces, README.md).

class ShaderModuleHooks
{
public:
    virtual void CreateGlobalShaderPropertySheet() {}
    virtual void LoadErrorShader() {}
    virtual void ReleaseShaderPropertyState() {}
    // Every material still alive releases its shared property data.
    virtual void ReleaseMaterialsSharedProperties() {}
    // End of frame: queued shaders drop their programs, materials refresh.
    virtual void UpdateDeferredShaders() {}
    // A level was loaded: the grab passes' textures are forgotten (not
    // returned: the load already released them).
    virtual void ForgetGrabTextures() {}

protected:
    ShaderModuleHooks() = default;
    ~ShaderModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetShaderModuleHooks(ShaderModuleHooks* hooks);
ShaderModuleHooks& GetShaderModuleHooks();
