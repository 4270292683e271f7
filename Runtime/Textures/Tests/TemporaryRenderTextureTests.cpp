/*
 * Exercises a pool that lends out temporary render textures, takes them back and hands them out
 * again when a request has the same description. A test borrows through Get, returns through
 * ReleaseTempBuffer and lets frames pass by calling GarbageCollect, which destroys textures left
 * unused for too long. On the test device, call counts show whether a request made new surfaces or
 * reused old ones. Tests that watch a texture die keep its instance ID, since the pointer is no
 * use after that. The last fixture draws on a real GLES device and checks that the pixels of a
 * returned texture survive until it is lent again.
 */
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace
{
// A current camera of a fixed pixel rectangle (any object stands for it).
class FixedCamera : public CameraViews
{
public:
    bool GetCurrentView(CameraView& view) override
    {
        // The view is reset first so that no field keeps a value from the caller. The member
        // camera decides just the return value: with null the rectangle is still filled in, but
        // the answer is that there is no current view.
        view = CameraView();
        view.pixelRect = rect;
        return camera != nullptr;
    }

    Object* camera = nullptr;
    Rectf rect;
};

class TempRenderTexturePoolTest : public RenderTextureDeviceTest
{
protected:
    // The camera views go first because they point to a FixedCamera local to the test body, which
    // is gone by now. The pool must be emptied by hand, since its destructor leaves the textures
    // alive, and this comes before the base class takes down what the textures were made on.
    void TearDown() override
    {
        SetCameraViews(nullptr);
        pool.ReleaseAll();
        RenderTextureDeviceTest::TearDown();
    }
    RenderTexture* Get(int width, int height, int depth = 0, int color = 0, UInt32 flags = 0, int readWrite = 0,
                       int antiAliasing = 1)
    {
        return pool.GetTempBuffer(width, height, depth, color, flags, readWrite, antiAliasing);
    }
    // Takes an ID and not a pointer, so it can be asked about a texture that may already be
    // destroyed.
    static bool Alive(SInt32 id) { return Object::IDToPointer(id) != nullptr; }

    TempRenderTexturePool pool;
};

TEST_F(TempRenderTexturePoolTest, RequestsWithoutReturnsGetNewNamedTextures)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2");
    EXPECT_EQ(first->GetHideFlags(), 4);
    // Described, not created: the surfaces come with the first bind.
    EXPECT_FALSE(first->IsCreated());
    EXPECT_EQ(first->GetDepthFormat(), 0);
    EXPECT_EQ(first->GetWidth(), 256);
    EXPECT_EQ(pool.GetLentCount(), 2u);
}

