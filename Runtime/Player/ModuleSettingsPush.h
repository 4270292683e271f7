#pragma once
// The modules keep the build, quality and player settings they read in
// records of their own (MeshSettings, CameraSettings, AudioSettings), which
// are filled above the player, where the modules are seen: the shell installs
// the filler. The player runs it at start-up and whenever the settings
// managers that feed the records are loaded, replaced or dropped. Without a
// filler (tests, tools) the records keep what they hold. Main thread.
class GameManager;

typedef void (*ModuleSettingsPush)();
// Null removes the filler.
void SetModuleSettingsPush(ModuleSettingsPush push);
ModuleSettingsPush GetModuleSettingsPush();
// Runs the installed filler, if any.
void PushModuleSettings();
// A settings manager going away: its slot is emptied first (as the manager
// base would), so the records read what is left.
void PushModuleSettingsWithout(int slot, const GameManager& manager);
