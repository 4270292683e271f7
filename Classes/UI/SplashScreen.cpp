/*
 * Shows a launch image with a spinner over it while the engine starts, takes both down again, and
 * supplies the movie player's controller. ShowSplashScreen makes the one controller, whose Create
 * reads the bundle's orientation flags into s_Supported, builds the splash view and then loads the
 * image; the image choice depends on those flags, so they are filled first. A rotation loads a new
 * image on a pad and sets the view upright again on a phone. The file-scope pointers own the
 * splash, controller and indicator until the Hide functions delete and null them. The movie
 * controller keeps no state and forwards to the game's rules.
 */
#include "Classes/UI/SplashScreen.h"

#include <fstream>
#include <iterator>
#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Apple/Bundle.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/SystemVersion.h"

namespace
{
// All four flags are false until the first Create fills them, so nothing counts as supported
// before that.
SupportedOrientations s_Supported;
SplashScreen* s_Splash = nullptr;
SplashScreenController* s_Controller = nullptr;
ActivityIndicator* s_Indicator = nullptr;

bool IsPad() { return CurrentLaunchImageTraits().pad; }

// The supported-orientation flag of a platform orientation.
bool IsInterfaceOrientationSupported(int orientation)
{
    switch (orientation)
    {
        case 1: return s_Supported.portrait;
        case 2: return s_Supported.portraitUpsideDown;
        case 3: return s_Supported.landscapeRight;
        case 4: return s_Supported.landscapeLeft;
        default: return false;
    }
}
} // namespace

const SupportedOrientations& GetSupportedOrientations() { return s_Supported; }

// Flags are only ever set, so order, duplicates and unknown names in the list do not matter. A
// missing key, or one that is not an array, gives no supported orientation rather than a default.
SupportedOrientations ReadSupportedOrientations()
{
    SupportedOrientations supported;
    const apple::PropertyValue* list = apple::FindMainBundleInfoValue("UISupportedInterfaceOrientations");
    if (list == nullptr || !list->IsArray())
        return supported;
    for (const apple::PropertyValue& item : list->GetArray())
    {
        // An entry that is not text becomes an empty string and matches none of the names. The
        // const reference keeps the temporary alive for the iteration.
        const std::string& name = item.IsText() ? item.GetText() : std::string();
        supported.portrait |= name == "UIInterfaceOrientationPortrait";
        supported.portraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
        supported.landscapeRight |= name == "UIInterfaceOrientationLandscapeRight";
        supported.landscapeLeft |= name == "UIInterfaceOrientationLandscapeLeft";
    }
    return supported;
}

// The suffix order must match the bundle's file names exactly. A system 7 pad at scale 2 in
// orientation 3, with both kinds allowed, gives "LaunchImage-700-Landscape@2x~ipad"; a 568-point
// system 7 phone at scale 2 gives "LaunchImage-700-568h@2x".
std::string LaunchImageName(int orientation, const LaunchImageTraits& traits, const SupportedOrientations& supported)
{
    std::string name = "LaunchImage";
    if (traits.system7)
        name += "-700";
    if (traits.pad)
    {
        const bool portraitAllowed = supported.portrait || supported.portraitUpsideDown;
        const bool landscapeAllowed = supported.landscapeRight || supported.landscapeLeft;
        const bool landscape = orientation == 3 || orientation == 4;
        // The bundle's flags outrank the actual orientation: a landscape-only game gets
        // "-Landscape" even in orientation 1, a portrait-only one "-Portrait" even in 3. With no
        // flag set the result is "-Landscape".
        name += portraitAllowed && (!landscape || !landscapeAllowed) ? "-Portrait" : "-Landscape";
    }
    else if (traits.screenHeight == 568)
        name += "-568h";
    if (traits.scale > 1)
        name += "@2x";
    if (traits.pad)
        name += "~ipad";
    return name;
}

