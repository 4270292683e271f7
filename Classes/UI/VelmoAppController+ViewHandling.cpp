/*
 * Builds the game's view and controller, keeps the rendering surface matched to the view's size
 * and the settings, and carries orientation changes to the engine. CreateViewHierarchy brings up
 * the window with the splash; ShowGameUI later replaces that with the game view. A rotation goes
 * through WillRotateTo, then a layout that sets _recreateView if the size changed, then DidRotate,
 * which rebuilds the surface if the flag is set; that order matters. The view drives frames and
 * surfaces through its ViewHost, which ShellViewHost implements over the shell's globals.
 * Orientations are 1 to 4, and a requested 5 means autorotation.
 */
#include "Classes/UI/VelmoAppController+ViewHandling.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <numbers>
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/ShellEntryPoints.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/NotificationCenter.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/SystemVersion.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
// The platform's accessibility trait of views that take touches directly.
constexpr unsigned kAccessibilityTraitAllowsDirectInteraction = 1u << 17;

// Not owned: SetViewHierarchy only stores the pointer, and the destructor clears it if it still
// names the dying object.
VelmoViewHierarchy* s_Hierarchy = nullptr;

bool IsEngineOrientation(int orientation) { return orientation >= 1 && orientation <= 4; }
} // namespace

// The two numberings agree from 1 to 4; any other value, such as 0, falls back to 1, portrait.
int EngineOrientationFromInterface(int interfaceOrientation)
{
    return IsEngineOrientation(interfaceOrientation) ? interfaceOrientation : 1;
}

apple::InterfaceOrientation InterfaceOrientationFromEngine(int orientation)
{
    return static_cast<apple::InterfaceOrientation>(IsEngineOrientation(orientation) ? orientation : 1);
}

// These bits start at bit 0, so orientation 3 gives 4, while OrientationMaskValue gives 8 for it.
// The two are not interchangeable: this one is for IsAutorotationAllowed, the other for the
// controllers' masks.
int AutorotationBit(int orientation) { return IsEngineOrientation(orientation) ? 1 << (orientation - 1) : 0; }

unsigned OrientationMaskValue(int orientation) { return IsEngineOrientation(orientation) ? 1u << orientation : 0; }

// Under autorotation the mask collects each allowed orientation: 1 and 3 give 2 | 8 = 10, and none
// allowed gives 0. A fixed request gives its single bit.
unsigned GameSupportedInterfaceOrientations()
{
    const int requested = GetRequestedOrientation();
    if (requested == 5)
    {
        unsigned mask = 0;
        for (int orientation = 1; orientation <= 4; ++orientation)
            if (IsAutorotationAllowed(AutorotationBit(orientation)))
                mask |= OrientationMaskValue(orientation);
        return mask;
    }
    // A request outside 1 to 5 falls back to 2, the portrait bit.
    return IsEngineOrientation(requested) ? OrientationMaskValue(requested) : 2;
}

bool GameShouldAutorotate() { return GetRequestedOrientation() == 5; }

bool GameShouldAutorotateToInterfaceOrientation(int interfaceOrientation)
{
    const int requested = GetRequestedOrientation();
    // Normalized first, so an orientation outside 1 to 4 is judged as portrait.
    const int orientation = EngineOrientationFromInterface(interfaceOrientation);
    if (requested == 5)
        return IsAutorotationAllowed(AutorotationBit(orientation));
    return orientation == requested;
}

// A missing key hides the bar, while an empty text or a value that is neither number nor text
// shows it.
bool GamePrefersStatusBarHidden()
{
    const apple::PropertyValue* value = apple::FindMainBundleInfoValue("UIStatusBarHidden");
    if (value == nullptr)
        return true;
    if (value->IsNumber())
        return value->GetBoolValue();
    // A text reads as the platform's boolValue: a leading Y, T or non-zero digit.
    const std::string& text = value->IsText() ? value->GetText() : std::string();
    // Only the first character counts: "YES" and "1" hide the bar, "NO" and "01" do not.
    return !text.empty() && std::string_view("YyTt123456789").find(text[0]) != std::string_view::npos;
}

int GamePreferredStatusBarStyle()
{
    const apple::PropertyValue* value = apple::FindMainBundleInfoValue("UIStatusBarStyle");
    if (value == nullptr || !value->IsText())
        return 0;
    const std::string& style = value->GetText();
    return style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
}

