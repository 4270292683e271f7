#pragma once
// The launch image shown between launch and the first rendered frame, the
// activity indicator over it, and the controller of the full-screen movie
// player (which follows the game's orientation rules). Main thread only.
#include <string>
#include <vector>
#include "Platform/Apple/View.h"
#include "Platform/Apple/ViewController.h"

// The bundle's "UISupportedInterfaceOrientations", read by the splash
// controller's creation.
struct SupportedOrientations
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
};
const SupportedOrientations& GetSupportedOrientations();
SupportedOrientations ReadSupportedOrientations();

// What the launch image's name depends on.
struct LaunchImageTraits
{
    bool system7 = false;  // system at least 7.0
    bool pad = false;      // idiom known and not the phone's
    float screenHeight = 480;  // main screen bounds, points
    float scale = 1;
};
// "LaunchImage" + "-700" + ("-Portrait"/"-Landscape" on a pad, "-568h" for a
// 568-point phone) + "@2x" + "~ipad".
std::string LaunchImageName(int orientation, const LaunchImageTraits& traits, const SupportedOrientations& supported);
LaunchImageTraits CurrentLaunchImageTraits();

class SplashScreen : public apple::View
{
public:
    explicit SplashScreen(const apple::Rect& frame);
    static SplashScreen* Instance();

    void UnloadImage();
    // Loads the launch image of the orientation (none when its file is missing).
    void UpdateOrientation(int orientation);
    int GetImageOrientation() const { return splashImageOrient; }
    // The image shown: its file and bytes; empty when none.
    const std::string& GetImagePath() const { return m_ImagePath; }
    const std::vector<unsigned char>& GetImage() const { return m_Image; }

private:
    int splashImageOrient = 0;
    std::string m_ImagePath;
    std::vector<unsigned char> m_Image;
};

class SplashScreenController : public apple::ViewController
{
public:
    static SplashScreenController* Instance();
    void Create(apple::Window* window);
    void WillRotateToInterfaceOrientation(apple::InterfaceOrientation orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(apple::InterfaceOrientation from) override;
    bool ShouldAutorotate() const override { return true; }
    unsigned SupportedInterfaceOrientations() const override;
    bool ShouldAutorotateToInterfaceOrientation(int orientation) const override;
    bool PrefersStatusBarHidden() const override;
    int PreferredStatusBarStyle() const override;
};

void ShowSplashScreen(apple::Window* window);
void HideSplashScreen();

// A spinning indicator centred in its parent.
class ActivityIndicator : public apple::View
{
public:
    explicit ActivityIndicator(int style);
    static ActivityIndicator* Instance();
    void Show(apple::View* parent);
    void LayoutSubviews() override;
    int GetStyle() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    void StopAnimating() { m_Animating = false; }

private:
    apple::View* _parent = nullptr;
    int m_Style;
    bool m_Animating = false;
};

// Nothing when one is shown already or style < 0.
void ShowActivityIndicator(apple::View* parent, int style);
void HideActivityIndicator();

// The full-screen movie player's controller: rotations go to the game view,
// pinching cannot zoom, and the engine resumes when the movie is gone.
class VelmoVideoViewController : public apple::ViewController
{
public:
    unsigned SupportedInterfaceOrientations() const override;
    bool ShouldAutorotate() const override;
    bool ShouldAutorotateToInterfaceOrientation(int orientation) const override;
    void WillRotateToInterfaceOrientation(apple::InterfaceOrientation orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(apple::InterfaceOrientation from) override;
    void ViewDidDisappear();
};
