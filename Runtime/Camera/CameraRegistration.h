#pragma once
// The module's registration (its entry in the build's module list).
// Declares the camera module's classes for the engine start (GraphicsSettings,
// HaloManager, RenderSettings, Light). Once per process; later calls do nothing.
void DeclareCameraClasses();
