// The downloaded sprite over a loopback web server: its loading image, the downloaded texture, the error image
// (else the loading image) on failure, no request without an address, and a download stopped while its request is
// in flight (a new LoadImage, its object deactivated or destroyed): the request is released at once (the client
// closes the held connection) and no texture of it arrives later.
#include "GuiKit/Controls/dfDownloadSprite.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "GuiKit/KitTexts.h"

#include "Classes/Velmo/WWWConnection.h"
#include "Platform/Apple/Tests/URLConnectionTestSupport.h"
#include "Platform/Managed/GC.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Player/AsyncOperationHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Named: unity builds put test files into one translation unit.
namespace spritedownloadtest {

using GuiKit::dfControl;
using GuiKit::dfDownloadSprite;
using managed::Ref;
using managed::String;
using VelmoEngine::Texture;
using VelmoEngine::Texture2D;

// A 16 x 8 image, encoded once the engine runs.
std::string s_Png;

// "/picture.png" sends the whole image; "/held.png" its head and a few bytes of it, then holds the connection
// until the client closes it (a guard of 30 s ends it otherwise).
urltest::HttpResponse Serve(const urltest::HttpRequest& request)
{
    urltest::HttpResponse response;
    if (request.target == "/picture.png" || request.target == "/held.png")
    {
        response.headers.push_back({"Content-Type", "image/png"});
        response.body = s_Png;
        if (request.target == "/held.png")
        {
            response.holdAfter = 8;
            response.holdSeconds = 30;
        }
    }
    else
    {
        response.status = 404;
        response.reason = "Not Found";
        response.body = "none";
    }
    return response;
}

class SpriteDownload : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        InstallWWWConnectionFactory();
        SetCoroutineAsyncHooks(&m_Hooks);
        if (s_Png.empty())
        {
            Ref<managed::Array<uint8_t>> png = Texture2D::Create(16, 8)->EncodeToPNG();
            ASSERT_TRUE(png);
            s_Png.assign(reinterpret_cast<const char*>(png->begin()), static_cast<size_t>(png->GetLength()));
        }
        m_Loading = Texture2D::Create(4, 4);
        m_Error = Texture2D::Create(2, 2);
    }
    void TearDown() override
    {
        m_Loading.Reset();
        m_Error.Reset();
        spritetest::SpriteTest::TearDown();
        SetCoroutineAsyncHooks(nullptr);
        managed::RunPendingFinalizers();
    }

    // A download sprite of the given address; it starts loading at its Start.
    Ref<dfDownloadSprite> MakeSprite(const std::string& url, bool errorImage)
    {
        Ref<dfDownloadSprite> sprite = AddControl<dfDownloadSprite>();
        sprite->set_AutoLoad(false);
        sprite->set_LoadingImage(m_Loading);
        if (errorImage)
            sprite->set_ErrorImage(m_Error);
        sprite->set_URL(String::FromUtf8(url));
        return sprite;
    }

    // Frames (each with a turn of the run loop that moves the transfer) until the sprite shows something other
    // than its loading image, or a generous limit passes (a hang guard).
    bool StepUntilLoaded(const Ref<dfDownloadSprite>& sprite)
    {
        return urltest::RunMainLoopUntil([&] {
            Step();
            return sprite->get_Texture() && sprite->get_Texture().Get() != m_Loading.Get();
        });
    }

    // Frames, each with a turn of the run loop, until done holds (false after a hang guard).
    bool StepUntil(const std::function<bool()>& done)
    {
        return urltest::RunMainLoopUntil([&] {
            Step();
            return done();
        });
    }

    PlayerCoroutineAsyncHooks m_Hooks;
    urltest::LoopbackServer m_Server{&Serve};
    Ref<Texture2D> m_Loading;
    Ref<Texture2D> m_Error;
};

