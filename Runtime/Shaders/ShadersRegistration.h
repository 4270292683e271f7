#pragma once
// The module's registration (its entry in the build's module list).
// Declares the shader module's classes for the engine start (ScriptMapper).
// Once per process; later calls do nothing.
void DeclareShadersClasses();
