// The downloaded sprite over a loopback web server: its loading image, the downloaded texture, the error image
// (else the loading image) on failure, and no request without an address.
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

// Named: unity builds put test files into one translation unit.
namespace spritedownloadtest {

using GuiKit::dfDownloadSprite;
using managed::Ref;
using managed::String;
using VelmoEngine::Texture;
using VelmoEngine::Texture2D;

// A 16 x 8 image, encoded once the engine runs.
std::string s_Png;

urltest::HttpResponse Serve(const urltest::HttpRequest& request)
{
    urltest::HttpResponse response;
    if (request.target == "/picture.png")
    {
        response.headers.push_back({"Content-Type", "image/png"});
        response.body = s_Png;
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

} // namespace spritedownloadtest
