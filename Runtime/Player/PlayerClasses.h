#pragma once
// Declares the player's engine classes for the engine start (after
// DeclareAllClasses and the bridge's classes, before RegisterAllClasses).
// The module folders above the player declare their own classes
// (DeclareCameraClasses, DeclareAudioClasses, ...); the program and the
// content builder call those. Once per process; later calls do nothing.
void DeclarePlayerClasses();
