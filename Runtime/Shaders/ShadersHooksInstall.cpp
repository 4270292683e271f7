#include "Runtime/Shaders/ShadersHooksInstall.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ShaderModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

namespace
{
class ShadersPlayerHooks final : public ShaderModuleHooks
{
public:
    void CreateGlobalShaderPropertySheet() override { ShaderKit::InitShaderKit(); }
    void LoadErrorShader() override { Shader::LoadErrorShader(); }
    // Shutdown, after every object is gone (materials released their sheets first).
    void ReleaseShaderPropertyState() override
    {
        Shader::CleanupErrorShader();
        ShaderKit::CleanupShaderKit();
    }
    void ReleaseMaterialsSharedProperties() override { Material::ReleaseAllSharedProperties(); }
    void UpdateDeferredShaders() override { Shader::SwitchQueuedShadersToErrorShader(); }
    void ForgetGrabTextures() override { ShaderKit::ForgetGrabTextures(); }
};

// Only the default material: the renderer's slot belongs to the renderers.
class ShadersMaterialHooks final : public MaterialHooks
{
public:
    Object* GetDefaultMaterial() override { return Material::GetDefaultDiffuseMaterial(); }
};

ShadersPlayerHooks s_ShadersPlayerHooks;
ShadersMaterialHooks s_ShadersMaterialHooks;

// The device reloads its resources with shaders: every shader is parsed again.
void ReloadShadersForDevice(void*)
{
    Shader::ReloadAllShaders();
}
} // namespace

void InstallShadersHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetShaderModuleHooks(&s_ShadersPlayerHooks);
    SetMaterialHooks(&s_ShadersMaterialHooks);
    AddGfxReloadCallback(kReloadShadersAndMaterials, &ReloadShadersForDevice, nullptr);
}
