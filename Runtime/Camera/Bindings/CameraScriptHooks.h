#pragma once
// What the script component asks of the camera module: its "OnRenderObject"
// node joins the camera manager's list, and an "OnRenderImage" method becomes
// an image filter of the camera on its game object. Main thread.

// Installs the camera module's MonoBehaviourCameraHooks (idempotent).
void InstallCameraScriptHooks();