// No address: the loading image, and no request.
TEST_F(SpriteDownload, AnEmptyAddressShowsTheLoadingImage)
{
    Ref<dfDownloadSprite> sprite = MakeSprite("", true);
    Step(3);
    EXPECT_EQ(sprite->get_Texture().Get(), m_Loading.Get());
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(SpriteDownload, ShowsTheDownloadedTexture)
{
    Ref<dfDownloadSprite> sprite = MakeSprite(m_Server.Url("/picture.png"), true);
    ASSERT_TRUE(StepUntilLoaded(sprite));
    EXPECT_NE(sprite->get_Texture().Get(), m_Error.Get());
    EXPECT_EQ(sprite->get_Texture()->get_width(), 16);
    EXPECT_EQ(sprite->get_Texture()->get_height(), 8);
    // A sprite of no size takes the picture's... which it took from the loading image first.
    EXPECT_EQ(sprite->get_Size().x, 4.0f);
    ASSERT_EQ(m_Server.Requests().size(), 1u);
}

// A failed download shows the error image; without one the loading image stays.
TEST_F(SpriteDownload, AFailedDownloadShowsTheErrorImageElseTheLoadingImage)
{
    Ref<dfDownloadSprite> withError = MakeSprite(m_Server.Url("/absent.png"), true);
    ASSERT_TRUE(StepUntilLoaded(withError));
    EXPECT_EQ(withError->get_Texture().Get(), m_Error.Get());

    // The failure is logged with the kit's prefix once the download is over.
    LogCapture log;
    Ref<dfDownloadSprite> without = MakeSprite(m_Server.Url("/absent.png"), false);
    ASSERT_TRUE(urltest::RunMainLoopUntil([&] {
        Step();
        return log.Contains(std::string(GuiKit::KitTexts::kDownloadErrorPrefix));
    }));
    EXPECT_EQ(without->get_Texture().Get(), m_Loading.Get());
}

TEST_F(SpriteDownload, AStoppedDownloadReleasesItsRequestAndAppliesNothingLater)
{
    enum class Stop
    {
        NewLoad,
        Deactivate,
        Destroy
    };
    struct Case
    {
        const char* name;
        Stop stop;
    };
    const Case cases[] = {
        {"a new LoadImage", Stop::NewLoad}, {"its object deactivated", Stop::Deactivate}, {"destroyed", Stop::Destroy}};
    for (const Case& c : cases)
    {
        const size_t requestsBefore = m_Server.Requests().size();
        const int closedBefore = m_Server.ClosedByClient();
        Ref<dfDownloadSprite> sprite = MakeSprite(m_Server.Url("/held.png"), true);
        std::vector<Texture*> shown;
        sprite->add_TextureChanged(GuiKit::dfTextureSprite::TextureEvent::Handler::FromCallable(
            [&shown](Ref<dfControl>, Ref<Texture> texture) { shown.push_back(texture.Get()); }));
        // Start loads; the request is in flight once the server holds it.
        ASSERT_TRUE(StepUntil([&] { return m_Server.Requests().size() == requestsBefore + 1; })) << c.name;
        Step(2);
        ASSERT_EQ(sprite->get_Texture().Get(), m_Loading.Get()) << c.name << ": still loading";
        shown.clear();

        switch (c.stop)
        {
        case Stop::NewLoad:
            sprite->set_URL(String::FromUtf8(m_Server.Url("/picture.png")));
            sprite->LoadImage();
            break;
        case Stop::Deactivate: sprite->get_gameObject()->SetActive(false); break;
        case Stop::Destroy: VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject()); break;
        }
        EXPECT_TRUE(StepUntil([&] { return m_Server.ClosedByClient() == closedBefore + 1; }))
            << c.name << ": the held request was not released";

        if (c.stop == Stop::NewLoad)
        {
            ASSERT_TRUE(StepUntil([&] { return sprite->get_Texture().Get() != m_Loading.Get(); })) << c.name;
            EXPECT_EQ(sprite->get_Texture()->get_width(), 16) << c.name << ": the last address's image";
            EXPECT_EQ(shown.size(), 1u) << c.name << ": only the picture was applied";
        }
        if (c.stop == Stop::Deactivate)
        {
            sprite->get_gameObject()->SetActive(true);
            EXPECT_TRUE(shown.empty()) << c.name;
        }
        // Nothing more is applied.
        Step(5);
        if (c.stop != Stop::Destroy)
        {
            EXPECT_NE(sprite->get_Texture().Get(), m_Error.Get()) << c.name;
            EXPECT_EQ(shown.size(), c.stop == Stop::NewLoad ? 1u : 0u) << c.name;
            VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
        }
    }
}

} // namespace spritedownloadtest
