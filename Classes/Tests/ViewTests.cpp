// The game view, its controllers and the orientation rules; the view
// hierarchy's start (splash screen, indicator, the first two frames) and
// rotations; the splash screen's launch images.
#include "Classes/Tests/ViewTestSupport.h"
#include "Classes/Velmo/TouchInput.h"
#include "Platform/Apple/NotificationCenter.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/InputManager.h"

namespace
{
apple::Size BoundsSize(const apple::View* view) { return view->GetBounds().size; }

TEST_F(ViewTest, SupportedOrientationsFollowTheRequestAndTheAllowedBits)
{
    struct Case
    {
        int requested;
        bool portrait, upsideDown, landscapeRight, landscapeLeft;
        unsigned mask;
        bool autorotate;
    };
    const Case cases[] = {
        {5, false, false, true, true, 24, true},  // landscape bits only
        {5, true, true, true, true, 30, true},
        {5, true, false, false, false, 2, true},
        {3, true, true, true, true, 8, false},
        {1, false, false, false, false, 2, false},
        {4, false, false, false, false, 16, false},
        {0, true, true, true, true, 2, false},    // nothing requested
    };
    for (const Case& c : cases)
    {
        GetScreenManager().EnableOrientationsFromPlayerSettings(c.portrait, c.upsideDown, c.landscapeRight,
                                                                c.landscapeLeft);
        GetScreenManager().RequestOrientation(c.requested);
        VelmoDefaultViewController controller;
        EXPECT_EQ(controller.SupportedInterfaceOrientations(), c.mask) << c.requested;
        EXPECT_EQ(controller.ShouldAutorotate(), c.autorotate) << c.requested;
    }
}

TEST_F(ViewTest, OldSystemsAutorotationQuestion)
{
    GetScreenManager().EnableOrientationsFromPlayerSettings(true, false, false, true);
    GetScreenManager().RequestOrientation(5);
    VelmoDefaultViewController controller;
    EXPECT_TRUE(controller.ShouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(2));
    EXPECT_TRUE(controller.ShouldAutorotateToInterfaceOrientation(3));   // landscape left's bit is 4
    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(4));
    GetScreenManager().RequestOrientation(4);
    EXPECT_TRUE(controller.ShouldAutorotateToInterfaceOrientation(4));
    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(controller.ShouldAutorotateToInterfaceOrientation(9));  // read as 1
}

TEST_F(ViewTest, OrientationCodesConvertAndOutOfRangeIsPortrait)
{
    for (int value : {0, 5, -1, 17})
    {
        EXPECT_EQ(EngineOrientationFromInterface(value), 1) << value;
        EXPECT_EQ(InterfaceOrientationFromEngine(value), apple::kInterfaceOrientationPortrait) << value;
    }
    for (int value = 1; value <= 4; ++value)
        EXPECT_EQ(EngineOrientationFromInterface(value), value);
    EXPECT_EQ(AutorotationBit(3), 4);
    EXPECT_EQ(AutorotationBit(4), 8);
    EXPECT_EQ(OrientationMaskValue(1), 2u);
    EXPECT_EQ(OrientationMaskValue(4), 16u);
}

TEST_F(ViewTest, RotatingAViewTurnsItsBounds)
{
    struct Case
    {
        int first, second;
        float width, height;
    };
    const Case cases[] = {
        {3, 0, 480, 320}, {4, 0, 480, 320}, {2, 0, 320, 480}, {1, 0, 320, 480},
        {3, 4, 480, 320},  // a half turn from landscape keeps it
        {3, 1, 320, 480},
    };
    for (const Case& c : cases)
    {
        apple::View view(apple::MakeRect(0, 0, 320, 480));
        RotateViewToOrientation(nullptr, &view, c.first);
        if (c.second != 0)
            RotateViewToOrientation(nullptr, &view, c.second);
        EXPECT_EQ(BoundsSize(&view).width, c.width) << c.first << " then " << c.second;
        EXPECT_EQ(BoundsSize(&view).height, c.height) << c.first << " then " << c.second;
    }
    const apple::AffineTransform half = ApplyOrientationTransform(2);
    EXPECT_NEAR(half.a, -1, 1e-6);
    EXPECT_NEAR(half.d, -1, 1e-6);
    const apple::AffineTransform left = ApplyOrientationTransform(3);
    EXPECT_NEAR(left.b, 1, 1e-6);  // +pi/2
    const apple::AffineTransform right = ApplyOrientationTransform(4);
    EXPECT_NEAR(right.b, -1, 1e-6);
    EXPECT_EQ(ApplyOrientationTransform(7).a, 1);
}

