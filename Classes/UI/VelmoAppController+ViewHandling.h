#pragma once
// The game view, its view controllers and the orientation rules that tie the
// platform's interface orientation to the engine's screen orientation, and the
// application controller's view hierarchy (window, root view and controller,
// the splash screen before the game shows). Main thread only.
#include "Classes/Velmo/GlesHelper.h"
#include "Platform/Apple/Geometry.h"
#include "Platform/Apple/Touch.h"
#include "Platform/Apple/View.h"
#include "Platform/Apple/ViewController.h"

// Orientation codes 1 portrait, 2 upside down, 3 landscape left, 4 landscape
// right (5 automatic rotation, requests only); the platform's interface
// orientations 1..4 are the same numbers. Both conversions map 1..4 to
// themselves and anything else to 1.
int EngineOrientationFromInterface(int interfaceOrientation);
apple::InterfaceOrientation InterfaceOrientationFromEngine(int orientation);
// 1, 2, 4, 8 for 1..4 (the screen manager's allowed bits); 0 otherwise.
int AutorotationBit(int orientation);
// The platform's mask value 2, 4, 8, 16 for 1..4; 0 otherwise.
unsigned OrientationMaskValue(int orientation);

// The answers of the game's controllers (the screen manager's requested
// orientation and allowed set, the bundle information's status bar keys).
unsigned GameSupportedInterfaceOrientations();
bool GameShouldAutorotate();
bool GameShouldAutorotateToInterfaceOrientation(int interfaceOrientation);
bool GamePrefersStatusBarHidden();  // "UIStatusBarHidden", YES when absent
int GamePreferredStatusBarStyle();  // 1 for the black "UIStatusBarStyle"s, else 0
// "Velmo_LoadingActivityIndicatorStyle", -1 (no indicator) when absent.
int GetLoadingActivityIndicatorStyle();

// Rotation by pi for 2, +pi/2 for 3, -pi/2 for 4, identity otherwise.
apple::AffineTransform ApplyOrientationTransform(int orientation);
// Gives view the transform of orientation; its bounds turn with it (a quarter
// turn swaps width and height).
void RotateViewToOrientation(apple::ViewController* controller, apple::View* view, int orientation);
// Asks the platform to re-evaluate the interface orientation (the allowed set changed).
void AttemptRotationToDeviceOrientation();
// The current quality level's anti-aliasing, 0 without quality settings,
// clamped to 0..4 (8 samples become 4).
int GetMSAASampleCount();
int ClampMSAASampleCount(int antiAliasing);

// What the views need of the application controller, its frame tick and the
// main display. ShellViewHost is the shell's; tests fake it.
class ViewHost
{
public:
    virtual bool IsApplicationReady() const = 0;
    virtual void SetApplicationReady() = 0;
    virtual bool IsGraphicsReady() const = 0;
    virtual void SetSkipPresent(bool skip) = 0;
    // One engine frame (PlatformPlayerLoop), presented unless SkipPresent.
    virtual void RunEngineFrame() = 0;
    // The presented frame of the frame tick.
    virtual void Repaint() = 0;
    // The graphics device finishes all its work.
    virtual void FinishRendering() = 0;
    // The render delegate's calls.
    virtual void OnOrientationChange(int orientation) {}
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams& params) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    // The main display's surface; null before the main display exists.
    virtual const VelmoRenderingSurface* GetMainSurface() const = 0;
    virtual void RecreateMainSurface(const RenderingSurfaceParams& params) = 0;
    virtual void ActivateMainSurface() = 0;

protected:
    ~ViewHost() = default;
};

// The shell's host: its flags (ApplicationReady, GraphicsReady, SkipPresent),
// the engine's frame, the controller's repaint, the device's finish and the
// display manager's main display.
class ShellViewHost : public ViewHost
{
public:
    bool IsApplicationReady() const override;
    void SetApplicationReady() override;
    bool IsGraphicsReady() const override;
    void SetSkipPresent(bool skip) override;
    void RunEngineFrame() override;
    void Repaint() override;
    void FinishRendering() override;
    const VelmoRenderingSurface* GetMainSurface() const override;
    void RecreateMainSurface(const RenderingSurfaceParams& params) override;
    void ActivateMainSurface() override;
};
ShellViewHost& GetShellViewHost();

