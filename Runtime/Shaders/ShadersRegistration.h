#pragma once
// The module's registration (its entry in the build's module list).
// Declares the shader module's classes for the engine start (Shader,
// Material, ScriptMapper) and installs the module's player hooks. Once per
// process; later calls do nothing.
void DeclareShadersClasses();