TEST_F(TempRenderTexturePoolTest, AReturnedTextureComesBackWithFreshSettings)
{
    RenderTexture* texture = Get(128, 64, 2, 0, kTempBufferPooledDepthSurface);
    // Binding creates the surfaces, so the texture goes back to the pool with something to reuse.
    // The settings are then moved off the values expected below, which makes the reset on reuse
    // visible.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    RenderTexture::SetActive(nullptr);
    texture->GetSettings().m_WrapMode = 0;
    texture->GetSettings().m_Aniso = 7;
    texture->GetSettings().m_FilterMode = 2;
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // From here on the counts cover the second request alone.
    device.ClearCalls();

    RenderTexture* again = Get(128, 64, 2, 0, kTempBufferPooledDepthSurface);
    EXPECT_EQ(again, texture);
    EXPECT_EQ(again->GetWrapMode(), 1);
    EXPECT_EQ(again->GetAnisoLevel(), 0);
    EXPECT_EQ(again->GetFilterMode(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // Reused with its surfaces: nothing is made, nothing discarded without the flag.
    EXPECT_TRUE(again->IsCreated());
    EXPECT_EQ(device.CountCalls("CreateRenderColorSurface"), 0u);
    EXPECT_EQ(device.CountCalls("DiscardContents"), 0u);
    EXPECT_EQ(device.CountCalls("SetTextureParams"), 2u); // colour and sampled depth
}

TEST_F(TempRenderTexturePoolTest, TheDiscardFlagDiscardsOnReuse)
{
    RenderTexture* texture = Get(32, 32, 2, 0);
    ASSERT_TRUE(texture->Create());
    pool.ReleaseTempBuffer(texture);
    device.ClearCalls();
    EXPECT_EQ(Get(32, 32, 2, 0, kTempBufferDiscardOnReuse), texture);
    EXPECT_TRUE(texture->GetDiscardOnReuse());
    // One call for the colour surface and one for the depth surface that depth format 2 brings.
    EXPECT_EQ(device.CountCalls("DiscardContents"), 2u);
}

// One request, tried against a returned texture of 64x64, depth 1, colour 0, no flags and one
// sample. The field reused tells whether that texture must come back.
struct MatchCase
{
    const char* name;
    int width, height, depth, color;
    UInt32 flags;
    int readWrite, antiAliasing;
    bool reused;
};

TEST_F(TempRenderTexturePoolTest, OnlyAnEqualDescriptionIsReused)
{
    // With ARGB32 as the device's default, a request for colour 7 resolves to the same format as
    // colour 0. The comparison is made on the resolved format, so the second case counts as equal.
    device.defaultFormat = kRTFormatARGB32;
    device.defaultHDRFormat = kRTFormatARGBHalf;
    const MatchCase cases[] = {
        {"equal", 64, 64, 1, 0, 0, 0, 1, true},
        {"default format is the device's", 64, 64, 1, 7, 0, 0, 1, true},
        {"anti-aliasing", 64, 64, 1, 0, 0, 0, 2, false},
        {"depth format", 64, 64, 2, 0, 0, 0, 1, false},
        {"colour format", 64, 64, 1, 4, 0, 0, 1, false},
        {"size", 64, 32, 1, 0, 0, 0, 1, false},
        {"pooled depth flag", 64, 64, 1, 0, kTempBufferPooledDepthSurface, 0, 1, false},
        {"discard flag does not count", 64, 64, 1, 0, kTempBufferDiscardOnReuse, 0, 1, true},
        {"cube", 64, 64, 1, 0, kTempBufferCubemap, 0, 1, false},
        // sRGB is asked for but not stored outside linear rendering: the stored value matches.
        {"sRGB mode in gamma rendering", 64, 64, 1, 0, 0, 2, 1, true},
    };
    for (const MatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* returned = Get(64, 64, 1, 0);
        pool.ReleaseTempBuffer(returned);
        RenderTexture* texture = Get(c.width, c.height, c.depth, c.color, c.flags, c.readWrite, c.antiAliasing);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture == returned, c.reused);
        // Empties both lists before the next case. Otherwise a texture left over from this one
        // could match a later request and hide a wrong answer.
        pool.ReleaseAll();
    }
}

TEST_F(TempRenderTexturePoolTest, InvalidRequestsGiveNull)
{
    // A cube map needs equal sides, so 256x128 fails, and a power of two, so 96x96 fails. The zero
    // size has no camera here to take its value from.
    EXPECT_EQ(Get(256, 128, 0, 0, kTempBufferCubemap), nullptr);
    EXPECT_EQ(Get(96, 96, 0, 0, kTempBufferCubemap), nullptr);
    EXPECT_EQ(Get(0, 0, 0, 0, kTempBufferCubemap), nullptr);
    // Sample counts of 3 and 16 are refused, while 1 and 2 are accepted in the matching test.
    // Refusals log nothing, as the error count below shows, so callers have to check for null.
    EXPECT_EQ(Get(64, 64, 0, 0, 0, 0, 3), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 0, 0, 0, 16), nullptr);
    EXPECT_EQ(Get(0, 64), nullptr); // no camera
    EXPECT_EQ(ErrorCount(), 0);
    RenderTexture* cube = Get(128, 128, 0, 0, kTempBufferCubemap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
}

TEST_F(TempRenderTexturePoolTest, CameraRelativeSizes)
{
    // Serves as a non-null object for the camera pointer; its own 8x8 size plays no part in the
    // results.
    RenderTexture& stand = Make(8, 8);
    FixedCamera camera;
    camera.camera = &stand;
    camera.rect = Rectf(0.0f, 0.0f, 1024.0f, 768.0f);
    SetCameraViews(&camera);
    struct SizeCase
    {
        int width, height, expectWidth, expectHeight;
    };
    // A negative size divides the camera's: -2 gives 1024 / 2 = 512 and -3 gives 341 with the
    // fraction cut off. Zero takes the full size. If either side is zero or negative, both follow
    // the camera, so the 100 in {100, -4} is dropped and the result is 1024 by 768 / 4 = 192.
    const SizeCase cases[] = {
        {-2, -2, 512, 384}, {0, 0, 1024, 768}, {-3, 0, 341, 768}, {100, 0, 1024, 768}, {100, -4, 1024, 192},
    };
    for (const SizeCase& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetHeight(), c.expectHeight) << c.width << "x" << c.height;
    }
    // The rectangle's edges are rounded, then the size taken between them.
    camera.rect = Rectf(0.4f, 0.6f, 100.2f, 50.0f);
    // Left 0.4 rounds to 0 and right 0.4 + 100.2 = 100.6 to 101, so the width is 101, where
    // rounding 100.2 itself would give 100. Top 0.6 rounds to 1 and bottom 50.6 to 51, which
    // leaves 50.
    RenderTexture* rounded = Get(0, 0);
    EXPECT_EQ(rounded->GetWidth(), 101);
    EXPECT_EQ(rounded->GetHeight(), 50);
}

