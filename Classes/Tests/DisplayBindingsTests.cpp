// The shell's Display bindings: the per-display queries through an installed
// ScriptDisplays, and the display list reaching the managed Display class.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>
#include "Classes/Bindings/DisplayBindings.h"
#include "Classes/Tests/SurfaceTestSupport.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "ScriptApi/Device/Screen.h"

using VelmoEngine::Display;

namespace
{
// Screens in these tests are small integers cast to pointers. FakeDisplays uses them only as map
// keys, so no object has to exist behind them, and the same number can be compared with
// m_NativeDisplay afterwards.
void* Screen(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// Two screens: 0x10 (the main one) and 0x20; unknown screens leave the answers as they are.
class FakeDisplays : public ScriptDisplays
{
public:
    struct Record
    {
        int width, height;
        void* color;
        void* depth;
    };
    // Every size and buffer value differs between the two records, so a getter that mixed up
    // screens or buffers would show: 0x21 can only be the colour buffer of screen 0x20.
    std::map<void*, Record> records = {{Screen(0x10), {640, 960, Screen(0x11), Screen(0x12)}},
                                       {Screen(0x20), {1920, 1080, Screen(0x21), Screen(0x22)}}};
    // One entry per resolution request, as the screen's number in decimal followed by the size:
    // 1280 by 720 on screen 0x20 becomes "32 1280x720".
    std::vector<std::string> requests;

    void GetSystemSize(void* screen, int& width, int& height) override
    {
        // A screen missing from the map writes nothing to the out-parameters. The zeros expected
        // for 0x99 must therefore be the values the caller started with, not something this fake
        // supplied.
        if (auto found = records.find(screen); found != records.end())
        {
            width = found->second.width;
            height = found->second.height;
        }
    }
    void GetRenderingBuffers(void* screen, void*& color, void*& depth) override
    {
        if (auto found = records.find(screen); found != records.end())
        {
            color = found->second.color;
            depth = found->second.depth;
        }
    }
    void SetRenderingResolution(void* screen, int width, int height) override
    {
        requests.push_back(std::to_string(reinterpret_cast<intptr_t>(screen)) + " " + std::to_string(width) + "x" +
                           std::to_string(height));
    }
};

class DisplayBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterDisplayBindings();
        // The installed pointer refers to a member of the fixture, so it is valid only while the
        // current test's fixture lives.
        SetScriptDisplays(&displays);
    }
    // Uninstalls the fake before the fixture and its displays member are destroyed; otherwise the
    // bindings would keep a dangling pointer into the next test.
    void TearDown() override { SetScriptDisplays(nullptr); }

    FakeDisplays displays;
};

TEST_F(DisplayBindingsTest, TheEnginesListReachesTheScriptsMainFirst)
{
    // The order of this array is what the test is about: the first entry has to come back both as
    // element 0 and as the main display.
    void* const screens[] = {Screen(0x10), Screen(0x20)};
    ASSERT_TRUE(RecreateDisplayListInScripts(screens));
    managed::Ref<managed::Array<managed::Ref<Display>>> list = Display::get_displays();
    ASSERT_EQ(list->GetLength(), 2);
    EXPECT_EQ((*list)[0]->m_NativeDisplay, 0x10);
    EXPECT_EQ((*list)[1]->m_NativeDisplay, 0x20);
    EXPECT_EQ(Display::get_main()->m_NativeDisplay, 0x10);

    const Display& external = *(*list)[1];
    EXPECT_EQ(external.get_systemWidth(), 1920);
    EXPECT_EQ(external.get_systemHeight(), 1080);
    // The fake keeps a single size per screen and no resolution has been requested yet, so the
    // rendering size has to equal the system size, 1920 by 1080.
    EXPECT_EQ(external.get_renderingWidth(), 1920);
    EXPECT_EQ(external.get_renderingHeight(), 1080);
    EXPECT_EQ(external.get_colorBuffer().m_BufferPtr, 0x21);
    EXPECT_EQ(external.get_depthBuffer().m_BufferPtr, 0x22);
    (*list)[1]->SetRenderingResolution(1280, 720);
    Display::get_main()->Activate();  // every connected screen is active: nothing happens
    // Comparing the whole vector checks two things at once: the request reached screen 0x20 (32 in
    // decimal), and Activate added no entry of its own.
    EXPECT_EQ(displays.requests, std::vector<std::string>{"32 1280x720"});
}

