#pragma once
// The module's registration (its entry in the build's module list).
// Declares the audio module's classes for the engine start (AudioManager).
// Once per process; later calls do nothing.
void DeclareAudioClasses();
