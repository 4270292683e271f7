/*
 * Copies values from the quality, player and build settings managers into four records and hands
 * each record to its module. The managers are read afresh on every push, so a later change in them
 * reaches the modules only with another push. Installing registers the push function first and
 * then runs it through the player's own hook, so the two calls must keep that order.
 */
#include "Classes/ModuleSettings.h"
#include "Runtime/Audio/AudioSettings.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Particles/ParticleSettings.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"

void PushPlayerSettingsToModules()
{
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    // GetCurrent is reached only once the level list is known to hold an entry. A null manager and
    // an empty list both give null here, which skips the quality block.
    const QualitySetting* quality =
        qualitySettings != nullptr && !qualitySettings->GetLevels().empty() ? &qualitySettings->GetCurrent() : nullptr;
    const PlayerSettings* player = GetPlayerSettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();

    // The records are built anew on each call, so nothing lingers from an earlier push.
    MeshSettings mesh;
    CameraSettings camera;
    AudioSettings audio;
    ParticleSettings particles;
    if (quality != nullptr)
    {
        mesh.blendWeights = quality->blendWeights;
        particles.particleRaycastBudget = quality->particleRaycastBudget;
        camera.antiAliasing = quality->antiAliasing;
        camera.shadows = quality->shadows;
        camera.shadowResolution = quality->shadowResolution;
        camera.shadowProjection = quality->shadowProjection;
        camera.shadowCascades = quality->shadowCascades;
        camera.shadowDistance = quality->shadowDistance;
        camera.pixelLightCount = quality->pixelLightCount;
        camera.softVegetation = quality->softVegetation;
        camera.softParticles = quality->softParticles;
    }
    if (player != nullptr)
    {
        mesh.gpuSkinning = player->gpuSkinning;
        // The player runs on a handheld: the mobile rendering path.
        camera.renderingPath = player->GetMobileRenderingPath();
        audio.overrideIPodMusic = player->overrideIPodMusic;
        audio.prepareIOSForRecording = player->prepareIOSForRecording;
    }
    if (build != nullptr)
    {
        mesh.enableDynamicBatching = build->m_EnableDynamicBatching;
        camera.buildHasShadows = build->m_HasShadows;
        camera.buildHasSoftShadows = build->m_HasSoftShadows;
        camera.buildHasLocalLightShadows = build->m_HasLocalLightShadows;
    }
    // The mesh and camera records each take fields from all three managers, so the hand-over waits
    // until every block has run. A setter moved further up would pass on defaults for the fields
    // filled after it.
    SetMeshSettings(mesh);
    SetCameraSettings(camera);
    SetAudioSettings(audio);
    SetParticleSettings(particles);
}

void InstallModuleSettingsPush()
{
    SetModuleSettingsPush(&PushPlayerSettingsToModules);
    PushModuleSettings();
}
