#pragma once
// The modules' settings records filled from the player's settings managers:
// the current quality level's, the player settings' and the build settings'
// values, and a record's own defaults for a manager not loaded (or a quality
// list still empty). The shell sees both sides; the player only says when.
// Main thread.

// Fills MeshSettings, CameraSettings, AudioSettings and ParticleSettings now.
void PushPlayerSettingsToModules();
// Makes that the player's push (Runtime/Player/ModuleSettingsPush.h) and runs it once.
void InstallModuleSettingsPush();
