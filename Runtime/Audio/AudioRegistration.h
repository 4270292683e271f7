#pragma once
// The module's registration (its entry in the build's module list):
// declares the audio classes in the module's order and installs the
// module's IAudio. Once per process; later calls do nothing.
void DeclareAudioClasses();
