/*
 * Gives connected screens a window, a view and an OpenGL ES surface, and lets the engine reach
 * them by screen pointer. The singleton manager maps screens to connections and follows connect
 * and disconnect notifications. Engine calls that need a surface go through EnsureDisplayReady,
 * which creates the view first and the surface after it. Other displays' contexts join the main
 * display's share group, so the main context has to be made first and deleted last. A new
 * rendering size is only recorded when requested and takes effect at the end of the next Present.
 */
#include "Classes/Velmo/DisplayManager.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/View.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include <cmath>

using apple::EAGLContext;
using apple::EAGLContextScope;

namespace
{
DisplayManager* gDisplayManager = nullptr;
std::function<apple::View*()> gMainViewFactory;
std::function<void(int, int)> gScreenResolutionRequest;
std::function<void(const std::vector<void*>&)> gDisplayListReceiver;

apple::Size LayerPixelSize(const apple::View* view, float scale)
{
    const apple::Rect bounds = view->GetBounds();
    return apple::Size{std::round(bounds.size.width) * scale, std::round(bounds.size.height) * scale};
}

// Needs the context alive: the buffer releases do nothing without it and ReleaseEngineSurfaces
// reads the GLES level from it, so it is deleted after them. The fresh surface then drops the
// dangling pointer, and a second call returns at once.
void ReleaseSurface(VelmoRenderingSurface& surface)
{
    if (surface.context == nullptr)
        return;
    ReleaseScreenBuffers(&surface);
    ReleaseTargetBuffers(&surface);
    ReleaseDepthBuffer(&surface);
    ReleaseEngineSurfaces(&surface);
    delete surface.context;
    surface = VelmoRenderingSurface();
}

// Builds what the display still lacks. The view comes first because RecreateSurface gives up
// without one; without player settings the surface gets 32-bit colour and 24-bit depth.
void EnsureDisplayReady(DisplayConnection* connection)
{
    if (connection->view == nullptr)
        connection->CreateView(true);
    if (connection->surface.systemFB == 0)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        RenderingSurfaceParams params;
        params.use32bitColor = settings == nullptr || settings->use32BitDisplayBuffer;
        params.use24bitDepth = settings == nullptr || settings->use24BitDepthBuffer;
        connection->RecreateSurface(params);
    }
    // Building another display's surface must not leave the engine drawing into it, so the main
    // context and back buffer are selected again, even when nothing was built.
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    EAGLContext::SetCurrentContext(main->surface.context);
    ActivateRenderingSurface(&main->surface);
}

DisplayConnection* ConnectionOf(void* screen)
{
    return DisplayManager::Instance()->Display(static_cast<apple::Screen*>(screen));
}
} // namespace

DisplayConnection::DisplayConnection(apple::Screen* screen_) : screen(screen_)
{
    screen->SetCurrentMode(screen->GetPreferredMode());
    screen->SetOverscanCompensation(2);
    screenSize = screen->GetCurrentMode().size;
}

DisplayConnection::~DisplayConnection()
{
    ReleaseSurface(surface);
    delete view;
    delete window;
}

// Later calls return at once. The main screen takes the factory's view, or a GL view when there is
// no factory or it returns null, and ignores useGL. With showRightAway false the view is created
// but neither added to the window nor shown.
void DisplayConnection::CreateView(bool useGL, bool showRightAway)
{
    if (view != nullptr)
        return;
    window = new apple::Window(screen->GetBounds());
    window->SetScreen(screen);
    if (screen->IsMain())
    {
        view = gMainViewFactory ? gMainViewFactory() : nullptr;
        if (view == nullptr)
        {
            view = new apple::GLView(screen->GetBounds());
            view->SetContentScaleFactor(screen->GetScale());
        }
        if (view->GetGLLayer() == nullptr)
            AssertString("You MUST use VelmoView subclass as velmo view");
    }
    else
    {
        view = useGL ? new apple::GLView(screen->GetBounds()) : new apple::View(screen->GetBounds());
        view->SetContentScaleFactor(screen->GetScale());
    }
    if (showRightAway)
    {
        window->AddSubview(view);
        window->MakeKeyAndVisible();
    }
    screenSize = LayerPixelSize(view, view->GetContentScaleFactor());
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (window == nullptr)
        return;
    window->SetHidden(!show);
    window->SetScreen(show ? screen : nullptr);
}

// With a null argument the new context starts its own share group, and this call also loads the GL
// functions and probes the capabilities. A context made from a shared one has the same API level,
// so it skips both.
void DisplayConnection::CreateContext(EAGLContext* shared)
{
    if (surface.context != nullptr)
        return;
    // The layer is read only here: once a context exists the function returns above, so the view
    // has to be created before the context.
    surface.layer = view != nullptr ? view->GetGLLayer() : nullptr;
    surface.context = CreateGLContext(shared);
    if (surface.context == nullptr)
    {
        PrintConsole("No OpenGL ES context: %s\n", apple::GetEAGLError());
        return;
    }
    if (shared == nullptr)
    {
        // The capability probes read the new context's extensions.
        EAGLContextScope scope(surface.context);
        const int level = int(surface.context->GetAPI());
        if (GetGLESFunctionsLevel() != level)
            LoadGLESFunctions(level);
        ForgetGLExtensionString();
        SetupGLCapabilities(level);
    }
}

