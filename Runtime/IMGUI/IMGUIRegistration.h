#pragma once
// What the GUI module installs at start-up (main thread, before the first
// frame): the text mesh cache behind the font's layout hooks and the
// player's text mesh hooks, and the GUI dispatcher behind the player's GUI
// hooks.

// The module's class hook (the program's module table calls it once per
// process): declares the screen elements and the GUI layer (92, 131, 132,
// 133), installs the camera's GUI-layer call, the text layout and the
// player's GUI hooks. Idempotent.
void DeclareIMGUIClasses();

// Installs the text layout: the font's calls up (the cache flush, the text
// meshes' layout) and the player's per-frame release and flush. Idempotent.
void InstallTextLayout();
// Puts the default hooks back (tests).
void UninstallTextLayout();

// Installs the dispatcher, default font and repaint behind GUIModuleHooks
// (Runtime/Scene/GUIModuleHooks.h). Idempotent.
void InstallGUIModuleHooks();
// Puts the default hooks back (tests).
void UninstallGUIModuleHooks();
