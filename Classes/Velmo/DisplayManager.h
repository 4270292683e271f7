#pragma once
// One connection per screen: its window, view and rendering surface. The
// manager follows screens as they connect and disconnect, presents them and
// tells the scripts which displays exist.
#include <functional>
#include <map>
#include <vector>
#include "Classes/Velmo/GlesHelper.h"
#include "Platform/Apple/Geometry.h"

namespace apple
{
class Screen;
class View;
class Window;
}

class DisplayConnection
{
public:
    explicit DisplayConnection(apple::Screen* screen);
    ~DisplayConnection(); // frees the surface's GL objects and context, the view and window
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void CreateView(bool useGL, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    void CreateContext(apple::EAGLContext* shared);
    void RecreateSurface(RenderingSurfaceParams params);
    void Present();
    void RequestRenderingResolution(float width, float height);

    apple::Screen* screen = nullptr;  // not owned
    apple::Window* window = nullptr;  // owned
    apple::View* view = nullptr;      // owned
    apple::Size screenSize;
    VelmoRenderingSurface surface;
    bool needRecreateSurface = false;
    apple::Size requestedRenderingSize{-1, -1};
};

class DisplayManager
{
public:
    static void Initialize();
    static DisplayManager* Instance(); // made on first use
    // Releases every connection (termination, tests).
    static void Destroy();

    DisplayConnection* Display(apple::Screen* screen) const;
    bool DisplayAvailable(apple::Screen* screen) const { return Display(screen) != nullptr; }
    size_t DisplayCount() const { return m_Connections.size(); }
    DisplayConnection* MainDisplay() const { return m_MainDisplay; }

    void PresentAll();
    void PresentAllButMain();

    void ScreenDidConnect(apple::Screen* screen);
    void ScreenDidDisconnect(apple::Screen* screen);
    void UpdateDisplayListInVelmo();

private:
    DisplayManager();
    ~DisplayManager();
    void RegisterScreen(apple::Screen* screen);

    std::map<apple::Screen*, DisplayConnection*> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
    int m_Observer = 0;
};

// What the shell plugs in. The main view (default: a GL view of the main
// screen's bounds and scale), the main screen's resolution request
// (default: none), and the scripts' display list: marks the pending display
// notification and hands the managed display class the screens (default:
// none).
void SetMainViewFactory(std::function<apple::View*()> factory);
void SetScreenResolutionRequest(std::function<void(int width, int height)> request);
void SetDisplayListReceiver(std::function<void(const std::vector<void*>& screens)> receiver);

// The engine's display class, by a screen's native pointer.
int GetDisplayCount();
bool IsDisplayAvailable(void* screen);
void GetDisplaySystemSize(void* screen, int* width, int* height);
void GetDisplayRenderingBuffers(void* screen, RenderSurfaceHandle* color, RenderSurfaceHandle* depth);
void SetDisplayRenderingResolution(void* screen, int width, int height);
int ActivateDisplay(void* screen);
// The connected screens in the platform's order to the receiver.
void UpdateDisplayListInScripts();
