// Displays as screens connect and disconnect: the scripts' list, surfaces
// made on first use, rendering sizes, and cameras detached before a
// disconnected display's surfaces go.
#include "Classes/Tests/SurfaceTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/CameraModuleHooks.h"

using surfacetest::SurfaceTest;

namespace
{
// Records what the display code tells the camera module, and checks at the moment of the detach
// call whether the surfaces still exist, which can't be established afterwards.
class CameraModules : public CameraModuleHooks
{
public:
    // Whether the display's surfaces were still alive when cameras detached.
    void DetachCamerasFromSurfaces(const void* color, const void* depth) override
    {
        detached.push_back({color, depth});
        // True only if the test named a screen, that screen still has a connection, and the
        // connection still owns the colour buffer passed in. Each call overwrites the previous
        // answer.
        aliveAtDetach = screen != nullptr && DisplayManager::Instance()->Display(screen) != nullptr &&
                        DisplayManager::Instance()->Display(screen)->surface.velmoColorBuffer.object == color;
    }
    void SetCameraWindowRect(int x, int y, int width, int height) override { rect = {x, y, width, height}; }
    std::vector<std::pair<const void*, const void*>> detached;
    std::vector<int> rect;
    // Must be set by the test before a disconnect; while it is null, aliveAtDetach stays false.
    apple::Screen* screen = nullptr;
    bool aliveAtDetach = false;
};

class DisplayTest : public SurfaceTest
{
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        if (IsSkipped())
            return;
        // Each delivery is stored as its own entry, so lists.size() counts the notifications and
        // lists[n] shows what the scripts would have received. No script runtime is involved.
        SetDisplayListReceiver([this](const std::vector<void*>& screens) { lists.push_back(screens); });
        SetScreenResolutionRequest([this](int w, int h) { requests.push_back({w, h}); });
        SetCameraModuleHooks(&modules);
    }
    void TearDown() override
    {
        // Disconnecting comes first, while the receiver and the hooks still point at live members;
        // the callbacks it causes land in lists and modules.
        if (apple::Screen* external = apple::Screen::LastExternalScreen())
            apple::Screen::Disconnect(external);
        SetDisplayListReceiver(nullptr);
        SetScreenResolutionRequest(nullptr);
        SetCameraModuleHooks(nullptr);
    }
    std::vector<std::vector<void*>> lists;
    std::vector<std::pair<int, int>> requests;
    CameraModules modules;
};
} // namespace

TEST_F(DisplayTest, OnlyTheMainScreenWithoutExternalOnes)
{
    EXPECT_EQ(GetDisplayCount(), 1);
    UpdateDisplayListInScripts();
    // One entry means that the explicit update delivered the list exactly once and that nothing
    // had been delivered since SetUp installed the receiver.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], std::vector<void*>{apple::Screen::MainScreen()});
    EXPECT_EQ(DisplayManager::Instance()->MainDisplay(), m_Main);
    EXPECT_TRUE(IsDisplayAvailable(apple::Screen::MainScreen()));

    // A second Initialize keeps the manager and says so.
    LogCapture log;
    DisplayManager* manager = DisplayManager::Instance();
    DisplayManager::Initialize();
    EXPECT_EQ(DisplayManager::Instance(), manager);
    EXPECT_TRUE(log.Contains("[DisplayManager Initialize] called after creating handler"));
}

TEST_F(DisplayTest, AConnectedScreenIsListedAtOnceAndReadiedOnFirstUse)
{
    apple::Screen* external = apple::Screen::Connect(96, 64);
    ASSERT_NE(external, nullptr);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (std::vector<void*>{apple::Screen::MainScreen(), external}));
    EXPECT_EQ(GetDisplayCount(), 2);
    DisplayConnection* connection = DisplayManager::Instance()->Display(external);
    ASSERT_NE(connection, nullptr);
    // The connection exists as soon as the screen does, but with no view and no framebuffer:
    // listing a screen must not cost any surfaces.
    EXPECT_EQ(connection->view, nullptr);
    EXPECT_EQ(connection->surface.systemFB, 0u);
    EXPECT_EQ(external->GetOverscanCompensation(), 2);

    int width = 0, height = 0;
    // The size query is also the first use. It creates the view and the surface, which is why the
    // same connection fields are checked again after it.
    GetDisplaySystemSize(external, &width, &height);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 64);
    ASSERT_NE(connection->view, nullptr);
    EXPECT_NE(connection->surface.systemFB, 0u);
    // Its context shares the main display's group; the main one is current again.
    EXPECT_EQ(connection->surface.context->GetSharegroup(), m_Main->surface.context->GetSharegroup());
    // If the external display's context stayed current, later GL calls meant for the main display
    // would go to the wrong context.
    EXPECT_EQ(apple::EAGLContext::GetCurrentContext(), m_Main->surface.context);
    RenderSurfaceHandle color, depth;
    // Either output may be null, so each buffer can be asked for alone.
    GetDisplayRenderingBuffers(external, &color, nullptr);
    GetDisplayRenderingBuffers(external, nullptr, &depth);
    EXPECT_EQ(color, connection->surface.velmoColorBuffer);
    EXPECT_EQ(depth, connection->surface.velmoDepthBuffer);
    EXPECT_EQ(ActivateDisplay(external), 0);
}

