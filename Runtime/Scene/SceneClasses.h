#pragma once
// Declares the scene runtime's classes (the engine start calls it after
// DeclareAllClasses and before RegisterAllClasses). Once per process; later
// calls do nothing.
void DeclareSceneClasses();

// The class phases of the engine start: declares the core and scene classes,
// then what declareMore declares (the bridge's classes, a test's classes; may
// be null), registers and initialises every class, finalises the message
// registry and the manager context's class IDs. Global managers are not made.
void StartEngineClasses(void (*declareMore)());
