// The downloaded sprite stopped while its request is in flight (a new LoadImage, its object deactivated or
// destroyed): the request is released at once (the held loopback connection is closed by the client) and no
// texture of it arrives later.
#include "GuiKit/Controls/dfDownloadSprite.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "Classes/Velmo/WWWConnection.h"
#include "Platform/Apple/Tests/URLConnectionTestSupport.h"
#include "Platform/Managed/GC.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Player/AsyncOperationHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace spritedownloadstoptest {

using GuiKit::dfControl;
using GuiKit::dfDownloadSprite;
using managed::Ref;
using managed::String;
using VelmoEngine::Texture;
using VelmoEngine::Texture2D;

// A 16 x 8 image, encoded once the engine runs.
std::string s_Picture;

// "/held.png" sends its head and a few bytes of the image, then holds the connection until the client closes it
// (a guard of 30 s ends it otherwise); "/picture.png" sends the whole image.
urltest::HttpResponse Serve(const urltest::HttpRequest& request)
{
    urltest::HttpResponse response;
    response.headers.push_back({"Content-Type", "image/png"});
    response.body = s_Picture;
    if (request.target == "/held.png")
    {
        response.holdAfter = 8;
        response.holdSeconds = 30;
    }
    return response;
}

class SpriteDownloadStop : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        InstallWWWConnectionFactory();
        SetCoroutineAsyncHooks(&m_Hooks);
        if (s_Picture.empty())
        {
            Ref<managed::Array<uint8_t>> png = Texture2D::Create(16, 8)->EncodeToPNG();
            ASSERT_TRUE(png);
            s_Picture.assign(reinterpret_cast<const char*>(png->begin()), static_cast<size_t>(png->GetLength()));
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

TEST_F(SpriteDownloadStop, AStoppedDownloadReleasesItsRequestAndAppliesNothingLater)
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
        Ref<dfDownloadSprite> sprite = AddControl<dfDownloadSprite>();
        sprite->set_AutoLoad(false);
        sprite->set_LoadingImage(m_Loading);
        sprite->set_ErrorImage(m_Error);
        sprite->set_URL(String::FromUtf8(m_Server.Url("/held.png")));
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

} // namespace spritedownloadstoptest
