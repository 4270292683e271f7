#pragma once
// QualitySettings (class 47, context slot 11): the graphics quality levels
// and the index of the current one. On load the level stored in the player
// preferences ("VelmoGraphicsQuality") is taken, clamped to the list, and the
// level's texture and LOD values are pushed to their modules; rendering code
// reads the rest of the current level on demand. Nothing changes the level
// afterwards. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"

// One quality level.
struct QualitySetting
{
    static constexpr UInt32 kFieldFlags = 0x800;

    EngineString name = "Fastest";
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    int vSyncCount = 0;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;

    // Brings every value into its range (cascades and blend weights 1, 2 or
    // 4; anti-aliasing 0, 2, 4 or 8).
    void CheckConsistency();

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "name", kFieldFlags);
        transfer.Transfer(pixelLightCount, "pixelLightCount", kFieldFlags);
        transfer.Transfer(shadows, "shadows", kFieldFlags);
        transfer.Transfer(shadowResolution, "shadowResolution", kFieldFlags);
        transfer.Transfer(shadowProjection, "shadowProjection", kFieldFlags);
        transfer.Transfer(shadowCascades, "shadowCascades", kFieldFlags);
        transfer.Transfer(shadowDistance, "shadowDistance", kFieldFlags);
        transfer.Transfer(blendWeights, "blendWeights", kFieldFlags);
        transfer.Transfer(textureQuality, "textureQuality", kFieldFlags);
        transfer.Transfer(anisotropicTextures, "anisotropicTextures", kFieldFlags);
        transfer.Transfer(antiAliasing, "antiAliasing", kFieldFlags);
        transfer.Transfer(softParticles, "softParticles", kFieldFlags);
        transfer.Transfer(softVegetation, "softVegetation", kFieldFlags | 0x1);
        transfer.Align();
        transfer.Transfer(vSyncCount, "vSyncCount", kFieldFlags);
        transfer.Transfer(lodBias, "lodBias", kFieldFlags);
        transfer.Transfer(maximumLODLevel, "maximumLODLevel", kFieldFlags);
        transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kFieldFlags);
        transfer.Align();
    }
};

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, kQualitySettingsClassID)
public:
    // The preference that holds the chosen level.
    static constexpr const char* kPreferenceKey = "VelmoGraphicsQuality";
    static constexpr int kDefaultLevel = 3; // "Good"

    typedef dynamic_array<QualitySetting> Levels;

    // An empty list, current level 3, no stripped LOD level.
    QualitySettings(MemLabelId label, int mode);
    ~QualitySettings() override;

    // The six default levels, current level "Good".
    void Reset() override;
    // An empty list gets the one level "Good"; every level clamped; the
    // current index clamped to the list.
    void CheckConsistency() override;
    // The level from the preference (clamped; negative: 0), then
    // ApplySettings. A list still empty is first given "Good".
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The default levels "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
    static Levels MakeDefaultLevels();

    // Pushes the current level's anisotropic mode, texture limit, LOD bias and
    // maximum LOD level (at least the stripped one) to their modules.
    void ApplySettings();

    const Levels& GetLevels() const { return m_QualitySettings; }
    Levels& GetLevels() { return m_QualitySettings; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    // The current level; valid after CheckConsistency.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    // Serialized.
    int m_CurrentQuality = kDefaultLevel;
    Levels m_QualitySettings;
    int m_StrippedMaximumLODLevel = 0;
};

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", QualitySetting::kFieldFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", QualitySetting::kFieldFlags);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

// The manager in slot 11 (must be there) / null when the slot is empty.
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