void DisplayConnection::RecreateSurface(RenderingSurfaceParams params)
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    // On the main display's first build its own context is still null, so it becomes the root of
    // the share group; other displays pass the main context to join it.
    CreateContext(main != nullptr ? main->surface.context : nullptr);
    if (surface.context == nullptr || view == nullptr)
        return;
    screenSize = LayerPixelSize(view, screen->GetScale());
    VelmoRenderingSurface& s = surface;
    // All differences are taken before the fields below are overwritten; moving an assignment up
    // would hide a change and leave old buffers in use.
    const UInt32 newSystemW = UInt32(screenSize.width), newSystemH = UInt32(screenSize.height);
    const bool systemChanged = newSystemW != s.systemW || newSystemH != s.systemH;
    // A size of zero or less means the screen's own size. With a 2048 by 1536 screen and a 1024 by
    // 768 target, a request for 1024 by 768 changes nothing, while 0 by 0 finds 1024 != 2048 and
    // rebuilds the target at full size.
    const bool targetChanged = (params.renderW > 0 && UInt32(params.renderW) != s.targetW) ||
                               (params.renderH > 0 && UInt32(params.renderH) != s.targetH) ||
                               (params.renderW <= 0 && s.targetW != s.systemW) ||
                               (params.renderH <= 0 && s.targetH != s.systemH);
    const bool samplesChanged = params.msaaSampleCount != s.msaaSamples && gMSAASupported;
    const bool colorChanged = params.use32bitColor != s.use32bitColor;
    const bool depthChanged = params.use24bitDepth != s.use24bitDepth;
    const bool cacheChanged = params.useCVTextureCache != s.useCVTextureCache;
    const bool hadScreen = s.systemFB != 0;

    s.use32bitColor = params.use32bitColor;
    s.use24bitDepth = params.use24bitDepth;
    s.useCVTextureCache = params.useCVTextureCache;
    s.systemW = newSystemW;
    s.systemH = newSystemH;
    s.targetW = params.renderW > 0 ? UInt32(params.renderW) : s.systemW;
    s.targetH = params.renderH > 0 ? UInt32(params.renderH) : s.systemH;
    s.msaaSamples = gMSAASupported ? params.msaaSampleCount : 0;

    // Order matters: the depth buffer attaches to the multisample, target or screen framebuffer,
    // whichever exists, so those must be built first. The engine surfaces wrap the final GL names
    // and come last.
    bool built = false;
    if (!hadScreen || systemChanged || colorChanged)
        BuildScreenBuffers(&s), built = true;
    if (systemChanged || targetChanged || samplesChanged || colorChanged || cacheChanged)
        BuildTargetBuffers(&s), built = true;
    if (samplesChanged || depthChanged || systemChanged || targetChanged || !hadScreen)
        BuildDepthBuffer(&s), built = true;
    if (built)
        BuildEngineSurfaces(&s);
}

void DisplayConnection::Present()
{
    if (surface.context != nullptr)
    {
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        PreparePresentRenderingSurface(&surface, main->surface.context);
        EAGLContextScope scope(surface.context);
        gGL.BindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
        if (!surface.context->PresentRenderbuffer())
            PrintConsole("Presenting failed: %s\n", apple::GetEAGLError());
    }
    // A requested size is applied only after the finished frame is shown, since the rebuild can
    // delete the buffers that hold it. A request of 0 by 0 is replaced afterwards by the real
    // target size.
    if (needRecreateSurface)
    {
        RenderingSurfaceParams params;
        params.msaaSampleCount = surface.msaaSamples;
        params.renderW = int(requestedRenderingSize.width);
        params.renderH = int(requestedRenderingSize.height);
        params.use32bitColor = surface.use32bitColor;
        params.use24bitDepth = surface.use24bitDepth;
        params.useCVTextureCache = surface.cvTextureCache != nullptr;
        RecreateSurface(params);
        needRecreateSurface = false;
        requestedRenderingSize = apple::Size{float(surface.targetW), float(surface.targetH)};
    }
}

void DisplayConnection::RequestRenderingResolution(float width, float height)
{
    requestedRenderingSize = apple::Size{width, height};
    needRecreateSurface = true;
}

// Has to run before the first Instance call, which would create the manager itself; a second
// creation is reported and the existing manager stays.
void DisplayManager::Initialize()
{
    if (gDisplayManager != nullptr)
    {
        AssertString("[DisplayManager Initialize] called after creating handler");
        return;
    }
    gDisplayManager = new DisplayManager();
}

DisplayManager* DisplayManager::Instance()
{
    if (gDisplayManager == nullptr)
        gDisplayManager = new DisplayManager();
    return gDisplayManager;
}

void DisplayManager::Destroy()
{
    delete gDisplayManager;
    gDisplayManager = nullptr;
}

