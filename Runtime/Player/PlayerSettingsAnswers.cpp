/*
 * Answers the scene code's questions about quality, player and build settings through one static
 * object. Each answer looks up its manager at the time of the call, so a changed quality level or
 * a newly loaded manager shows at once and nothing is cached here. Where the manager is missing,
 * the base class's default is returned. Most quality and shadow answers go through the two private
 * helpers, which take a pointer to the member to read.
 */
#include "Runtime/Player/PlayerSettingsAnswers.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/PlayerSettingsQueries.h"

namespace
{
class PlayerSettingsAnswers final : public PlayerSettingsQueries
{
public:
    int GetBlendWeights() override
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        // A loaded manager can still have no levels, and then there is no current level to read
        // from.
        if (quality == nullptr || quality->GetLevels().empty())
            return PlayerSettingsQueries::GetBlendWeights();
        return quality->GetCurrent().blendWeights;
    }
    bool GetGPUSkinning() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        // The qualified base call runs the default directly; an unqualified one would enter this
        // override again.
        return settings != nullptr ? settings->gpuSkinning : PlayerSettingsQueries::GetGPUSkinning();
    }
    bool GetEnableDynamicBatching() override
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr ? build->m_EnableDynamicBatching : PlayerSettingsQueries::GetEnableDynamicBatching();
    }
    // The player runs on a handheld: the mobile rendering path.
    int GetRenderingPath() override
    {
        // Reads m_MobileRenderingPath; m_RenderingPath plays no part in this answer.
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->GetMobileRenderingPath() : PlayerSettingsQueries::GetRenderingPath();
    }
    // The default is an argument, so it is worked out before the call even when a level is loaded
    // and it goes unused.
    int GetAntiAliasing() override { return FromQuality(&QualitySetting::antiAliasing, PlayerSettingsQueries::GetAntiAliasing()); }
    int GetShadows() override { return FromQuality(&QualitySetting::shadows, PlayerSettingsQueries::GetShadows()); }
    int GetShadowResolution() override
    {
        return FromQuality(&QualitySetting::shadowResolution, PlayerSettingsQueries::GetShadowResolution());
    }
    int GetShadowProjection() override
    {
        return FromQuality(&QualitySetting::shadowProjection, PlayerSettingsQueries::GetShadowProjection());
    }
    int GetShadowCascades() override
    {
        return FromQuality(&QualitySetting::shadowCascades, PlayerSettingsQueries::GetShadowCascades());
    }
    float GetShadowDistance() override
    {
        return FromQuality(&QualitySetting::shadowDistance, PlayerSettingsQueries::GetShadowDistance());
    }
    int GetPixelLightCount() override
    {
        return FromQuality(&QualitySetting::pixelLightCount, PlayerSettingsQueries::GetPixelLightCount());
    }
    bool GetSoftVegetation() override
    {
        return FromQuality(&QualitySetting::softVegetation, PlayerSettingsQueries::GetSoftVegetation());
    }
    bool GetSoftParticles() override
    {
        return FromQuality(&QualitySetting::softParticles, PlayerSettingsQueries::GetSoftParticles());
    }
    bool GetBuildHasShadows() override
    {
        // Build flags do not depend on the quality levels, so only missing build settings lead to
        // the default.
        return FromBuild(&BuildSettings::m_HasShadows, PlayerSettingsQueries::GetBuildHasShadows());
    }
    bool GetBuildHasSoftShadows() override
    {
        return FromBuild(&BuildSettings::m_HasSoftShadows, PlayerSettingsQueries::GetBuildHasSoftShadows());
    }
    bool GetBuildHasLocalLightShadows() override
    {
        return FromBuild(&BuildSettings::m_HasLocalLightShadows, PlayerSettingsQueries::GetBuildHasLocalLightShadows());
    }
    bool GetOverrideIPodMusic() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->overrideIPodMusic : PlayerSettingsQueries::GetOverrideIPodMusic();
    }
    bool GetPrepareIOSForRecording() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->prepareIOSForRecording : PlayerSettingsQueries::GetPrepareIOSForRecording();
    }

private:
    // The current quality level's value; the fallback while no level is loaded.
    template <class T>
    static T FromQuality(T QualitySetting::*field, T fallback)
    {
        // T is deduced from both arguments, so the member and the default must have the same type
        // or the call does not compile: shadowDistance pairs a float with a float, softVegetation
        // a bool with a bool.
        const QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr || quality->GetLevels().empty())
            return fallback;
        return quality->GetCurrent().*field;
    }
    static bool FromBuild(bool BuildSettings::*field, bool fallback)
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr ? build->*field : fallback;
    }
};

PlayerSettingsAnswers s_PlayerSettingsAnswers;
} // namespace

// The installed object is static, so the pointer stays valid for the rest of the run.
void InstallPlayerSettingsQueries() { SetPlayerSettingsQueries(&s_PlayerSettingsAnswers); }
void UninstallPlayerSettingsQueries() { SetPlayerSettingsQueries(nullptr); }