// The buffers called by name through their declarations answer what the C++ members answer.
TEST_F(DisplayBindingsTest, BuffersByNameAnswerAsTheMembers)
{
    void* const screens[] = {Screen(0x10), Screen(0x20)};
    ASSERT_TRUE(RecreateDisplayListInScripts(screens));
    managed::Ref<managed::Array<managed::Ref<Display>>> list = Display::get_displays();
    ASSERT_EQ(list->GetLength(), 2);
    // This object is made directly rather than taken from the list, and the fake has no record for
    // 0x99, so the default answers are compared along both call paths too.
    managed::Ref<Display> unknown = managed::New<Display>(0x99);
    // The loop holds raw pointers; list and unknown hold the references to the objects for as long
    // as it runs.
    for (Display* display : {(*list)[0].Get(), (*list)[1].Get(), unknown.Get()})
    {
        SCOPED_TRACE(display->m_NativeDisplay);
        // Field by field: the record has padding after the instance number.
        const std::pair<const char*, VelmoEngine::RenderBuffer> buffers[] = {{"get_colorBuffer", display->get_colorBuffer()},
                                                                {"get_depthBuffer", display->get_depthBuffer()}};
        for (const auto& [name, member] : buffers)
        {
            const std::vector<std::byte> bytes = managed::testing::CallForBytes(display, name, {});
            // This has to stop the test on a mismatch, because the memcpy below reads
            // sizeof(RenderBuffer) bytes and would run past a shorter vector.
            ASSERT_EQ(bytes.size(), sizeof(VelmoEngine::RenderBuffer)) << name;
            VelmoEngine::RenderBuffer declared;
            std::memcpy(&declared, bytes.data(), sizeof declared);
            EXPECT_EQ(declared.m_RenderTextureInstanceID, member.m_RenderTextureInstanceID) << name;
            EXPECT_EQ(declared.m_BufferPtr, member.m_BufferPtr) << name;
        }
    }
}

TEST_F(DisplayBindingsTest, UnknownScreensAndNoDisplayManagerAnswerZeros)
{
    const Display unknown(0x99);
    EXPECT_EQ(unknown.get_systemWidth(), 0);
    EXPECT_EQ(unknown.get_colorBuffer().m_BufferPtr, 0);
    // Removes the fake in mid-test. The next queries use 0x10, which the fake would answer with a
    // height of 960 and a depth buffer of 0x12, so zeros show that it is no longer asked. TearDown
    // passes null once more, which changes nothing.
    SetScriptDisplays(nullptr);
    const Display main(0x10);
    EXPECT_EQ(main.get_renderingHeight(), 0);
    EXPECT_EQ(main.get_depthBuffer().m_BufferPtr, 0);
}

TEST_F(DisplayBindingsTest, FireDisplaysUpdatedRunsTheScriptsCallback)
{
    int calls = 0;
    // The callable captures calls by reference, while the event it is added to is static on
    // Display and outlives this test. It has to be removed before the local goes out of scope.
    auto callback = Display::DisplaysUpdatedDelegate::FromCallable([&] { ++calls; });
    EXPECT_TRUE(FireDisplaysUpdatedInScripts());  // nobody subscribed
    Display::add_onDisplaysUpdated(callback);
    EXPECT_TRUE(FireDisplaysUpdatedInScripts());
    Display::remove_onDisplaysUpdated(callback);
    // Of the two fires, only the one made while the callback was subscribed counts.
    EXPECT_EQ(calls, 1);
}

