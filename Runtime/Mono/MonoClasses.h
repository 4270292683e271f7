#pragma once
// Declares the scripting bridge's engine classes for the engine start:
// TextAsset (49), MonoBehaviour (114), MonoScript (115), MonoManager (116).
// Call after DeclareAllClasses and before RegisterAllClasses. Once per
// process; later calls do nothing.
void DeclareMonoClasses();
