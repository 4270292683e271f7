#pragma once
// The camera module's answers to what textures, shaders and meshes read of
// cameras (CameraViews, Runtime/Textures): installed by the camera class's
// start-up, removed by its clean-up. Main thread only.
class CameraViews;

void InstallCameraViews();
void UninstallCameraViews();
// The installed object (also when not installed), for tests.
CameraViews& GetCameraModuleViews();