TEST_F(DisplayTest, AnExternalRenderingSizeTakesEffectAfterItsNextPresent)
{
    apple::Screen* external = apple::Screen::Connect(96, 64);
    DisplayConnection* connection = DisplayManager::Instance()->Display(external);
    SetDisplayRenderingResolution(external, 48, 32);
    // The request is only noted at first. The target stays 96 wide and needRecreateSurface is set;
    // the present below still shows the old surface, and then the target is rebuilt at 48 by 32.
    EXPECT_EQ(connection->surface.targetW, 96u);
    EXPECT_TRUE(connection->needRecreateSurface);
    DisplayManager::Instance()->PresentAllButMain();
    EXPECT_EQ(connection->surface.layer->GetPresentCount(), 1u);
    EXPECT_FALSE(connection->needRecreateSurface);
    EXPECT_EQ(connection->surface.targetW, 48u);
    EXPECT_EQ(connection->surface.targetH, 32u);
    // The rendering size, 48 by 32, now differs from the 96 by 64 screen, and a target framebuffer
    // is expected to exist for it.
    EXPECT_NE(connection->surface.targetFB, 0u);
    EXPECT_EQ(connection->requestedRenderingSize, (apple::Size{48, 32}));
    int width = 0;
    GetDisplaySystemSize(external, &width, nullptr);
    // Only the rendering size changed; the system size still reports the screen itself.
    EXPECT_EQ(width, 96);

    // The main display goes through the screen resolution request instead.
    SetDisplayRenderingResolution(apple::Screen::MainScreen(), 32, 24);
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{32, 24}}));
    EXPECT_FALSE(m_Main->needRecreateSurface);
}

TEST_F(DisplayTest, ADisconnectDetachesCamerasBeforeTheSurfacesGo)
{
    apple::Screen* external = apple::Screen::Connect(96, 64);
    // Lets the hook look up this screen's connection when the detach call arrives.
    modules.screen = external;
    // Not used yet: no surfaces, so no cameras to detach.
    apple::Screen* unused = apple::Screen::Connect(32, 32);
    ASSERT_TRUE(apple::Screen::Disconnect(unused));
    EXPECT_TRUE(modules.detached.empty());

    // Called only for its side effect of creating the surfaces; both outputs may be null.
    GetDisplaySystemSize(external, nullptr, nullptr);
    const DisplayConnection* connection = DisplayManager::Instance()->Display(external);
    // The addresses are copied now because the connection can't be read once the screen is gone.
    // Afterwards they are only compared.
    const void* color = connection->surface.velmoColorBuffer.object;
    const void* depth = connection->surface.velmoDepthBuffer.object;
    // Drops the entries left by the two connects and the first disconnect, so the single entry
    // expected below belongs to this disconnect.
    lists.clear();
    ASSERT_TRUE(apple::Screen::Disconnect(external));
    ASSERT_EQ(modules.detached.size(), 1u);
    EXPECT_EQ(modules.detached[0].first, color);
    EXPECT_EQ(modules.detached[0].second, depth);
    EXPECT_TRUE(modules.aliveAtDetach);
    EXPECT_EQ(GetDisplayCount(), 1);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], std::vector<void*>{apple::Screen::MainScreen()});

    // A screen without a connection only updates the list.
    int stranger = 0;
    // The address of a local integer serves as a screen that no connection is registered for.
    // There is no Screen object behind it, so the handler may compare the pointer but must not
    // read through it.
    DisplayManager::Instance()->ScreenDidDisconnect(reinterpret_cast<apple::Screen*>(&stranger));
    EXPECT_EQ(lists.size(), 2u);
    EXPECT_EQ(modules.detached.size(), 1u);
}
