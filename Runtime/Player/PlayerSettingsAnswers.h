#pragma once
// The player's answers to PlayerSettingsQueries (Runtime/Scene): the current
// quality level's bones per vertex, the player settings' GPU skinning switch
// and the build settings' dynamic batching switch, read from the managers
// each time they are asked (a manager not loaded yet answers the defaults).
// Installed at engine start on the main thread.
void InstallPlayerSettingsQueries();
void UninstallPlayerSettingsQueries();
