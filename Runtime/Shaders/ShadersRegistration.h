#pragma once
// Declares the shader module's classes for the engine start (ScriptMapper).
// Once per process; later calls do nothing.
void DeclareShadersClasses();