// A missing or unusable value gives -1, which makes ShowActivityIndicator show nothing. A text
// without a leading number reads as 0, which does show an indicator.
int GetLoadingActivityIndicatorStyle()
{
    const apple::PropertyValue* value = apple::FindMainBundleInfoValue("Velmo_LoadingActivityIndicatorStyle");
    if (value == nullptr)
        return -1;
    if (value->IsNumber())
        return value->GetIntValue();
    return value->IsText() ? std::atoi(value->GetText().c_str()) : -1;
}

// Angles are in radians: a half turn for 2, opposite quarter turns for 3 and 4. Orientation 1 and
// unknown values get the default transform.
apple::AffineTransform ApplyOrientationTransform(int orientation)
{
    switch (orientation)
    {
        case 2: return apple::MakeRotation(std::numbers::pi_v<float>);
        case 3: return apple::MakeRotation(std::numbers::pi_v<float> / 2);
        case 4: return apple::MakeRotation(-std::numbers::pi_v<float> / 2);
        default: return apple::AffineTransform{};
    }
}

// The bounds follow from the turn between the old transform and the new one, so the same
// orientation twice leaves the size alone. Going from 1 to 3, a 320x480 view has a and d near 0
// and b and c near 1 in size, which gives 480x320; fabs drops the sign of the turn.
void RotateViewToOrientation(apple::ViewController*, apple::View* view, int orientation)
{
    if (view == nullptr)
        return;
    const apple::AffineTransform transform = ApplyOrientationTransform(orientation);
    // Needs the view's old transform, so it must come before SetTransform.
    const apple::AffineTransform m = apple::Concat(apple::Invert(view->GetTransform()), transform);
    const apple::Size old = view->GetBounds().size;
    // Rounded: the rotation's sine and cosine are off by a few units in the
    // last place, and a bounds size is whole points.
    const float width = std::round(std::fabs(old.width * m.a + old.height * m.c) * 1024.0f) / 1024.0f;
    // Rounding goes to 1/1024 of a point, so 479.99997 becomes 480. Without it LayoutSubviews,
    // which compares sizes exactly, could see a change and ask for a new surface.
    const float height = std::round(std::fabs(old.width * m.b + old.height * m.d) * 1024.0f) / 1024.0f;
    view->SetTransform(transform);
    view->SetBounds(apple::MakeRect(0, 0, width, height));
}

void AttemptRotationToDeviceOrientation()
{
    // The stand-in's controllers keep no device orientation of their own to
    // re-evaluate: the next device rotation asks them with the new set.
}

// Limits the count to 0 to 4: 8 becomes 4 and -1 becomes 0, while values between pass unchanged.
int ClampMSAASampleCount(int antiAliasing) { return antiAliasing < 0 ? 0 : antiAliasing > 4 ? 4 : antiAliasing; }

int GetMSAASampleCount()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? ClampMSAASampleCount(quality->GetCurrent().antiAliasing) : 0;
}

// ---- VelmoView

VelmoView::VelmoView(ViewHost& host)
    : apple::GLView(apple::Screen::MainScreen()->GetBounds()), m_Host(host)
{
    InitImpl(apple::Screen::MainScreen()->GetScale());
}

VelmoView::VelmoView(ViewHost& host, const apple::Rect& frame, float scale) : apple::GLView(frame), m_Host(host)
{
    InitImpl(scale);
}

// The scale has to be set before the surface size is computed, because that multiplies by it.
void VelmoView::InitImpl(float scale)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    SetContentScaleFactor(scale);
    if (apple::IsSystemAtLeast(apple::kSystemAtLeast5_0))
    {
        isAccessibilityElement = true;
        accessibilityTraits = kAccessibilityTraitAllowsDirectInteraction;
    }
    // Also records the starting size, so a first layout at the same size does not ask for a new
    // surface.
    OnUpdateSurfaceSize(GetFrame().size);
}

// _surfaceSize stays in points, while the engine gets pixels with fractions cut off: 320x480 at
// scale 2 is passed as 640x960.
void VelmoView::OnUpdateSurfaceSize(apple::Size size)
{
    _surfaceSize = size;
    const float scale = GetContentScaleFactor();
    SetSurfaceSizeAndOrientation(static_cast<unsigned>(size.width * scale), static_cast<unsigned>(size.height * scale),
                                 ContentOrientation());
}

