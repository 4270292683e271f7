/*
 * Holds the behaviour around the serialized player settings: range clamping, the default cursor,
 * field renames and the colour-space answers. Loading the object and destroying it both push
 * settings to the modules. The colour-space hooks look the settings up in the manager context on
 * each call, so they can be installed before the settings are loaded.
 */
#include "Runtime/Player/PlayerSettings.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Scene/Cursor.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

IMPLEMENT_OBJECT_CLASS(PlayerSettings)

namespace
{
// The device renders in sRGB: the only way linear colour space is honoured.
bool DeviceHasSRGB() { return gGraphicsCaps.hasSRGBReadWrite; }

// The default cursor from the settings' texture and hotspot; a texture that
// does not resolve leaves the cursor as it is.
void ApplyDefaultCursor(const PlayerSettings& settings)
{
    if (Object* texture = settings.defaultCursor.Dereference())
        SetDefaultCursor(texture, settings.cursorHotspot.x, settings.cursorHotspot.y);
}

class PlayerColorSpaceHooks final : public ActiveColorSpaceHooks
{
public:
    bool HasSRGBSupport() override { return DeviceHasSRGB(); }
    int GetPlayerColorSpace() override
    {
        // The stored choice without a device check, which HasSRGBSupport answers separately; 0
        // while no settings are loaded.
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->m_ActiveColorSpace : 0;
    }
};
PlayerColorSpaceHooks s_ColorSpaceHooks;
} // namespace

PlayerSettings::PlayerSettings(MemLabelId label, int mode)
    : GlobalGameManager(label, mode), iPhoneBundleIdentifier("com.Company.ProductName")
{
}

// Pushes the module settings with this object left out, because it is about to go.
PlayerSettings::~PlayerSettings() { PushModuleSettingsWithout(kPlayerSettingsSlot, *this); }

// Neither result is itself converted, so repeating it after every transfer is stable: 1 becomes 6
// and then stays 6, 2 becomes 0 and then stays 0.
int PlayerSettings::ConvertTargetResolution(int value)
{
    if (value == 1)
        return 6;
    if (value == 2)
        return 0;
    return value;
}

void PlayerSettings::CheckConsistency()
{
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

void PlayerSettings::PostLoad(int mode)
{
    // Without a device the cursor is skipped here and PostInitializeClass applies it later. The
    // push below runs in every mode.
    if ((mode == 1 || mode == 2) && IsGfxDevicePresent())
        ApplyDefaultCursor(*this);
    PushModuleSettings();
}

void PlayerSettings::InitializeClass()
{
    // The second argument is the earlier name, the third the one Transfer uses.
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PlayerSettings::PostInitializeClass()
{
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
        ApplyDefaultCursor(*settings);
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

// A stored 1 still gives 0 on a device without sRGB.
int PlayerSettings::GetColorSpaceForDevice() const { return DeviceHasSRGB() ? m_ActiveColorSpace : 0; }

PlayerSettings& GetPlayerSettings() { return *GetPlayerSettingsPtr(); }
PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(kPlayerSettingsSlot));
}

void InstallPlayerColorSpaceHooks() { SetActiveColorSpaceHooks(&s_ColorSpaceHooks); }
void UninstallPlayerColorSpaceHooks() { SetActiveColorSpaceHooks(nullptr); }
