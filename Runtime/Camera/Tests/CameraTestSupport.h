#pragma once
// The camera module's tests: the modules below it and its own classes, declared
// once per process as the program's module list runs them.
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"

namespace cameratest
{
inline void DeclareCameraTestModules()
{
    meshtest::DeclareMeshTestModules();
    DeclareCameraClasses();
}
inline void EnsureCameraRuntime() { scenetest::EnsureModuleRuntime<&DeclareCameraTestModules>(); }
} // namespace cameratest
