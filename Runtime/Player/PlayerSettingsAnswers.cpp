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
        if (quality == nullptr || quality->GetLevels().empty())
            return PlayerSettingsQueries::GetBlendWeights();
        return quality->GetCurrent().blendWeights;
    }
    bool GetGPUSkinning() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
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
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->GetMobileRenderingPath() : PlayerSettingsQueries::GetRenderingPath();
    }
    int GetAntiAliasing() override
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr || quality->GetLevels().empty())
            return PlayerSettingsQueries::GetAntiAliasing();
        return quality->GetCurrent().antiAliasing;
    }
};

PlayerSettingsAnswers s_PlayerSettingsAnswers;
} // namespace

void InstallPlayerSettingsQueries() { SetPlayerSettingsQueries(&s_PlayerSettingsAnswers); }
void UninstallPlayerSettingsQueries() { SetPlayerSettingsQueries(nullptr); }