LaunchImageTraits CurrentLaunchImageTraits()
{
    LaunchImageTraits traits;
    traits.system7 = apple::IsSystemAtLeast(apple::kSystemAtLeast7_0);
    traits.pad = apple::Device::Current().GetUserInterfaceIdiom() == apple::Device::kIdiomPad;
    const apple::Screen* screen = apple::Screen::MainScreen();
    traits.screenHeight = screen->GetBounds().size.height;
    traits.scale = screen->GetScale();
    return traits;
}

// ---- SplashScreen

SplashScreen::SplashScreen(const apple::Rect& frame) : apple::View(frame) {}

SplashScreen* SplashScreen::Instance() { return s_Splash; }

void SplashScreen::UnloadImage()
{
    m_Image.clear();
    // Clearing keeps the vector's capacity; this asks for the image's memory back.
    m_Image.shrink_to_fit();
    m_ImagePath.clear();
}

// The old image is dropped before the new file is tried, so a missing file leaves path and bytes
// empty instead of a stale picture. The orientation is recorded in both cases.
void SplashScreen::UpdateOrientation(int orientation)
{
    const std::string name = LaunchImageName(orientation, CurrentLaunchImageTraits(), s_Supported);
    const std::string path = apple::GetMainBundlePath() + "/" + name + ".png";
    UnloadImage();
    std::ifstream file(path, std::ios::binary);
    if (file)
    {
        // Stream buffer iterators copy the raw bytes without skipping whitespace; the PNG is
        // stored undecoded.
        m_Image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        m_ImagePath = path;
    }
    splashImageOrient = orientation;
}

// ---- SplashScreenController

SplashScreenController* SplashScreenController::Instance() { return s_Controller; }

void SplashScreenController::Create(apple::Window* window)
{
    s_Supported = ReadSupportedOrientations();
    const bool pad = IsPad();
    const apple::Screen* screen = apple::Screen::MainScreen();
    delete s_Splash;
    s_Splash = new SplashScreen(screen->GetBounds());
    s_Splash->SetContentScaleFactor(screen->GetScale());
    // Only a pad's splash resizes with its window; a phone's keeps its size.
    if (pad)
        s_Splash->SetAutoresizingMask(apple::kAutoresizingFlexibleWidth | apple::kAutoresizingFlexibleHeight);

    SetView(s_Splash);
    wantsFullScreenLayout = true;
    window->AddSubview(s_Splash);
    window->SetRootViewController(this);
    window->BringSubviewToFront(s_Splash);

    const int orientation = EngineOrientationFromInterface(GetInterfaceOrientation());
    s_Splash->UpdateOrientation(orientation);
    // A phone passes 1 whatever its orientation, which gives the default transform and so an
    // upright view.
    RotateViewToOrientation(this, s_Splash, pad ? orientation : 1);
}

// Only a pad reloads: a phone's image name does not depend on the orientation, so it would read
// the same file again.
void SplashScreenController::WillRotateToInterfaceOrientation(apple::InterfaceOrientation orientation, double)
{
    if (IsPad() && s_Splash != nullptr)
        s_Splash->UpdateOrientation(EngineOrientationFromInterface(orientation));
}

void SplashScreenController::DidRotateFromInterfaceOrientation(apple::InterfaceOrientation)
{
    // A phone's splash stays upright.
    if (!IsPad() && s_Splash != nullptr)
        RotateViewToOrientation(this, s_Splash, 1);
}

unsigned SplashScreenController::SupportedInterfaceOrientations() const
{
    // Each flag sits at bit 1 << orientation, the layout of OrientationMaskValue: portrait with
    // landscape right gives 2 | 8 = 10.
    return (s_Supported.portrait ? 2u : 0u) | (s_Supported.portraitUpsideDown ? 4u : 0u) |
           (s_Supported.landscapeRight ? 8u : 0u) | (s_Supported.landscapeLeft ? 16u : 0u);
}

bool SplashScreenController::ShouldAutorotateToInterfaceOrientation(int orientation) const
{
    return IsInterfaceOrientationSupported(orientation);
}

bool SplashScreenController::PrefersStatusBarHidden() const { return GamePrefersStatusBarHidden(); }

