// The modules' settings records as the shell fills them from the player's
// settings managers, and the player's pushes when a manager loads or goes.
#include <gtest/gtest.h>
#include "Classes/ModuleSettings.h"
#include "Runtime/Audio/AudioSettings.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Particles/ParticleSettings.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/SettingsTestSupport.h"

namespace
{
// Checks that values in the player, build and quality settings managers reach the mesh, camera,
// audio and particle records that the modules read. The managers are found through context slots,
// and a push copies their values into the records, so a test fills a slot, changes a field, pushes
// and then reads the record. The push comes either from a direct PushModuleSettings call or from a
// manager's own PostLoad or destruction. Records, slots and the installed push are shared by the
// whole process, so the fixture saves the push and the player settings before a test and puts them
// back after it.
class ModuleSettingsTest : public settingstest::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Both values are read before InstallModuleSettingsPush, so TearDown can restore what was
        // there before the test.
        m_PreviousPush = GetModuleSettingsPush();
        m_PreviousSettings = GetManagerPtrFromContext(kPlayerSettingsSlot);
        InstallModuleSettingsPush();
    }
    // Fresh settings made from code in slot 0 for the test; the engine's go back after.
    PlayerSettings* InstallFreshSettings()
    {
        PlayerSettings* settings = MakeFromCode<PlayerSettings>();
        SetManagerPtrInContext(kPlayerSettingsSlot, settings);
        return settings;
    }
    void TearDown() override
    {
        // The slot is put back before the base teardown, so it no longer points at the test's
        // settings when that runs.
        SetManagerPtrInContext(kPlayerSettingsSlot, m_PreviousSettings);
        SettingsTest::TearDown();
        SetModuleSettingsPush(m_PreviousPush);
        SetMeshSettings(MeshSettings());
        SetCameraSettings(CameraSettings());
        SetAudioSettings(AudioSettings());
        SetParticleSettings(ParticleSettings());
        // Comes last: the restored managers' values go over the defaults just set. In the reverse
        // order the defaults would stay.
        PushModuleSettings();
    }
    ModuleSettingsPush m_PreviousPush = nullptr;
    GameManager* m_PreviousSettings = nullptr;
};

TEST_F(ModuleSettingsTest, ModulesReadTheSettingsThroughTheirRecords)
{
    SetManagerPtrInContext(kPlayerSettingsSlot, nullptr);
    PushModuleSettings();
    EXPECT_FALSE(GetMeshSettings().gpuSkinning); // no player settings yet
    PlayerSettings* settings = InstallFreshSettings();
    ASSERT_NE(settings, nullptr);
    settings->gpuSkinning = true;
    PushModuleSettings();
    EXPECT_TRUE(GetMeshSettings().gpuSkinning);
    // The audio session's two switches.
    EXPECT_FALSE(GetAudioSettings().overrideIPodMusic);
    settings->overrideIPodMusic = true;
    settings->prepareIOSForRecording = true;
    PushModuleSettings();
    EXPECT_TRUE(GetAudioSettings().overrideIPodMusic);
    EXPECT_TRUE(GetAudioSettings().prepareIOSForRecording);
    if (BuildSettings* build = GetBuildSettingsPtr())
    {
        // The build settings are not the test's own object, so the changed flag is put back by
        // hand.
        const bool saved = build->m_EnableDynamicBatching;
        build->m_EnableDynamicBatching = false;
        PushModuleSettings();
        EXPECT_FALSE(GetMeshSettings().enableDynamicBatching);
        build->m_EnableDynamicBatching = saved;
    }
    if (BuildSettings* build = GetBuildSettingsPtr())
    {
        const bool saved = build->m_HasLocalLightShadows;
        build->m_HasLocalLightShadows = false;
        PushModuleSettings();
        EXPECT_FALSE(GetCameraSettings().buildHasLocalLightShadows);
        build->m_HasLocalLightShadows = saved;
    }
    // The null test comes first, and an empty level list skips the block because there is no
    // current level to index.
    if (QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && !quality->GetLevels().empty())
    {
        PushModuleSettings();
        EXPECT_EQ(GetMeshSettings().blendWeights, quality->GetCurrent().blendWeights);
        // The camera module's shadow and light settings follow the current level.
        QualitySetting& level = quality->GetLevels()[quality->GetCurrentIndex()];
        // A copy of the whole level, while level refers into the list; one assignment at the end
        // undoes all three changes.
        const QualitySetting saved = level;
        level.shadows = 1;
        level.shadowDistance = 50.0f;
        level.pixelLightCount = 3;
        PushModuleSettings();
        EXPECT_EQ(GetCameraSettings().shadows, 1);
        EXPECT_EQ(GetCameraSettings().shadowDistance, 50.0f);
        EXPECT_EQ(GetCameraSettings().pixelLightCount, 3);
        level = saved;
    }
    SetManagerPtrInContext(kQualitySettingsSlot, nullptr);
    PushModuleSettings();
    // Without quality settings the record holds 4, the same value the next test expects after its
    // manager is destroyed.
    EXPECT_EQ(GetMeshSettings().blendWeights, 4);
}

// A manager's load in its slot pushes its values; its destruction puts the
// records' defaults back.
TEST_F(ModuleSettingsTest, TheRecordsFollowASettingsManagerThatLoadsAndGoes)
{
    QualitySettings* quality = Load<QualitySettings>(
        R"("m_CurrentQuality": 0, "m_QualitySettings": [{"name": "A", "blendWeights": 1, "antiAliasing": 4,)"
        R"( "particleRaycastBudget": 100}])");
    ASSERT_NE(quality, nullptr);
    SetManagerPtrInContext(kQualitySettingsSlot, quality);
    // No direct push here: PostLoad has to cause it, and the slot is filled beforehand. The loaded
    // 1 and 4 differ from the defaults 4 and 0, so untouched records would fail.
    quality->PostLoad(0);
    EXPECT_EQ(GetMeshSettings().blendWeights, 1);
    EXPECT_EQ(GetCameraSettings().antiAliasing, 4);
    EXPECT_EQ(GetParticleSettings().particleRaycastBudget, 100);
    // Destruction also empties the slot, and quality must not be used afterwards.
    DestroyObjectChecked(quality);
    EXPECT_EQ(GetQualitySettingsPtr(), nullptr);
    EXPECT_EQ(GetMeshSettings().blendWeights, 4);
    EXPECT_EQ(GetCameraSettings().antiAliasing, 0);
    EXPECT_EQ(GetParticleSettings().particleRaycastBudget, ParticleSettings().particleRaycastBudget);

    PlayerSettings* settings = InstallFreshSettings();
    ASSERT_NE(settings, nullptr);
    settings->overrideIPodMusic = true;
    // The same route for player settings: the field is set first, because PostLoad is the only
    // push that follows.
    settings->PostLoad(0);
    EXPECT_TRUE(GetAudioSettings().overrideIPodMusic);
}
} // namespace
