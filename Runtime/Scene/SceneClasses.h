#pragma once
// Declares the scene runtime's classes (the engine start calls it after
// DeclareAllClasses and before RegisterAllClasses). Once per process; later
// calls do nothing.
void DeclareSceneClasses();
