/*
 * Keeps one process-wide settings value, replaced whole and read by reference.
 */
#include "Runtime/Camera/CameraSettings.h"

namespace
{
constinit CameraSettings s_CameraSettings;
}

void SetCameraSettings(const CameraSettings& settings) { s_CameraSettings = settings; }
const CameraSettings& GetCameraSettings() { return s_CameraSettings; }