void VelmoView::LayoutSubviews()
{
    const apple::Size size = GetBounds().size;
    // Must be compared before OnUpdateSurfaceSize overwrites the old size. The surface is only
    // marked here; DidRotate or RecreateGLESSurfaceIfNeeded rebuilds it.
    if (size.width != _surfaceSize.width || size.height != _surfaceSize.height)
        _recreateView = true;
    OnUpdateSurfaceSize(size);
    apple::GLView::LayoutSubviews();
}

// The notification goes out last, so its observers find the new orientation already stored and the
// host informed.
void VelmoView::WillRotateTo(int orientation)
{
    _curOrientation = orientation;
    m_Host.OnOrientationChange(orientation);
    apple::NotificationCenter::Default().Post("kVelmoViewWillRotate", this);
}

void VelmoView::DidRotate()
{
    if (_recreateView)
    {
        RecreateGLESSurface();
        // The rebuild's own frame runs with presenting skipped, so another is run to get a picture
        // onto the new surface.
        m_Host.RunEngineFrame();
    }
    apple::NotificationCenter::Default().Post("kVelmoViewDidRotate", this);
}

// Rebuilds only when the wanted surface differs from the current one or a layout has marked it.
// Missing settings count as 32-bit colour and 24-bit depth here and in RecreateGLESSurface; if the
// two defaults parted, the comparison could fail on each call.
void VelmoView::RecreateGLESSurfaceIfNeeded()
{
    int requestedW = 0, requestedH = 0, systemW = 0, systemH = 0;
    GetRequestedRenderingSize(requestedW, requestedH);
    GetSystemSurfaceSize(systemW, systemH);
    const int samples = GetMSAASampleCount();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool use32bit = settings == nullptr || settings->use32BitDisplayBuffer;
    const bool use24bit = settings == nullptr || settings->use24BitDepthBuffer;
    const VelmoRenderingSurface* surface = m_Host.GetMainSurface();
    // No surface at all counts as different. The sample count is left out when multisampling is
    // unsupported, so a mismatch there does not force a rebuild.
    const bool same = surface != nullptr && surface->use32bitColor == use32bit && surface->use24bitDepth == use24bit &&
                      static_cast<int>(surface->targetW) == requestedW &&
                      static_cast<int>(surface->targetH) == requestedH &&
                      static_cast<int>(surface->systemW) == systemW && static_cast<int>(surface->systemH) == systemH &&
                      (!gMSAASupported || surface->msaaSamples == samples);
    if (!same || _recreateView)
        RecreateGLESSurface();
}

// Does not compare first: with graphics ready it replaces the surface each time. The host's before
// and after calls enclose the replacement, and the new surface is activated before the engine
// draws into it.
void VelmoView::RecreateGLESSurface()
{
    if (m_Host.IsGraphicsReady())
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        RenderingSurfaceParams params;
        params.msaaSampleCount = GetMSAASampleCount();
        int renderW = 0, renderH = 0;
        GetRequestedRenderingSize(renderW, renderH);
        params.renderW = renderW;
        params.renderH = renderH;
        params.use32bitColor = settings == nullptr || settings->use32BitDisplayBuffer;
        params.use24bitDepth = settings == nullptr || settings->use24BitDepthBuffer;
        params.useCVTextureCache = false;
        m_Host.OnBeforeMainDisplaySurfaceRecreate(params);
        m_Host.RecreateMainSurface(params);
        m_Host.ActivateMainSurface();
        // The size is read back from the surface that now exists rather than taken from the
        // request.
        if (const VelmoRenderingSurface* surface = m_Host.GetMainSurface())
            SetRenderingSize(surface->targetW, surface->targetH);
        m_Host.OnAfterMainDisplaySurfaceRecreate();
        if (m_Host.IsApplicationReady())
        {
            // This frame fills the new surface without being presented, and its rendering is
            // finished before presenting is allowed again.
            m_Host.SetSkipPresent(true);
            m_Host.RunEngineFrame();
            m_Host.FinishRendering();
            m_Host.SetSkipPresent(false);
        }
    }
    // Cleared even when graphics are not ready. ShowGameUI calls this method directly, so the
    // first surface does not depend on the mark.
    _recreateView = false;
}