DisplayManager::DisplayManager()
{
    // The callback holds this manager's pointer, so the destructor removes the observer before it
    // deletes the connections.
    m_Observer = apple::Screen::AddObserver([this](apple::Screen* screen, bool connected) {
        if (connected)
            ScreenDidConnect(screen);
        else
            ScreenDidDisconnect(screen);
    });
    // Screens already present are registered directly, without the connect path: its script update
    // calls Instance, and gDisplayManager is not yet set while the constructor runs.
    for (apple::Screen* screen : apple::Screen::Screens())
        RegisterScreen(screen);
    if (m_Connections.empty())
        RegisterScreen(apple::Screen::MainScreen());
    m_MainDisplay = Display(apple::Screen::MainScreen());
}

DisplayManager::~DisplayManager()
{
    apple::Screen::RemoveObserver(m_Observer);
    // The main display's context last: the others share its group.
    for (auto& entry : m_Connections)
        if (entry.second != m_MainDisplay)
            delete entry.second;
    delete m_MainDisplay;
}

void DisplayManager::RegisterScreen(apple::Screen* screen)
{
    if (m_Connections.count(screen) == 0)
        m_Connections[screen] = new DisplayConnection(screen);
}

DisplayConnection* DisplayManager::Display(apple::Screen* screen) const
{
    auto found = m_Connections.find(screen);
    return found != m_Connections.end() ? found->second : nullptr;
}

void DisplayManager::PresentAll()
{
    for (auto& entry : m_Connections)
        entry.second->Present();
}

void DisplayManager::PresentAllButMain()
{
    for (auto& entry : m_Connections)
        if (entry.second != m_MainDisplay)
            entry.second->Present();
}

void DisplayManager::ScreenDidConnect(apple::Screen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInVelmo();
}

void DisplayManager::ScreenDidDisconnect(apple::Screen* screen)
{
    auto found = m_Connections.find(screen);
    if (found != m_Connections.end())
    {
        DisplayConnection* connection = found->second;
        if (connection->surface.systemFB != 0)
        {
            // Cameras leave the display's surfaces before they go.
            {
                EAGLContextScope scope(connection->surface.context);
                gGL.Finish();
            }
            GetCameraModuleHooks().DetachCamerasFromSurfaces(connection->surface.velmoColorBuffer.object,
                                                             connection->surface.velmoDepthBuffer.object);
        }
        // Leaves the map before it is deleted, so the list sent below no longer contains this
        // screen.
        m_Connections.erase(found);
        delete connection;
    }
    UpdateDisplayListInVelmo();
}

void DisplayManager::UpdateDisplayListInVelmo()
{
    UpdateDisplayListInScripts();
}

void SetMainViewFactory(std::function<apple::View*()> factory)
{
    gMainViewFactory = std::move(factory);
}

void SetScreenResolutionRequest(std::function<void(int, int)> request)
{
    gScreenResolutionRequest = std::move(request);
}

void SetDisplayListReceiver(std::function<void(const std::vector<void*>&)> receiver)
{
    gDisplayListReceiver = std::move(receiver);
}

int GetDisplayCount()
{
    return int(DisplayManager::Instance()->DisplayCount());
}

bool IsDisplayAvailable(void* screen)
{
    return ConnectionOf(screen) != nullptr;
}

void GetDisplaySystemSize(void* screen, int* width, int* height)
{
    DisplayConnection* connection = ConnectionOf(screen);
    if (connection == nullptr)
        return;
    EnsureDisplayReady(connection);
    if (width != nullptr)
        *width = int(connection->surface.systemW);
    if (height != nullptr)
        *height = int(connection->surface.systemH);
}

void GetDisplayRenderingBuffers(void* screen, RenderSurfaceHandle* color, RenderSurfaceHandle* depth)
{
    DisplayConnection* connection = ConnectionOf(screen);
    if (connection == nullptr)
        return;
    EnsureDisplayReady(connection);
    if (color != nullptr)
        *color = connection->surface.velmoColorBuffer;
    if (depth != nullptr)
        *depth = connection->surface.velmoDepthBuffer;
}

void SetDisplayRenderingResolution(void* screen, int width, int height)
{
    DisplayConnection* connection = ConnectionOf(screen);
    if (connection == nullptr)
        return;
    if (connection->screen->IsMain())
    {
        // The main display is sized through the screen manager's request.
        if (gScreenResolutionRequest)
            gScreenResolutionRequest(width, height);
        return;
    }
    // Only the request is stored here; Present does the rebuild. On a 1920 by 1080 screen a
    // request for 1280 by 720 then gives a target texture of that size, stretched over the screen
    // when shown.
    EnsureDisplayReady(connection);
    connection->RequestRenderingResolution(float(width), float(height));
}

int ActivateDisplay(void*)
{
    return 0;
}

void UpdateDisplayListInScripts()
{
    std::vector<void*> screens;
    DisplayManager* manager = DisplayManager::Instance();
    // Keeps the platform's order, which the pointer-sorted map would lose, and leaves out screens
    // without a connection.
    for (apple::Screen* screen : apple::Screen::Screens())
        if (manager->DisplayAvailable(screen))
            screens.push_back(screen);
    if (gDisplayListReceiver)
        gDisplayListReceiver(screens);
}
