// The module's classes are declared once and found by their IDs.
#include <gtest/gtest.h>
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

TEST(CameraRegistration, DeclaresItsManagers)
{
    cameratest::EnsureCameraRuntime();
    DeclareCameraClasses(); // a second call does nothing
    EXPECT_NE(FindClassInfo(30), nullptr);  // GraphicsSettings
    EXPECT_NE(FindClassInfo(127), nullptr); // HaloManager
}