// The four touch handlers forward alike: the touches of this callback and the event's full set.
// The kind of callback is not passed on.
void VelmoView::TouchesBegan(const apple::TouchSet& touches, const apple::TouchEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

void VelmoView::TouchesMoved(const apple::TouchSet& touches, const apple::TouchEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

void VelmoView::TouchesEnded(const apple::TouchSet& touches, const apple::TouchEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

void VelmoView::TouchesCancelled(const apple::TouchSet& touches, const apple::TouchEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

// ---- controllers

void VelmoViewControllerBase::WillRotateToInterfaceOrientation(apple::InterfaceOrientation orientation, double)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without settings the rotation is not animated. DidRotateFromInterfaceOrientation turns
    // animations on again in either case.
    apple::SetAnimationsEnabled(settings != nullptr && settings->useOSAutorotation);
    if (_velmoView != nullptr)
        _velmoView->WillRotateTo(EngineOrientationFromInterface(orientation));
    // The platform turns the root controller's view between its will and did
    // rotate; the stand-in's controllers do not, so the game's do it here.
    RotateViewToOrientation(this, GetView(), EngineOrientationFromInterface(orientation));
}

void VelmoViewControllerBase::DidRotateFromInterfaceOrientation(apple::InterfaceOrientation)
{
    // When the game view is the root, this layout compares its turned bounds with the surface size
    // and sets _recreateView for the DidRotate below. In the reverse order the surface would keep
    // its old size through this rotation.
    if (GetView() != nullptr)
        GetView()->LayoutSubviews();
    if (_velmoView != nullptr)
        _velmoView->DidRotate();
    apple::SetAnimationsEnabled(true);
}

// ---- the hierarchy

VelmoViewHierarchy::~VelmoViewHierarchy()
{
    // Another hierarchy may have been registered since, and that one must stay.
    if (s_Hierarchy == this)
        s_Hierarchy = nullptr;
    // Detached before the delete below, so the window does not keep a dangling root.
    if (_rootController != nullptr && _window != nullptr && _window->GetRootViewController() == _rootController)
        _window->SetRootViewController(nullptr);
    // In the default hierarchy the root is the game view itself; the check keeps that view out of
    // this delete.
    if (_rootView != _velmoView)
        delete _rootView;
    delete _rootController;
}

VelmoView* VelmoViewHierarchy::InitVelmoViewImpl() { return new VelmoView(m_Host); }

VelmoView* VelmoViewHierarchy::InitVelmoView()
{
    _velmoView = InitVelmoViewImpl();
    _velmoView->SetContentScaleFactor(apple::Screen::MainScreen()->GetScale());
    _velmoView->SetAutoresizingMask(apple::kAutoresizingFlexibleWidth | apple::kAutoresizingFlexibleHeight);
    return _velmoView;
}

// Has to set both _rootView and _rootController, as CreateViewHierarchy gives up if either is
// still null afterwards.
void VelmoViewHierarchy::CreateViewHierarchyImpl()
{
    _rootView = _velmoView;
    _rootController = new VelmoDefaultViewController();
}

// Needs InitVelmoView to have run and _window to be set. A failed check logs a message and returns
// before the window or splash is shown.
void VelmoViewHierarchy::CreateViewHierarchy()
{
    if (_velmoView == nullptr)
    {
        AssertString("_velmoView should be inited at this point");
        return;
    }
    if (_window == nullptr)
    {
        AssertString("_window should be inited at this point");
        return;
    }
    CreateViewHierarchyImpl();
    if (_rootView == nullptr)
    {
        AssertString("createViewHierarchyImpl must assign _rootView");
        return;
    }
    if (_rootController == nullptr)
    {
        AssertString("createViewHierarchyImpl must assign _rootController");
        return;
    }
    _rootView->SetContentScaleFactor(apple::Screen::MainScreen()->GetScale());
    _rootView->SetAutoresizingMask(apple::kAutoresizingFlexibleWidth | apple::kAutoresizingFlexibleHeight);
    _rootController->wantsFullScreenLayout = true;
    _rootController->SetView(_rootView);
    // A root controller of another type simply does not get the game view, and so does not pass
    // rotations to it through this base.
    if (auto* base = dynamic_cast<VelmoViewControllerBase*>(_rootController))
        base->AssignVelmoView(_velmoView);

    _window->MakeKeyAndVisible();
    // Stays off while the splash is up; ShowGameUI turns it on at its end.
    apple::SetAnimationsEnabled(false);

    // The splash controller becomes the window's root here; the game's controller takes that place
    // in ShowGameUI.
    ShowSplashScreen(_window);
    const int style = GetLoadingActivityIndicatorStyle();
    apple::View* splash = SplashScreen::Instance();
    // Placed inside the splash when there is one, so that it shows above the launch image.
    ShowActivityIndicator(splash != nullptr ? splash : static_cast<apple::View*>(_window), style);
}

void VelmoViewHierarchy::ReleaseViewHierarchy()
{
    // The indicator goes first because it is normally a child of the splash, which is deleted
    // next.
    HideActivityIndicator();
    HideSplashScreen();
}

// Needs a completed CreateViewHierarchy, since the views, controller and window are used without
// checks.
void VelmoViewHierarchy::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // Orientation is settled first, so the surface is created for the turned view's size.
    UpdateOrientationFromController(_rootController);
    // Called outright because the orientation step rebuilds only after a size change.
    _velmoView->RecreateGLESSurface();

    _window->AddSubview(_rootView);
    _window->SetRootViewController(_rootController);
    _window->BringSubviewToFront(_rootView);

    // On the first show this is set only now, so the rebuild above runs no frame of its own. The
    // first frame is run here with presenting skipped, and Repaint follows once presenting is on
    // again.
    m_Host.SetApplicationReady();
    m_Host.SetSkipPresent(true);
    m_Host.ActivateMainSurface();
    m_Host.RunEngineFrame();
    m_Host.SetSkipPresent(false);

    m_Host.Repaint();
    apple::SetAnimationsEnabled(true);
}

void VelmoViewHierarchy::UpdateOrientationFromController(apple::ViewController* controller)
{
    const int orientation = EngineOrientationFromInterface(controller->GetInterfaceOrientation());
    m_Host.OnOrientationChange(orientation);
    OrientVelmo(orientation);
}

// Rendering in progress is finished first, since the turn may replace the surface. The keyboard
// calls enclose the whole change, including the status bar and controller updates.
void VelmoViewHierarchy::OrientVelmo(int orientation)
{
    if (m_Host.IsApplicationReady())
        m_Host.FinishRendering();
    KeyboardDelegate::StartReorientation();
    OnForcedOrientation(orientation);
    apple::StatusBar::Get().orientation = InterfaceOrientationFromEngine(orientation);
    // The controllers read the interface orientation from the status bar.
    if (_rootController != nullptr)
        _rootController->SetInterfaceOrientation(InterfaceOrientationFromEngine(orientation));
    KeyboardDelegate::FinishReorientation();
}

// Plays a device rotation by hand in the same order: announce, turn the root, lay out, then
// finish. The layout has to see the turned bounds, and DidRotate needs the mark it may set.
void VelmoViewHierarchy::OnForcedOrientation(int orientation)
{
    _velmoView->WillRotateTo(orientation);
    RotateViewToOrientation(_rootController, _rootView, orientation);
    _rootView->LayoutSubviews();
    _velmoView->DidRotate();
}

// ---- the shell's host

bool ShellViewHost::IsApplicationReady() const { return ApplicationReady; }

void ShellViewHost::SetApplicationReady() { ApplicationReady = true; }

bool ShellViewHost::IsGraphicsReady() const { return GraphicsReady; }

void ShellViewHost::SetSkipPresent(bool skip) { SkipPresent = skip; }

void ShellViewHost::RunEngineFrame() { GetEngineLifeCycle().PlayerLoop(); }

void ShellViewHost::Repaint() { VelmoAppController::Instance().Repaint(); }

void ShellViewHost::FinishRendering() { FinishRenderingHook(); }

// The pointer is borrowed from the main display and is null without one, so callers check it.
const VelmoRenderingSurface* ShellViewHost::GetMainSurface() const
{
    const DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    return main != nullptr ? &main->surface : nullptr;
}

// Without a main display this does nothing, and neither does ActivateMainSurface.
void ShellViewHost::RecreateMainSurface(const RenderingSurfaceParams& params)
{
    if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
        main->RecreateSurface(params);
}

void ShellViewHost::ActivateMainSurface()
{
    if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
        ActivateRenderingSurface(&main->surface);
}

// Created on the first call and shared from then on; callers must not delete it.
ShellViewHost& GetShellViewHost()
{
    static ShellViewHost host;
    return host;
}

VelmoViewHierarchy* GetViewHierarchy() { return s_Hierarchy; }

void SetViewHierarchy(VelmoViewHierarchy* hierarchy) { s_Hierarchy = hierarchy; }

// Null until a hierarchy is registered and again after it is destroyed, so callers test the
// result.
VelmoView* GetVelmoView() { return s_Hierarchy != nullptr ? s_Hierarchy->GetVelmoView() : nullptr; }
