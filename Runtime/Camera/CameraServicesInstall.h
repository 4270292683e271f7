#pragma once
// The camera module's answers to what textures, shaders and meshes ask of
// cameras (CameraServices, Runtime/Textures): installed by the camera class's
// start-up, removed by its clean-up. Main thread only.
class CameraServices;

void InstallCameraServices();
void UninstallCameraServices();
// The installed object (also when not installed), for tests.
CameraServices& GetCameraModuleServices();