TEST_F(TempRenderTexturePoolTest, ReturnedTexturesAgeOutAfterFifteenFrames)
{
    RenderTexture* texture = Get(32, 32);
    const SInt32 id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // Fifteen collections with a limit of 15 leave the texture in place; the sixteenth, below, is
    // the first to go past the limit and destroys it.
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_TRUE(Alive(id));
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.GarbageCollect(15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(TempRenderTexturePoolTest, ARequestInBetweenKeepsTheTexture)
{
    RenderTexture* texture = Get(32, 32);
    pool.ReleaseTempBuffer(texture);
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_EQ(Get(32, 32), texture);
    pool.ReleaseTempBuffer(texture);
    // The age starts again with the second return. Counted from the first one, these would be
    // collections 16 to 30 and the texture would be gone.
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_TRUE(Alive(texture->GetInstanceID()));
}

TEST_F(TempRenderTexturePoolTest, CollectingWithZeroDestroysEveryReturnedTexture)
{
    RenderTexture* a = Get(32, 32);
    RenderTexture* b = Get(64, 64);
    RenderTexture* lent = Get(16, 16);
    const SInt32 ids[] = {a->GetInstanceID(), b->GetInstanceID(), lent->GetInstanceID()};
    pool.ReleaseTempBuffer(a);
    pool.ReleaseTempBuffer(b);
    // A limit of 0 destroys what was returned in this same frame. The lent texture stays, because
    // collection looks at returned textures and not at those still in use.
    pool.GarbageCollect(0);
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
}

TEST_F(TempRenderTexturePoolTest, ReturningTwiceOrAForeignTextureIsReported)
{
    RenderTexture* texture = Get(32, 32);
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(ErrorCount(), 0);
    // The first return moved the texture off the lent list, so the second finds no loan to end. It
    // logs an error and adds no second entry; two entries would let one texture be lent to two
    // users.
    pool.ReleaseTempBuffer(texture);
    EXPECT_TRUE(HasError("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    log.Clear();
    RenderTexture& foreign = Make(8, 8);
    pool.ReleaseTempBuffer(&foreign);
    EXPECT_EQ(ErrorCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // Null is ignored without a message, which is why the error count stays at 1.
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(TempRenderTexturePoolTest, TexturesDestroyedElsewhereAreSkipped)
{
    RenderTexture* returned = Get(32, 32);
    pool.ReleaseTempBuffer(returned);
    // The pool's free entry now names an object that no longer exists. The next request has to
    // pass over it and make a new texture, which the name with number 2 proves.
    DeleteObject(returned);
    RenderTexture* fresh = Get(32, 32);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->GetName(), "TempBuffer 2");
    pool.GarbageCollect(0);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    DeleteObject(fresh); // lent out, destroyed by its user
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetLentCount(), 0u);
}

TEST_F(TempRenderTexturePoolTest, ReleaseAllDestroysLentAndReturnedTextures)
{
    RenderTexture* lent = Get(32, 32);
    RenderTexture* returned = Get(32, 32);
    ASSERT_TRUE(returned->Create());
    const SInt32 ids[] = {lent->GetInstanceID(), returned->GetInstanceID()};
    pool.ReleaseTempBuffer(returned);
    pool.ReleaseAll();
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_EQ(pool.GetLentCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // The returned texture had real surfaces from Create, so this also shows that destroying it
    // gave them back to the device.
    EXPECT_EQ(device.LiveSurfaces(), 0u);
}

TEST_F(TempRenderTexturePoolTest, DestroyingThePoolDestroysNoTexture)
{
    SInt32 id = 0;
    {
        // The inner scope ends the pool while it still holds a returned texture. That texture
        // outlives it, so an owner that wants its textures gone must call ReleaseAll first.
        TempRenderTexturePool local;
        RenderTexture* texture = local.GetTempBuffer(16, 16, 0, 0);
        id = texture->GetInstanceID();
        local.ReleaseTempBuffer(texture);
    }
    ASSERT_TRUE(Alive(id));
    DeleteObject(Object::IDToPointer(id));
}

TEST_F(TempRenderTexturePoolTest, AFrameLikeTheLastMakesNoSurface)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        RenderTexture* target = Get(128, 128, 2, 0);
        RenderTexture* scratch = Get(64, 64, 0, 0);
        RenderTexture::SetActive(target);
        RenderTexture::SetActive(scratch);
        RenderTexture::SetActive(nullptr);
        pool.ReleaseTempBuffer(scratch);
        pool.ReleaseTempBuffer(target);
        pool.GarbageCollect(15);
        // Frame 0 has to make the surfaces and is left out of the count. Frames 1 and 2 ask for
        // the same two descriptions and must be served from the pool.
        if (frame == 0)
            device.ClearCalls();
    }
    EXPECT_EQ(device.CountCalls("CreateRenderColorSurface"), 0u);
    EXPECT_EQ(device.CountCalls("CreateRenderDepthSurface"), 0u);
}

TEST_F(TempRenderTexturePoolTest, EntryBlocksAreSizedByTheEntry)
{
    // Two links and the owner, the frame and the ID.
    EXPECT_EQ(TempRenderTexturePool::GetEntryBlockSize(), int(3 * sizeof(void*) + 8));
    // Many returns at once stay intact in their blocks (ASan watches the writes).
    std::vector<RenderTexture*> textures;
    // Widths 8 to 207 make each description unique, so a request can match exactly one returned
    // texture. Getting textures[i] back for index i shows that no entry was overwritten by a
    // neighbour.
    for (int i = 0; i < 200; ++i)
        textures.push_back(Get(8 + i, 8));
    for (RenderTexture* texture : textures)
        pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(pool.GetFreeCount(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(Get(8 + i, 8), textures[i]);
}

TEST_F(TempRenderTexturePoolTest, ThePlayersPoolIsMadeOnceAndDestroyed)
{
    EXPECT_EQ(GetTempRenderTexturePool(), nullptr);
    CreateTempRenderTexturePool();
    TempRenderTexturePool* made = GetTempRenderTexturePool();
    ASSERT_NE(made, nullptr);
    // A second call keeps the existing pool; replacing it would lose track of the textures it has
    // lent.
    CreateTempRenderTexturePool();
    EXPECT_EQ(GetTempRenderTexturePool(), made);
    // Comes before the destruction because destroying a pool leaves its textures alive.
    made->ReleaseAll();
    DestroyTempRenderTexturePool();
    EXPECT_EQ(GetTempRenderTexturePool(), nullptr);
}
} // namespace

namespace
{
class TempRenderTexturePoolGLTest : public texturetest::TextureGLTest
{
protected:
    void TearDown() override
    {
        // At test level 0 the pool is left alone; otherwise its textures go before the base class
        // ends the device.
        if (GetGfxTestLevel() != 0)
            pool.ReleaseAll();
        texturetest::TextureGLTest::TearDown();
    }
    TempRenderTexturePool pool;
};

TEST_F(TempRenderTexturePoolGLTest, AReusedTargetKeepsItsContentsUntilDiscarded)
{
    // Neither this request nor the second one passes the discard flag, so the reuse must leave the
    // contents as they were drawn.
    RenderTexture* target = pool.GetTempBuffer(16, 16, kDepthFormat24, kRTFormatARGB32);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().Clear(kClearColor | kClearDepth, blue, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    pool.ReleaseTempBuffer(target);
    // Stands for the end of a frame between the two uses; one collection is far below the limit of
    // 15.
    pool.GarbageCollect(15);

    RenderTexture* again = pool.GetTempBuffer(16, 16, kDepthFormat24, kRTFormatARGB32);
    ASSERT_EQ(again, target);
    std::vector<UInt8> expected;
    for (int pixel = 0; pixel < 16 * 16; ++pixel)
        for (UInt8 value : {0, 0, 255, 255})
            expected.push_back(value);
    EXPECT_TRUE(texturetest::PixelsNear(ReadTextureLevel(again->GetTextureID(), 16, 16), expected));
    pool.ReleaseTempBuffer(again);
    pool.GarbageCollect(0);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}
} // namespace
