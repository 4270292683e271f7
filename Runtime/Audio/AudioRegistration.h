#pragma once
// Declares the audio module's classes for the engine start (AudioManager).
// Once per process; later calls do nothing.
void DeclareAudioClasses();
