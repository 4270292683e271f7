/*
 * Connects three hook interfaces to the texture code, so that callers reach it through the
 * interfaces alone. The adapter classes hold no state: each call is forwarded to a free function,
 * a static texture method, the temporary pool, the procedural hooks or the LightmapSettings object
 * passed in. InstallTexturesHooks hands out pointers to one static instance of each adapter and
 * registers the device reload callback, after which control only flows inwards through those
 * pointers.
 */
#include "Runtime/Textures/TexturesHooksInstall.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scene/LightmapHooks.h"
#include "Runtime/Scene/ScreenshotHooks.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/ProceduralMaterialHooks.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The procedural members go to the procedural materials' hooks, which do
// nothing unless procedural materials were enabled.
class TexturesPlayerHooks final : public TextureModuleHooks
{
public:
    // The procedural hooks are fetched anew on every call instead of being kept, so no pointer to
    // them can go stale here.
    void UpdateProceduralTextureQueue(bool force) override { GetProceduralMaterialHooks().UpdateQueue(force); }
    bool IsProceduralTextureQueueBusy() override { return GetProceduralMaterialHooks().IsQueueBusy(); }
    void BeginProceduralTexturesLevelLoad() override { GetProceduralMaterialHooks().BeginLevelLoad(); }
    void GenerateProceduralTextures(LoadProgress& progress) override
    {
        GetProceduralMaterialHooks().WaitForLevelLoad(progress);
    }
    void ReleaseProceduralMaterials() override { GetProceduralMaterialHooks().ReleaseMaterials(); }
    void CreateTemporaryRenderTexturePool() override { CreateTempRenderTexturePool(); }
    void DestroyTemporaryRenderTexturePool() override { DestroyTempRenderTexturePool(); }
    void ReleaseUnusedTemporaryRenderTextures(int maxAgeInFrames) override
    {
        // The pool exists only between its creation and destruction, so a null pool means there is
        // nothing to collect.
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->GarbageCollect(maxAgeInFrames);
    }
    void ReleaseAllTemporaryRenderTextures() override
    {
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseAll();
    }
    void UpdateThreadedTextureUploads() override { Texture2D::ProcessPendingUploads(); }
    void SetAnisotropicMode(int mode, bool force) override { Texture::SetAnisotropicMode(mode, force); }
    void SetMasterTextureLimit(int limit, bool reload) override { Texture::SetMasterTextureLimit(limit, reload); }
    // The leading :: is essential: without it the name would find this member first and the call
    // would recurse without end. The same holds for CreateLowerResBlitTexture and
    // WaitForScreenshotWriter.
    void InitializeBuiltinTextures() override { ::InitializeBuiltinTextures(); }
    Texture* CreateLowerResBlitTexture() override { return ::CreateLowerResBlitTexture(); }
};

class ScreenshotWriterHooks final : public ScreenshotHooks
{
public:
    void WaitForScreenshotWriter() override { ::WaitForScreenshotWriter(); }
};

class LightmapSettingsHooks final : public LightmapHooks
{
public:
    bool HasLightmaps(Object& settings) override
    {
        // An object of another class gives null here and counts as having no lightmaps; the mode
        // and count queries answer 0 in that case.
        const LightmapSettings* lightmaps = Settings(settings);
        return lightmaps != nullptr && !lightmaps->GetLightmaps().empty();
    }
    int GetLightmapsMode(Object& settings) override
    {
        const LightmapSettings* lightmaps = Settings(settings);
        return lightmaps != nullptr ? lightmaps->GetLightmapsMode() : 0;
    }
    int GetLightmapCount(Object& settings) override
    {
        const LightmapSettings* lightmaps = Settings(settings);
        return lightmaps != nullptr ? static_cast<int>(lightmaps->GetLightmaps().size()) : 0;
    }
    void AppendLightmaps(Object& current, Object& loaded) override
    {
        LightmapSettings* target = Settings(current);
        const LightmapSettings* source = Settings(loaded);
        // The identity test keeps a settings object from being handed its own list to append.
        if (target != nullptr && source != nullptr && target != source)
            target->AppendLightmaps(source->GetLightmaps());
    }

private:
    // The cast is checked at run time, since the interface passes plain Object references; each
    // caller must handle null.
    static LightmapSettings* Settings(Object& object) { return dynamic_cast<LightmapSettings*>(&object); }
};

// The installers receive the addresses of these objects, so they have static storage and outlive
// every call made through the hooks.
TexturesPlayerHooks s_PlayerHooks;
ScreenshotWriterHooks s_ScreenshotHooks;
LightmapSettingsHooks s_LightmapHooks;

// A lost context: every texture's device storage is made anew.
void ReloadTextures(void*)
{
    Texture::ReloadAll(true, true, false);
}
} // namespace

void InstallTexturesHooks()
{
    static bool installed = false;
    // Without this guard a second call would hand the reload callback over for registration again.
    if (installed)
        return;
    installed = true;
    SetTextureModuleHooks(&s_PlayerHooks);
    SetScreenshotHooks(&s_ScreenshotHooks);
    SetLightmapHooks(&s_LightmapHooks);
    // The user pointer is null because ReloadTextures ignores its argument.
    AddGfxReloadCallback(kReloadTextures, &ReloadTextures, nullptr);
}
