#pragma once
// View controllers as a state model: a view, an interface orientation and
// the questions the platform asks a controller before it rotates. The
// platform's run-time-added methods are virtual overrides here.
#include "Platform/Apple/Geometry.h"

namespace apple
{
class View;

// Interface orientations, the same numbers as the engine's 1..4.
enum InterfaceOrientation
{
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

// The platform's mask value of an orientation (1 << orientation).
inline unsigned InterfaceOrientationMask(int orientation) { return 1u << orientation; }

class ViewController
{
public:
    virtual ~ViewController() = default;

    View* GetView() const { return m_View; }
    void SetView(View* view) { m_View = view; }
    InterfaceOrientation GetInterfaceOrientation() const { return m_Orientation; }
    bool wantsFullScreenLayout = false;

    virtual unsigned SupportedInterfaceOrientations() const { return InterfaceOrientationMask(kInterfaceOrientationPortrait); }
    virtual bool ShouldAutorotate() const { return true; }
    // Asked on systems below 6.0 only.
    virtual bool ShouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == kInterfaceOrientationPortrait; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual int PreferredStatusBarStyle() const { return 0; }

    virtual void WillRotateToInterfaceOrientation(InterfaceOrientation, double /*duration*/) {}
    virtual void DidRotateFromInterfaceOrientation(InterfaceOrientation) {}

    // The device turned to orientation: when the controller agrees (a
    // supported one, ShouldAutorotate true), Will..., the orientation
    // changes, Did...; answers whether it rotated. The same orientation
    // again does nothing (false).
    bool DeviceDidRotate(InterfaceOrientation orientation);
    // Sets the orientation without asking or calling back (forced by code).
    void SetInterfaceOrientation(InterfaceOrientation orientation) { m_Orientation = orientation; }

private:
    View* m_View = nullptr;
    InterfaceOrientation m_Orientation = kInterfaceOrientationPortrait;
};

// The application's status-bar state (orientation, hidden, frame height).
struct StatusBar
{
    int orientation = kInterfaceOrientationPortrait;
    bool hidden = true;
    float height = 0; // points; 0 while hidden
    static StatusBar& Get();
};

// Whether platform view animations run (the shell turns them off while it
// rotates).
void SetAnimationsEnabled(bool enabled);
bool AreAnimationsEnabled();
} // namespace apple