TEST_F(ViewTest, StatusBarAnswersFromTheBundleInformation)
{
    struct Case
    {
        const char* info;
        bool hidden;
        int style;
    };
    const Case cases[] = {
        {"", true, 0},
        {R"({"UIStatusBarHidden": false})", false, 0},
        {R"({"UIStatusBarHidden": true, "UIStatusBarStyle": "UIStatusBarStyleBlackOpaque"})", true, 1},
        {R"({"UIStatusBarStyle": "UIStatusBarStyleBlackTranslucent"})", true, 1},
        {R"({"UIStatusBarStyle": "UIStatusBarStyleDefault"})", true, 0},
    };
    for (const Case& c : cases)
    {
        TestBundle bundle(c.info);
        VelmoDefaultViewController controller;
        EXPECT_EQ(controller.PrefersStatusBarHidden(), c.hidden) << c.info;
        EXPECT_EQ(controller.PreferredStatusBarStyle(), c.style) << c.info;
    }
}

TEST_F(ViewTest, QualityAntiAliasingIsClampedToFourSamples)
{
    const int cases[][2] = {{0, 0}, {2, 2}, {4, 4}, {8, 4}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampMSAASampleCount(c[0]), c[1]) << c[0];
    // Without quality settings there is no multisampling.
    EXPECT_EQ(GetMSAASampleCount(), 0);
}

TEST_F(ViewTest, GameViewReportsItsPixelsAndContentOrientation)
{
    VelmoView view(host);
    EXPECT_TRUE(view.multipleTouchEnabled);
    EXPECT_TRUE(view.exclusiveTouch);
    EXPECT_EQ(view.GetContentScaleFactor(), 2);
    EXPECT_EQ(GetScreenState().systemW, 640);
    EXPECT_EQ(GetScreenState().systemH, 960);

    VelmoView small(host, apple::MakeRect(0, 0, 100.7f, 50), 1.5f);
    EXPECT_EQ(GetScreenState().systemW, 151);  // truncated
    EXPECT_EQ(GetScreenState().systemH, 75);
}

TEST_F(ViewTest, StartShowsTheSplashThenOneUnpresentedAndOnePresentedFrame)
{
    TestBundle bundle(R"({"Velmo_LoadingActivityIndicatorStyle": 1})");
    MakeHierarchy();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(window->GetRootViewController(), SplashScreenController::Instance());
    EXPECT_TRUE(window->IsKeyWindow());
    EXPECT_FALSE(apple::AreAnimationsEnabled());
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->GetStyle(), 1);
    EXPECT_TRUE(ActivityIndicator::Instance()->IsAnimating());
    const apple::Rect indicator = ActivityIndicator::Instance()->GetFrame();
    EXPECT_EQ(indicator.origin.x + indicator.size.width / 2, 160);
    EXPECT_EQ(indicator.origin.y + indicator.size.height / 2, 240);
    EXPECT_EQ(hierarchy->GetRootView(), hierarchy->GetVelmoView());
    EXPECT_EQ(hierarchy->GetVelmoView()->GetAutoresizingMask(), 18u);

    hierarchy->ShowGameUI();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(window->GetRootViewController(), hierarchy->GetRootController());
    EXPECT_EQ(window->GetSubviews().back(), hierarchy->GetRootView());
    EXPECT_TRUE(host.applicationReady);
    EXPECT_TRUE(apple::AreAnimationsEnabled());
    const std::vector<std::string> expected = {"orientation 1", "orientation 1", "recreate 640x960",
                                               "frame-unpresented", "frame"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(GetScreenManager().GetWidth(), 640);
    EXPECT_EQ(GetScreenManager().GetHeight(), 960);
}

TEST_F(ViewTest, NoIndicatorWithoutItsKey)
{
    TestBundle bundle("{}");
    MakeHierarchy();
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
}

TEST_F(ViewTest, HierarchyNeedsItsWindowAndView)
{
    LogCapture log;
    VelmoViewHierarchy noWindow(host);
    noWindow.InitVelmoView();
    noWindow.CreateViewHierarchy();
    EXPECT_TRUE(log.Contains("_window should be inited at this point"));
    EXPECT_EQ(noWindow.GetRootController(), nullptr);
    delete noWindow.GetVelmoView();

    VelmoViewHierarchy noView(host);
    noView.SetWindow(window.get());
    noView.CreateViewHierarchy();
    EXPECT_TRUE(log.Contains("_velmoView should be inited at this point"));
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
}