TEST_F(DisplayBindingsTest, AnEmptyListRaisesInTheScriptsAndIsReported)
{
    // The capture has to exist before the failing call, since the exception is looked for in what
    // was logged during it.
    LogCapture log;
    EXPECT_FALSE(RecreateDisplayListInScripts({}));
    EXPECT_TRUE(log.Contains("IndexOutOfRangeException"));
    void* const screens[] = {Screen(0x10)};
    // A valid list succeeds straight after the failed one, so the exception leaves the bindings
    // usable.
    EXPECT_TRUE(RecreateDisplayListInScripts(screens));
}
} // namespace

// The same through the shell's display manager on real surfaces.

namespace
{
class DisplayManagerBindingsTest : public surfacetest::SurfaceTest
{
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so the derived one has
        // to check for it before it goes on to install anything.
        if (IsSkipped())
            return;
        // This fixture derives from SurfaceTest, not MonoTest, so it has to bring up the script
        // runtime itself before registering bindings.
        monotest::EnsureMonoRuntime();
        RegisterDisplayBindings();
        InstallDisplayManagerForScripts();
        SetDisplayListReceiver([](const std::vector<void*>& screens) { RecreateDisplayListInScripts(screens); });
        // The lambda captures the fixture, so TearDown has to clear it before requests is
        // destroyed.
        SetScreenResolutionRequest([this](int w, int h) { requests.push_back({w, h}); });
    }
    void TearDown() override
    {
        // Runs before the receivers are cleared, and covers a test that stopped early with its
        // screen still connected. It does nothing when no external screen is left, as after a
        // skipped SetUp, for which TearDown still runs.
        if (apple::Screen* external = apple::Screen::LastExternalScreen())
            apple::Screen::Disconnect(external);
        SetDisplayListReceiver(nullptr);
        SetScreenResolutionRequest(nullptr);
        SetScriptDisplays(nullptr);
    }
    std::vector<std::pair<int, int>> requests;
};

TEST_F(DisplayManagerBindingsTest, AConnectedScreenReachesTheScriptsWithItsRecord)
{
    apple::Screen* external = apple::Screen::Connect(96, 64);
    ASSERT_NE(external, nullptr);
    // Nothing here asks for a list update: connecting the screen is enough to run the receiver,
    // which rebuilds the managed list before Connect returns.
    managed::Ref<managed::Array<managed::Ref<Display>>> list = Display::get_displays();
    ASSERT_EQ(list->GetLength(), 2);
    EXPECT_EQ((*list)[0]->m_NativeDisplay, reinterpret_cast<intptr_t>(apple::Screen::MainScreen()));
    EXPECT_EQ((*list)[1]->m_NativeDisplay, reinterpret_cast<intptr_t>(external));

    const Display& shown = *(*list)[1];
    // This query has to come before the surface fields are read below, because they are filled
    // only once the display has been used.
    const int width = shown.get_systemWidth();  // readies the display's surface on first use
    DisplayConnection* connection = DisplayManager::Instance()->Display(external);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(width, int(connection->surface.systemW));
    EXPECT_EQ(shown.get_renderingHeight(), int(connection->surface.systemH));
    EXPECT_GT(width, 0);
    EXPECT_EQ(shown.get_colorBuffer().m_BufferPtr, reinterpret_cast<intptr_t>(connection->surface.velmoColorBuffer.object));
    EXPECT_EQ(shown.get_depthBuffer().m_BufferPtr, reinterpret_cast<intptr_t>(connection->surface.velmoDepthBuffer.object));
    // Without this, the two buffer comparisons above would also pass if both sides were null.
    EXPECT_NE(shown.get_colorBuffer().m_BufferPtr, 0);

    Display::get_main()->SetRenderingResolution(320, 240);  // the main screen asks the screen manager
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{320, 240}}));

    apple::Screen::Disconnect(external);
    // The list is fetched again because the disconnect rebuilt it; the earlier list still
    // describes two screens.
    EXPECT_EQ(Display::get_displays()->GetLength(), 1);
}
} // namespace
