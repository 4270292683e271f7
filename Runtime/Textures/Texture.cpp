/*
 * Keeps the sampling state of a texture in step with the graphics device and holds the
 * process-wide rules for anisotropy and skipped mip levels. A setter that sees a change stores it
 * and calls the virtual ApplySettings, which sends filter, wrap and effective anisotropy under the
 * texture ID and then notifies the linked environments of the mip bias. Changed process-wide rules
 * reach existing textures through a walk that re-applies their settings or uploads them again. The
 * texture ID is taken in the constructor and given back by ReleaseTextureID, from cleanup or the
 * destructor, whichever runs first.
 */
#include "Runtime/Textures/Texture.h"
#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Textures/ProceduralMaterialHooks.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture)

namespace
{
// The process-wide sampling rules (main thread, not locked).
struct TextureProcessState
{
    // Top mip levels an upload leaves out; Texture2D::UploadTexture caps it so that one level
    // remains.
    int masterTextureLimit = 0;
    int anisoMode = kAnisoPerTexture;
    // SetAnisotropicMode reads this and maxAniso to fill the user pair below, which is what
    // ComputeEffectiveAniso applies.
    int forcedMinAniso = 9;
    int maxAniso = 16;
    int userMinAniso = 1;
    int userMaxAniso = 16;
};
TextureProcessState s_State;

// The live textures' IDs first: an upload may load or destroy objects, so
// each ID is resolved as the walk reaches it (map, else the persistent
// manager); procedural textures regenerate through their materials.
template<class Function>
void ForEachTexture(bool skipProcedural, Function function)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindAllDerivedObjects(kTextureClassID, &ids, false);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            object = LoadPersistentObject(id);
        // The cast of a null pointer is null, so an ID that could not be loaded drops out here
        // too.
        Texture* texture = dynamic_cast<Texture*>(object);
        if (texture == nullptr)
            continue;
        if (skipProcedural && texture->GetClassID() == kProceduralTextureClassID)
            continue;
        function(*texture);
    }
}
} // namespace

void ReportTextureError(const char* message, const Object* context)
{
    ReportMessage(message, 0, "", 0, kLogModeError, context, 0);
}

TextureID CreateTextureIDForTexture()
{
    return IsGfxDevicePresent() ? GetGfxDevice().CreateTextureID() : AllocateTextureID();
}

void FreeTextureIDForTexture(TextureID texture)
{
    if (texture != 0 && IsGfxDevicePresent())
        GetGfxDevice().FreeTextureID(texture);
}

Texture::Texture(MemLabelId label, int mode) : NamedObject(label, mode)
{
    m_TextureID = CreateTextureIDForTexture();
}

Texture::~Texture() { ReleaseTextureID(); }

void Texture::ReleaseTextureID()
{
    FreeTextureIDForTexture(m_TextureID);
    // Zero marks the ID as given back, so the destructor running after CleanupOnMainThread does
    // not free it a second time.
    m_TextureID = 0;
    ClearTexEnvs();
}

bool Texture::CleanupOnMainThread()
{
    ReleaseTextureID();
    return true;
}

void Texture::CheckConsistency()
{
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(m_TextureSettings.m_WrapMode, 0, 1);
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

int Texture::ComputeEffectiveAniso(const GLTextureSettings& settings)
{
    // Level 0 and nearest filtering opt out even when anisotropy is forced. With limits 9 and 16,
    // level 0 gives 1, level 1 is raised to 9 and level 12 stays 12; with limits 1 and 1, level 8
    // gives 1.
    if (settings.m_Aniso == 0 || settings.m_FilterMode == kTexFilterNearest)
        return 1;
    if (settings.m_Aniso < s_State.userMinAniso)
        return s_State.userMinAniso;
    return std::min(settings.m_Aniso, s_State.userMaxAniso);
}

int Texture::GetDeviceColorSpace() const { return GetActiveColorSpace() == 1 ? m_ColorSpace : 0; }

void Texture::ApplySettingsToDevice(TextureID texture, bool hasMipMap) const
{
    // The device's sampler call has no colour-space argument: the colour
    // space reaches it with the uploads.
    if (!IsGfxDevicePresent() || texture == 0)
        return;
    GetGfxDevice().SetTextureParams(texture, GetDimension(), m_TextureSettings.m_FilterMode,
                                    m_TextureSettings.m_WrapMode, ComputeEffectiveAniso(m_TextureSettings), hasMipMap);
}

void Texture::ApplySettings()
{
    ApplySettingsToDevice(m_TextureID, HasMipMap());
    NotifyMipBias();
}

int Texture::GetNativeTextureID() const
{
    return IsGfxDevicePresent() ? int(GetGfxDevice().GetNativeTextureID(m_TextureID)) : 0;
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetMipBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    // The device call carries no mip bias; the new value travels through the NotifyMipBias at the
    // end of ApplySettings.
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScale();
}

int Texture::GetMasterTextureLimit() { return s_State.masterTextureLimit; }

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_State.masterTextureLimit)
        return;
    s_State.masterTextureLimit = limit;
    if (!reloadTextures)
        return;
    // Passing false lets a Texture2D that was uploaded once and gave up its CPU copy keep its
    // device storage, since its UploadToGfxDevice would not bring it back.
    ForEachTexture(true, [](Texture& texture) {
        texture.UnloadFromGfxDevice(false);
        texture.UploadToGfxDevice();
    });
    // Procedural textures regenerate through their materials (nothing while dormant).
    GetProceduralMaterialHooks().ReloadAll(true, true);
}

int Texture::GetAnisotropicMode() { return s_State.anisoMode; }

void Texture::SetAnisotropicMode(int mode, bool force)
{
    // With force, a caller can restore the limits of the current mode after SetAnisoLimits
    // replaced them directly.
    if (mode == s_State.anisoMode && !force)
        return;
    s_State.anisoMode = mode;
    // Forced gives 9 to 16, disabled 1 to 1, and any other number falls into the per-texture range
    // of 1 to 16.
    if (mode == kAnisoForced)
        SetAnisoLimits(s_State.forcedMinAniso, s_State.maxAniso);
    else if (mode == kAnisoDisabled)
        SetAnisoLimits(1, 1);
    else
        SetAnisoLimits(1, s_State.maxAniso);
    // Procedural textures are included here: new sampler settings need no new pixels.
    ForEachTexture(false, [](Texture& texture) { texture.ApplySettings(); });
}

void Texture::SetAnisoLimits(int minAniso, int maxAniso)
{
    if (minAniso < 1)
        ReportTextureError("gUserMinAniso < 1");
    if (maxAniso > 16)
        ReportTextureError("gUserMaxAniso > 16");
    s_State.userMinAniso = minAniso;
    s_State.userMaxAniso = maxAniso;
}

void Texture::GetAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = s_State.userMinAniso;
    maxAniso = s_State.userMaxAniso;
}

void Texture::ReloadAll(bool unload, bool reload, bool forceUnloadAll)
{
    // Both steps run on one texture before the walk moves on, so the whole set is not off the
    // device at once when reloading.
    ForEachTexture(true, [&](Texture& texture) {
        if (unload)
            texture.UnloadFromGfxDevice(forceUnloadAll);
        if (reload)
            texture.UploadToGfxDevice();
    });
    GetProceduralMaterialHooks().ReloadAll(unload, reload);
}

// Resets the numbers alone; live textures keep the device settings they have until their next
// ApplySettings.
void Texture::ResetProcessState() { s_State = TextureProcessState(); }
