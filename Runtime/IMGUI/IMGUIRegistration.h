#pragma once
// What the GUI module installs at start-up (main thread, before the first
// frame): the text mesh cache behind the font's layout hooks and the
// player's text mesh hooks.

// Installs the text layout: the font's calls up (the cache flush, the text
// meshes' layout) and the player's per-frame release and flush. Idempotent.
void InstallTextLayout();
// Puts the default hooks back (tests).
void UninstallTextLayout();
