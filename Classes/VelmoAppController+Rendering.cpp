// The frame tick: one engine frame per display-link tick, the intervals that
// follow the engine's target frame rate, and the present callback.
#include "Classes/VelmoAppController+Rendering.h"
#include "Classes/VelmoAppController.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Player/PlayerStartup.h"

int ClampTargetFrameRate(int framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 30;
    return framesPerSecond > 60 ? 60 : framesPerSecond;
}

int DisplayLinkIntervalAtCreation(int framesPerSecond)
{
    return static_cast<int>(60.0 / ClampTargetFrameRate(framesPerSecond));
}

int DisplayLinkIntervalForChange(int framesPerSecond)
{
    if (framesPerSecond < 1)
        return 1;
    const int interval = static_cast<int>(60.0f / static_cast<float>(framesPerSecond));
    return interval < 1 ? 1 : interval;
}

void VelmoAppController::CreateDisplayLink()
{
    const int interval = DisplayLinkIntervalAtCreation(GetTargetFrameRate());
    if (interval < 1)
        AssertString("animationFrameInterval >= 1");
    m_FrameInterval = interval;
    m_DisplayLinkMade = true;
}

void VelmoAppController::CallbackFramerateChange(int framesPerSecond)
{
    m_FrameInterval = DisplayLinkIntervalForChange(framesPerSecond);
}

void VelmoAppController::RepaintDisplayLink()
{
    if (ApplicationResigned)
        return;
    Repaint();
    EngineLifeCycle& engine = GetEngineLifeCycle();
    engine.PresentAllButMain();
}

void VelmoAppController::Repaint()
{
    EngineLifeCycle& engine = GetEngineLifeCycle();
    engine.ApplyForcedOrientation();
    engine.RecreateSurfaceIfNeeded();
    engine.UpdateInputPerFrame();
    // PlatformPlayerLoop: nothing while paused; a quit asked during the frame
    // ends the process after it.
    if (engine.GetPlayerPause() != 0)
        return;
    engine.PlayerLoop();
    if (engine.QuitRequested())
    {
        engine.ShutdownEngine();
        engine.Exit(0);
    }
}

void VelmoAppController::CallbackGfxInited()
{
    // The capability flags were set when the main context was made.
    GraphicsReady = true;
    GetEngineLifeCycle().PrepareMainSurface();
}

void VelmoAppController::CallbackPresent()
{
    if (SkipPresent || ApplicationResigned)
        return;
    GetEngineLifeCycle().PresentMainDisplay();
}

void ReportFramePresented()
{
    VelmoAppController::Instance().CallbackPresent();
}
