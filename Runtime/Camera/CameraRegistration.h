#pragma once
// Declares the camera module's classes for the engine start (GraphicsSettings,
// HaloManager). Once per process; later calls do nothing.
void DeclareCameraClasses();