// The full-screen game view.
class VelmoView : public apple::GLView
{
public:
    // Frame and scale of the main screen.
    explicit VelmoView(ViewHost& host);
    VelmoView(ViewHost& host, const apple::Rect& frame, float scale = 1.0f);

    // Stores the size (points) and reports its pixels and the content
    // orientation to the screen state.
    void OnUpdateSurfaceSize(apple::Size size);
    void LayoutSubviews() override;
    void WillRotateTo(int orientation);
    // Rebuilds the surface (and shows one frame) when the size changed.
    void DidRotate();
    int ContentOrientation() const { return _curOrientation; }
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    bool NeedsRecreate() const { return _recreateView; }

    // Each hands the touches and the event's set of all touches to the touch table.
    void TouchesBegan(const apple::TouchSet& touches, const apple::TouchEvent& event) override;
    void TouchesMoved(const apple::TouchSet& touches, const apple::TouchEvent& event) override;
    void TouchesEnded(const apple::TouchSet& touches, const apple::TouchEvent& event) override;
    void TouchesCancelled(const apple::TouchSet& touches, const apple::TouchEvent& event) override;

private:
    void InitImpl(float scale);

    ViewHost& m_Host;
    apple::Size _surfaceSize;
    int _curOrientation = 0;
    bool _recreateView = false;
};

// Hands the platform's rotations to the game view.
class VelmoViewControllerBase : public apple::ViewController
{
public:
    void AssignVelmoView(VelmoView* view) { _velmoView = view; }
    VelmoView* GetVelmoView() const { return _velmoView; }
    void WillRotateToInterfaceOrientation(apple::InterfaceOrientation orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(apple::InterfaceOrientation from) override;

private:
    VelmoView* _velmoView = nullptr;
};

// The root controller: the game's orientation and status-bar answers.
class VelmoDefaultViewController : public VelmoViewControllerBase
{
public:
    unsigned SupportedInterfaceOrientations() const override { return GameSupportedInterfaceOrientations(); }
    bool ShouldAutorotate() const override { return GameShouldAutorotate(); }
    bool ShouldAutorotateToInterfaceOrientation(int orientation) const override
    {
        return GameShouldAutorotateToInterfaceOrientation(orientation);
    }
    bool PrefersStatusBarHidden() const override { return GamePrefersStatusBarHidden(); }
    int PreferredStatusBarStyle() const override { return GamePreferredStatusBarStyle(); }
};

// The application controller's views (the ViewHandling share of it). The
// window is the main display's; the game view is made by InitVelmoView (the
// main display's view factory) and owned by the main display, not here.
class VelmoViewHierarchy
{
public:
    explicit VelmoViewHierarchy(ViewHost& host) : m_Host(host) {}
    virtual ~VelmoViewHierarchy();
    VelmoViewHierarchy(const VelmoViewHierarchy&) = delete;
    VelmoViewHierarchy& operator=(const VelmoViewHierarchy&) = delete;

    // A new game view from the main screen; subclasses may replace it.
    virtual VelmoView* InitVelmoViewImpl();
    VelmoView* InitVelmoView();
    // _rootView = the game view, _rootController = a default controller;
    // subclasses may replace both.
    virtual void CreateViewHierarchyImpl();
    void CreateViewHierarchy();
    void ReleaseViewHierarchy();
    // The end of the start: the game view replaces the splash screen after
    // one unpresented and one presented frame.
    void ShowGameUI();
    void UpdateOrientationFromController(apple::ViewController* controller);
    // A forced orientation (also the frame tick's).
    void OrientVelmo(int orientation);
    void OnForcedOrientation(int orientation);

    void SetWindow(apple::Window* window) { _window = window; }
    apple::Window* GetWindow() const { return _window; }
    VelmoView* GetVelmoView() const { return _velmoView; }
    apple::View* GetRootView() const { return _rootView; }
    apple::ViewController* GetRootController() const { return _rootController; }

protected:
    ViewHost& m_Host;
    VelmoView* _velmoView = nullptr;
    apple::View* _rootView = nullptr;
    apple::ViewController* _rootController = nullptr;
    apple::Window* _window = nullptr;  // not owned
};

// The process's hierarchy (the application controller's), for the keyboard
// and the movie controller; null before one is made.
VelmoViewHierarchy* GetViewHierarchy();
void SetViewHierarchy(VelmoViewHierarchy* hierarchy);
VelmoView* GetVelmoView();
