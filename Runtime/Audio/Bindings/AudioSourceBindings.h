#pragma once
// The AudioSource rows of the audio bindings (AudioScriptBindings.cpp registers them).
void RegisterAudioSourceScriptBindings();