TEST_F(ViewTest, LayoutWithoutASizeChangeDoesNotRebuild)
{
    ShowGame();
    hierarchy->GetVelmoView()->LayoutSubviews();
    EXPECT_FALSE(hierarchy->GetVelmoView()->NeedsRecreate());
    hierarchy->GetVelmoView()->RecreateGLESSurfaceIfNeeded();
    hierarchy->GetVelmoView()->DidRotate();
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ViewTest, ResizingRotationRebuildsAndShowsTwoFrames)
{
    ShowGame();
    hierarchy->OrientVelmo(3);
    EXPECT_EQ(BoundsSize(hierarchy->GetRootView()).width, 480);
    EXPECT_EQ(BoundsSize(hierarchy->GetRootView()).height, 320);
    const std::vector<std::string> expected = {"finish", "orientation 3", "recreate 960x640", "frame-unpresented",
                                               "finish", "frame"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(GetScreenManager().GetScreenOrientation(), 3);
    EXPECT_EQ(GetScreenManager().GetWidth(), 960);
    EXPECT_EQ(apple::StatusBar::Get().orientation, 3);
    EXPECT_EQ(hierarchy->GetRootController()->GetInterfaceOrientation(), 3);

    // A half turn keeps the size: nothing is rebuilt.
    host.log.clear();
    hierarchy->OrientVelmo(4);
    const std::vector<std::string> halfTurn = {"finish", "orientation 4"};
    EXPECT_EQ(host.log, halfTurn);
    EXPECT_EQ(GetScreenManager().GetScreenOrientation(), 4);
}

TEST_F(ViewTest, DeviceRotationReachesTheGameViewThroughTheController)
{
    GetScreenManager().EnableOrientationsFromPlayerSettings(true, true, true, true);
    GetScreenManager().RequestOrientation(5);
    ShowGame();
    EXPECT_TRUE(hierarchy->GetRootController()->DeviceDidRotate(apple::kInterfaceOrientationLandscapeRight));
    // The root view turned between will and did: the layout pass sees the new size and rebuilds.
    EXPECT_EQ(hierarchy->GetVelmoView()->ContentOrientation(), 3);
    EXPECT_EQ(host.log.front(), "orientation 3");
    EXPECT_EQ(BoundsSize(hierarchy->GetRootView()).width, 480);
    EXPECT_EQ(host.log, (std::vector<std::string>{"orientation 3", "recreate 960x640", "frame-unpresented", "finish", "frame"}));
    EXPECT_TRUE(apple::AreAnimationsEnabled());
}

TEST_F(ViewTest, SurfaceRequestCarriesThePlayerSettingsAndTheRequestedSize)
{
    ShowGame();
    GetScreenManager().RequestOrientation(1);
    GetScreenManager().RequestResolution(480, 320, 1, -1);
    hierarchy->GetVelmoView()->RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(host.lastParams.renderW, 320);
    EXPECT_EQ(host.lastParams.renderH, 480);
    EXPECT_EQ(host.lastParams.msaaSampleCount, 0);
    EXPECT_EQ(GetScreenManager().GetWidth(), 320);

    // Without graphics nothing is rebuilt, but the mark is cleared.
    host.log.clear();
    host.graphicsReady = false;
    hierarchy->GetVelmoView()->RecreateGLESSurface();
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ViewTest, LaunchImageNames)
{
    SupportedOrientations all{true, true, true, true};
    SupportedOrientations landscapeOnly{false, false, true, true};
    SupportedOrientations portraitOnly{true, false, false, false};
    struct Case
    {
        int orientation;
        LaunchImageTraits traits;
        SupportedOrientations supported;
        const char* name;
    };
    const Case cases[] = {
        {1, {true, false, 568, 2}, all, "LaunchImage-700-568h@2x"},
        {1, {true, true, 1024, 2}, all, "LaunchImage-700-Portrait@2x~ipad"},
        {1, {true, true, 1024, 1}, landscapeOnly, "LaunchImage-700-Landscape~ipad"},
        {3, {false, true, 1024, 1}, all, "LaunchImage-Landscape~ipad"},
        {3, {false, true, 1024, 1}, portraitOnly, "LaunchImage-Portrait~ipad"},
        {3, {false, false, 480, 1}, all, "LaunchImage"},
        {1, {false, false, 480, 2}, all, "LaunchImage@2x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchImageName(c.orientation, c.traits, c.supported), c.name);
}

TEST_F(ViewTest, SplashLoadsItsImageAndShowsNothingWithoutIt)
{
    TestBundle bundle("{}");
    bundle.WriteFile("LaunchImage-700@2x.png", "png bytes");
    ShowSplashScreen(window.get());
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImagePath(), bundle.Path("LaunchImage-700@2x.png"));
    EXPECT_EQ(SplashScreen::Instance()->GetImage().size(), 9u);
    EXPECT_EQ(SplashScreen::Instance()->GetImageOrientation(), 1);
    HideSplashScreen();

    apple::Screen::ConfigureMainScreen(320, 568, 2);  // its image is missing
    ShowSplashScreen(window.get());
    EXPECT_TRUE(SplashScreen::Instance()->GetImage().empty());
    EXPECT_TRUE(SplashScreen::Instance()->GetImagePath().empty());
}

TEST_F(ViewTest, PhoneSplashStaysUprightWhenRotated)
{
    TestBundle bundle(R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait",
        "UIInterfaceOrientationLandscapeRight"]})");
    ShowSplashScreen(window.get());
    SplashScreenController* controller = SplashScreenController::Instance();
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 2u | 8u);
    EXPECT_TRUE(controller->ShouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(controller->ShouldAutorotateToInterfaceOrientation(4));
    EXPECT_TRUE(controller->DeviceDidRotate(apple::kInterfaceOrientationLandscapeRight));
    EXPECT_EQ(BoundsSize(SplashScreen::Instance()).width, 320);
    EXPECT_EQ(BoundsSize(SplashScreen::Instance()).height, 480);
    EXPECT_EQ(SplashScreen::Instance()->GetTransform().a, 1);
    EXPECT_EQ(SplashScreen::Instance()->GetImageOrientation(), 1);
}