int SplashScreenController::PreferredStatusBarStyle() const { return GamePreferredStatusBarStyle(); }

// An existing controller is reused, so a second call builds a new splash under the same
// controller.
void ShowSplashScreen(apple::Window* window)
{
    if (window == nullptr)
        return;
    if (s_Controller == nullptr)
        s_Controller = new SplashScreenController();
    s_Controller->Create(window);
}

void HideSplashScreen()
{
    // Read before the splash goes, since the window is reached only through it here.
    apple::Window* window = s_Splash != nullptr ? s_Splash->GetWindow() : nullptr;
    if (s_Splash != nullptr)
    {
        s_Splash->RemoveFromSuperview();
        s_Splash->UnloadImage();
        delete s_Splash;
        s_Splash = nullptr;
    }
    if (s_Controller != nullptr)
    {
        // The window must not keep a pointer to the deleted controller, but a root that someone
        // else has set stays.
        if (window != nullptr && window->GetRootViewController() == s_Controller)
            window->SetRootViewController(nullptr);
        delete s_Controller;
        s_Controller = nullptr;
    }
}

// ---- ActivityIndicator

ActivityIndicator::ActivityIndicator(int style) : apple::View(apple::MakeRect(0, 0, 37, 37)), m_Style(style) {}

ActivityIndicator* ActivityIndicator::Instance() { return s_Indicator; }

// The parent must not be null and is not owned. It is stored before the layout, which centres the
// view in it.
void ActivityIndicator::Show(apple::View* parent)
{
    _parent = parent;
    parent->AddSubview(this);
    m_Animating = true;
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (_parent == nullptr)
        return;
    const apple::Size parentSize = _parent->GetBounds().size;
    const apple::Size size = GetFrame().size;
    // A 37-point indicator in a 320x480 parent lands at (141.5, 221.5).
    SetFrame(apple::MakeRect(parentSize.width / 2 - size.width / 2, parentSize.height / 2 - size.height / 2, size.width,
                             size.height));
}

// The -1 that GetLoadingActivityIndicatorStyle gives for a missing setting ends here, as does a
// null parent.
void ShowActivityIndicator(apple::View* parent, int style)
{
    if (s_Indicator != nullptr || style < 0 || parent == nullptr)
        return;
    s_Indicator = new ActivityIndicator(style);
    s_Indicator->SetContentScaleFactor(apple::Screen::MainScreen()->GetScale());
    s_Indicator->Show(parent);
}

void HideActivityIndicator()
{
    if (s_Indicator == nullptr)
        return;
    s_Indicator->StopAnimating();
    s_Indicator->RemoveFromSuperview();
    delete s_Indicator;
    s_Indicator = nullptr;
}

// ---- VelmoVideoViewController

unsigned VelmoVideoViewController::SupportedInterfaceOrientations() const { return GameSupportedInterfaceOrientations(); }

bool VelmoVideoViewController::ShouldAutorotate() const { return GameShouldAutorotate(); }

bool VelmoVideoViewController::ShouldAutorotateToInterfaceOrientation(int orientation) const
{
    return GameShouldAutorotateToInterfaceOrientation(orientation);
}

void VelmoVideoViewController::WillRotateToInterfaceOrientation(apple::InterfaceOrientation orientation, double)
{
    if (VelmoView* view = GetVelmoView())
        view->WillRotateTo(EngineOrientationFromInterface(orientation));
}

// Layout runs before DidRotate so that a changed size is noticed before the surface is checked.
void VelmoVideoViewController::DidRotateFromInterfaceOrientation(apple::InterfaceOrientation)
{
    if (VelmoViewHierarchy* hierarchy = GetViewHierarchy(); hierarchy != nullptr && hierarchy->GetRootView() != nullptr)
        hierarchy->GetRootView()->LayoutSubviews();
    if (VelmoView* view = GetVelmoView())
        view->DidRotate();
}

void VelmoVideoViewController::ViewDidDisappear() { GetEngineLifeCycle().SetPlayerPause(0); }
