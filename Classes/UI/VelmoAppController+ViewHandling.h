#pragma once
// The game view, its view controllers and the orientation rules that tie the
// platform's interface orientation to the engine's screen orientation, and the
// application controller's view hierarchy (window, root view and controller,
// the splash screen before the game shows). Main thread only.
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

// The main surface's parameters as the view asks for them and as they are.
struct MainSurfaceRequest
{
    int msaaSamples = 0;
    int renderW = 0, renderH = 0;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    bool useTextureCache = false;
};
struct MainSurfaceState
{
    bool use32bitColor = true;
    bool use24bitDepth = true;
    int targetW = 0, targetH = 0;
    int systemW = 0, systemH = 0;
    int msaaSamples = 0;
};

// What the views need of the application controller, its frame tick and the
// main display. The application controller implements it; tests fake it.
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
    virtual void OnBeforeMainDisplaySurfaceRecreate(MainSurfaceRequest& request) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    // The main display's surface.
    virtual MainSurfaceState GetMainSurface() const = 0;
    virtual bool IsMSAASupported() const = 0;
    virtual void RecreateMainSurface(const MainSurfaceRequest& request) = 0;
    virtual void ActivateMainSurface() = 0;
    // The touch table's entry.
    virtual void ProcessTouches(const apple::TouchSet& touches, const apple::TouchSet& allTouches) {}

protected:
    ~ViewHost() = default;
};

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
// window is the main display's; the game view is made by InitVelmoView.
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
