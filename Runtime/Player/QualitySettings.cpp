/*
 * Holds the default quality levels, brings loaded ones into range, and passes the current level's
 * texture and LOD values to their modules. Loading goes through PostLoad, which makes sure the
 * list has a level, settles the current index, and only then applies the level and pushes the
 * module settings. That order matters because GetCurrent indexes the list unchecked. Reset and the
 * repair of an empty list both draw on MakeDefaultLevels, so "Good" has the same values in each.
 */
#include "Runtime/Player/QualitySettings.h"
#include <algorithm>
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/TextureModuleHooks.h"

IMPLEMENT_OBJECT_CLASS(QualitySettings)

namespace
{
// 1, 2 or 4 from 1..4 (3 counts as 2).
int ClampToOneTwoFour(int value)
{
    // Clamping first leaves 3 as the one value to correct: 0 gives 1, 3 gives 2, 9 gives 4.
    value = std::clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}

int ClampSampleCount(int value)
{
    // Rounds down to a supported count: -1 and 1 give 0, 3 gives 2, 7 gives 4, 100 gives 8.
    if (value < 2)
        return 0;
    if (value < 4)
        return 2;
    if (value < 8)
        return 4;
    return 8;
}
} // namespace

void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampToOneTwoFour(shadowCascades);
    shadowDistance = std::max(shadowDistance, 0.0f);
    blendWeights = ClampToOneTwoFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
    antiAliasing = ClampSampleCount(antiAliasing);
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // Not greater than 0 (NaN too) becomes 0.
    if (!(lodBias > 0.0f))
        lodBias = 0.0f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

QualitySettings::QualitySettings(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}

// The body runs before the members are destroyed, so the levels can still be read during this
// call.
QualitySettings::~QualitySettings() { PushModuleSettingsWithout(kQualitySettingsSlot, *this); }

QualitySettings::Levels QualitySettings::MakeDefaultLevels()
{
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation;
        float lodBias;
        int rayBudget;
    };
    // The position of a row is its level index, and kDefaultLevel (3) must keep pointing at
    // "Good"; a row inserted before it shifts that.
    static const Row kRows[] = {
        {"Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {"Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {"Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 64},
        {"Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {"Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {"Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    Levels levels;
    for (const Row& row : kRows)
    {
        // shadowProjection and maximumLODLevel have no column, so they keep the struct's defaults,
        // 1 and 0.
        QualitySetting level; // the default element, then the row's values
        level.name = row.name;
        level.pixelLightCount = row.pixelLights;
        level.shadows = row.shadows;
        level.shadowResolution = row.shadowResolution;
        level.shadowCascades = row.cascades;
        level.shadowDistance = row.shadowDistance;
        level.blendWeights = row.blendWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.aniso;
        level.antiAliasing = row.antiAliasing;
        level.vSyncCount = row.vSync;
        level.softParticles = row.softParticles;
        level.softVegetation = row.softVegetation;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.rayBudget;
        levels.push_back(level);
    }
    return levels;
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = MakeDefaultLevels();
    m_CurrentQuality = kDefaultLevel;
}

void QualitySettings::CheckConsistency()
{
    // Must come before the index clamp: an empty list would give an upper bound of -1, below the
    // lower bound, which std::clamp does not allow.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultLevels()[kDefaultLevel]);
    for (QualitySetting& level : m_QualitySettings)
        level.CheckConsistency();
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, static_cast<int>(m_QualitySettings.size()) - 1);
}

void QualitySettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A loader that skipped the consistency check still gets a level.
    if (m_QualitySettings.empty())
        CheckConsistency();
    // Only read: nothing in the player writes the level back.
    PreferenceStore* store = GetPreferenceStore();
    // Without a store the index that was loaded with the levels is used.
    const int stored = store != nullptr ? store->GetInt(kPreferenceKey, m_CurrentQuality) : m_CurrentQuality;
    // With six levels a stored 8 becomes 5 and a stored -2 becomes 0; the list has at least one
    // level by now.
    m_CurrentQuality = stored < 0 ? 0 : std::min(stored, static_cast<int>(m_QualitySettings.size()) - 1);
    ApplySettings();
    PushModuleSettings();
}

void QualitySettings::ApplySettings()
{
    // GetCurrent would index an empty list.
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    TextureModuleHooks& textures = GetTextureModuleHooks();
    MeshModuleHooks& renderers = GetMeshModuleHooks();
    textures.SetAnisotropicMode(level.anisotropicTextures, false);
    textures.SetMasterTextureLimit(level.textureQuality, true);
    renderers.SetLODBias(level.lodBias);
    int maximumLODLevel = level.maximumLODLevel;
    // The stripped level counts only while the world plays: with 0 in the level and 2 stripped, 2
    // is pushed then and 0 otherwise.
    if (IsWorldPlaying())
        maximumLODLevel = std::max(maximumLODLevel, m_StrippedMaximumLODLevel);
    renderers.SetMaximumLODLevel(maximumLODLevel);
}

QualitySettings& GetQualitySettings() { return *GetQualitySettingsPtr(); }
QualitySettings* GetQualitySettingsPtr()
{
    // The cast checks no class, so the slot must hold a QualitySettings or nothing.
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(kQualitySettingsSlot));
}
