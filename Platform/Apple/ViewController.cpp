/*
 * Decides whether a controller takes on a new device orientation, and holds the process-wide
 * status bar record and animation flag.
 */
#include "Platform/Apple/ViewController.h"

namespace apple
{
bool ViewController::DeviceDidRotate(InterfaceOrientation orientation)
{
    if (orientation == m_Orientation || orientation < kInterfaceOrientationPortrait || orientation > kInterfaceOrientationLandscapeLeft)
        return false;
    // The range test above keeps the shift within 1 to 4; orientation 3, for instance, is tested
    // as bit value 8.
    if (!ShouldAutorotate() || (SupportedInterfaceOrientations() & InterfaceOrientationMask(orientation)) == 0)
        return false;
    // Saved before the change because the Did callback is given the old orientation, while the
    // controller already answers the new one.
    const InterfaceOrientation previous = m_Orientation;
    WillRotateToInterfaceOrientation(orientation, 0.3);
    m_Orientation = orientation;
    DidRotateFromInterfaceOrientation(previous);
    return true;
}

StatusBar& StatusBar::Get()
{
    static StatusBar bar;
    return bar;
}

namespace
{
bool gAnimationsEnabled = true;
}

void SetAnimationsEnabled(bool enabled)
{
    gAnimationsEnabled = enabled;
}

bool AreAnimationsEnabled()
{
    return gAnimationsEnabled;
}
} // namespace apple