TEST_F(ViewTest, PadHeldUprightWithLandscapeOnlyBundleLoadsTheLandscapeImage)
{
    TestBundle bundle(R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationLandscapeLeft"]})");
    apple::Device::Current().SetHardwareModel("iPad3,1");
    bundle.WriteFile("LaunchImage-700-Landscape@2x~ipad.png", "x");
    ShowSplashScreen(window.get());
    EXPECT_EQ(SplashScreen::Instance()->GetImagePath(), bundle.Path("LaunchImage-700-Landscape@2x~ipad.png"));
    EXPECT_EQ(SplashScreen::Instance()->GetAutoresizingMask(), 18u);
}

TEST_F(ViewTest, MovieControllerFollowsTheGameAndResumesItWhenGone)
{
    GetScreenManager().EnableOrientationsFromPlayerSettings(false, false, true, true);
    GetScreenManager().RequestOrientation(5);
    ShowGame();
    VelmoVideoViewController movie;
    EXPECT_EQ(movie.SupportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(movie.ShouldAutorotate());
    movie.WillRotateToInterfaceOrientation(apple::kInterfaceOrientationLandscapeLeft, 0.3);
    EXPECT_EQ(hierarchy->GetVelmoView()->ContentOrientation(), 4);
}
} // namespace

namespace
{
TEST_F(ViewTest, TouchesAndRotationNoticesLeaveTheGameView)
{
    // The frame's touches go to the input manager, made by the engine's start.
    monotest::EnsureMonoRuntime();
    ShowGame();
    InitTouchInput();
    SetTouchMainView(hierarchy->GetVelmoView());
    apple::TouchSimulator fingers;
    ASSERT_TRUE(fingers.Apply(hierarchy->GetVelmoView(), 1, apple::kTouchPhaseBegan, apple::Point{10, 20}, 1, 0.0));
    EndInputFrame();
    EXPECT_EQ(GetInputManager().GetTouchCount(), 1u);
    ShutdownTouchInput();

    std::vector<std::string> notices;
    auto& centre = apple::NotificationCenter::Default();
    const auto handle = centre.AddObserver("", hierarchy->GetVelmoView(),
                                           [&notices](const apple::Notification& n) { notices.push_back(n.name); });
    hierarchy->OrientVelmo(3);
    centre.RemoveObserver(handle);
    const std::vector<std::string> expected = {"kVelmoViewWillRotate", "kVelmoViewDidRotate"};
    EXPECT_EQ(notices, expected);
}
} // namespace
