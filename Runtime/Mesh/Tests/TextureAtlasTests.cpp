// Texture atlas packing: shared and null entries, the quadrant layout, DXT
// atlases (DXT1 blocks made opaque in a DXT5 atlas), sources halved to the
// maximum, the padding rule of a leaf, and sources that never fit.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Mesh/TextureAtlas.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace textureatlastests
{
// Tests packing of several textures into one atlas by filling each source with a constant byte,
// packing, and checking the returned rectangles, the atlas format and size, and in places the
// copied bytes. Rectangles are fractions of the atlas, so the tests multiply them by its size to
// find pixels or blocks. The fixture fixes the device's maximum texture size, which the packer
// obeys, and restores it in TearDown, so a test may lower it freely.
class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meshtest::EnsureMeshRuntime();
        m_SavedMaxSize = gGraphicsCaps.maxTextureSize;
        gGraphicsCaps.maxTextureSize = 4096;
    }
    void TearDown() override
    {
        gGraphicsCaps.maxTextureSize = m_SavedMaxSize;
        // Destroys by instance ID, so an object that is already gone is skipped.
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
    }
    Texture2D& Make(int w, int h, TextureFormat format, bool mips, UInt8 fill)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture->GetInstanceID());
        EXPECT_TRUE(texture->InitTexture(w, h, format, mips ? kTextureCreateMipMap : 0u));
        // A texture may have no CPU pixels, in which case there is nothing to fill. Otherwise the
        // whole image data gets the same byte, which makes a source recognisable after the copy.
        if (texture->GetRawImageData() != nullptr)
            std::memset(texture->GetRawImageData(), fill, size_t(texture->GetImageDataSize()));
        return *texture;
    }
    // Starts as 4 x 4, smaller than most sources here, so a changed size shows that a pack took
    // place and an unchanged one that it did not.
    Texture2D& MakeAtlas() { return Make(4, 4, kTexFormatARGB32, false, 0); }
    std::vector<SInt32> m_Objects;
    int m_SavedMaxSize = 0;
};

// Gives a rectangle an ordering, which std::set needs.
std::tuple<float, float, float, float> Key(const Rectf& r) { return {r.x, r.y, r.width, r.height}; }

TEST_F(TextureAtlasTest, RepeatedTexturesShareAPlaceAndNullsGetZero)
{
    Texture2D& a = Make(32, 32, kTexFormatRGBA32, false, 10);
    Texture2D& b = Make(16, 16, kTexFormatRGBA32, false, 20);
    Texture2D& atlas = MakeAtlas();
    // The same texture comes first and last with a null between them, so sharing cannot depend on
    // the two entries being neighbours.
    Texture2D* sources[4] = {&a, nullptr, &b, &a};
    Rectf rects[4];
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 4, sources, rects, 0, false, false));
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_EQ(rects[1], Rectf(0, 0, 0, 0));
    EXPECT_NE(rects[0], rects[2]);
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
}

TEST_F(TextureAtlasTest, FourEqualSourcesFillTheQuadrants)
{
    Texture2D* sources[4];
    for (int i = 0; i < 4; ++i)
        sources[i] = &Make(64, 64, kTexFormatRGBA32, false, UInt8(40 * (i + 1)));
    Texture2D& atlas = MakeAtlas();
    Rectf rects[4];
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 4, sources, rects, 0, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 128);
    EXPECT_EQ(atlas.GetDataHeight(), 128);
    // Compared as a set because the test does not fix which source lands in which quadrant. Four
    // 64 x 64 sources fit 128 x 128 exactly, so each takes half the width and half the height.
    std::set<std::tuple<float, float, float, float>> got, expected = {
        {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
    for (const Rectf& r : rects)
        got.insert(Key(r));
    EXPECT_EQ(got, expected);
    // Each quadrant holds its source's bytes (RGBA32 into ARGB32: the same value in every channel).
    ImageView view;
    ASSERT_TRUE(atlas.GetImageView(view, 0, 0));
    for (int i = 0; i < 4; ++i)
    {
        // Picks a point well inside the source's area: a rectangle starting at 0.5 gives 64 + 10 =
        // 74 in x. The fills 40, 80, 120 and 160 differ, so a swapped copy would be noticed.
        int x = int(rects[i].x * 128) + 10, y = int(rects[i].y * 128) + 20;
        const UInt8* pixel = view.GetData() + size_t(y) * view.GetRowBytes() + size_t(x) * 4;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pixel[c], UInt8(40 * (i + 1))) << i << " channel " << c;
    }
}

TEST_F(TextureAtlasTest, DXT1AndDXT5SourcesGiveADXT5AtlasWithOpaqueDXT1Blocks)
{
    Texture2D& dxt1 = Make(16, 16, kTexFormatDXT1, false, 0x11);
    Texture2D& dxt5 = Make(16, 16, kTexFormatDXT5, false, 0x22);
    Texture2D& atlas = MakeAtlas();
    Texture2D* sources[2] = {&dxt1, &dxt5};
    Rectf rects[2];
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 2, sources, rects, 0, false, false));
    ASSERT_EQ(atlas.GetTextureFormat(), kTexFormatDXT5);
    const int blocksPerRow = (atlas.GetDataWidth() + 3) / 4;
    const UInt8* data = atlas.GetRawImageData();
    auto block = [&](const Rectf& r, int bx, int by) {
        // Turns the rectangle's corner into pixels, then into blocks of 4 x 4 pixels. A DXT5 block
        // takes 16 bytes: 8 of alpha followed by 8 of colour.
        int x = int(r.x * atlas.GetDataWidth()) / 4 + bx, y = int(r.y * atlas.GetDataHeight()) / 4 + by;
        return data + (size_t(y) * blocksPerRow + x) * 16;
    };
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx)
        {
            const UInt8* b1 = block(rects[0], bx, by);
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_EQ(b1[i], 0xFF); // opaque alpha half
                // The 8-byte DXT1 block goes unchanged into the colour half, and the alpha half in
                // front of it is filled in.
                EXPECT_EQ(b1[8 + i], 0x11);
            }
            const UInt8* b5 = block(rects[1], bx, by);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(b5[i], 0x22);
        }
    // Two DXT1 sources keep DXT1.
    Texture2D& other = Make(8, 8, kTexFormatDXT1, false, 0x33);
    Texture2D* both[2] = {&dxt1, &other};
    // Repacks the same atlas. The data pointer taken above belongs to the earlier contents and is
    // not used from here on.
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 2, both, rects, 0, false, false));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatDXT1);
    // Mixed mip presence gives ARGB32.
    Texture2D& mipped = Make(16, 16, kTexFormatDXT1, true, 0x44);
    Texture2D* mixed[2] = {&dxt1, &mipped};
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 2, mixed, rects, 0, false, false));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    EXPECT_TRUE(atlas.HasMipMap());
}

TEST_F(TextureAtlasTest, ASourceAboveTheMaximumIsHalvedAndTheAtlasIsUncompressed)
{
    Texture2D& big = Make(64, 64, kTexFormatDXT1, false, 0x55);
    Texture2D& atlas = MakeAtlas();
    Texture2D* sources[1] = {&big};
    Rectf rects[1];
    // 64 is halved once to fit 32, and the source then fills the atlas completely. A compressed
    // source that had to be resized gives up its format.
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 32, 1, sources, rects, 0, false, false));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(atlas.GetDataWidth(), 32);
    EXPECT_EQ(atlas.GetDataHeight(), 32);
    EXPECT_EQ(rects[0], Rectf(0, 0, 1, 1));
    // The caps' maximum wins over a larger request.
    gGraphicsCaps.maxTextureSize = 16;
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 1, sources, rects, 0, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 16);
}

TEST_F(TextureAtlasTest, PaddingDecidesWhetherALeafFits)
{
    struct Case
    {
        int w, p;
        bool fits;
    };
    // A 10-wide leaf takes a source of width w only when 10 - p + 0.5 >= w.
    for (Case c : {Case{8, 2, true}, Case{8, 3, false}, Case{10, 0, true}, Case{11, 0, false}, Case{9, 1, true}})
    {
        AtlasNode leaf;
        leaf.width = 10.0f;
        // Far taller than the source's 4, so the width alone decides.
        leaf.height = 100.0f;
        AtlasNode* node = leaf.Insert(c.w, 4, c.p, false);
        EXPECT_EQ(node != nullptr, c.fits) << c.w << " with padding " << c.p;
        // The leaf itself is on the stack. This releases the nodes that Insert may have hung below
        // it.
        FreeAtlasTree(leaf);
    }
    // Padding separates neighbours.
    Texture2D& a = Make(30, 30, kTexFormatRGBA32, false, 1);
    Texture2D& b = Make(30, 30, kTexFormatRGBA32, false, 2);
    Texture2D& atlas = MakeAtlas();
    Texture2D* sources[2] = {&a, &b};
    Rectf rects[2];
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 2, sources, rects, 4, false, false));
    const float w = float(atlas.GetDataWidth()), h = float(atlas.GetDataHeight());
    // The origins must be at least 30 + 4 = 34 pixels apart along one axis. Either will do, since
    // the test does not fix whether the sources sit side by side or one above the other.
    bool apartX = std::fabs(rects[0].x - rects[1].x) * w >= 34.0f;
    bool apartY = std::fabs(rects[0].y - rects[1].y) * h >= 34.0f;
    EXPECT_TRUE(apartX || apartY);
}

TEST_F(TextureAtlasTest, SourcesThatNeverFitFailAndLeaveTheRectangles)
{
    // Five 4 x 4 sources in an 8 x 8 atlas: four fit, none can shrink.
    gGraphicsCaps.maxTextureSize = 8;
    Texture2D* sources[6];
    for (int i = 0; i < 5; ++i)
        sources[i] = &Make(4, 4, kTexFormatRGBA32, false, UInt8(i));
    sources[5] = nullptr;
    Texture2D& atlas = MakeAtlas();
    Rectf rects[6];
    for (Rectf& r : rects)
        r = Rectf(7, 7, 7, 7);
    EXPECT_FALSE(PackTexturesIntoAtlas(atlas, 8, 6, sources, rects, 0, false, false));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rects[i], Rectf(7, 7, 7, 7));
    EXPECT_EQ(rects[5], Rectf(0, 0, 0, 0));
    // Still the size given by MakeAtlas, so a failed pack does not resize the atlas.
    EXPECT_EQ(atlas.GetDataWidth(), 4);
}

TEST_F(TextureAtlasTest, UpdateRebuildsMipsAndCanDropReadability)
{
    Texture2D& a = Make(16, 16, kTexFormatRGBA32, true, 200);
    Texture2D& atlas = MakeAtlas();
    Texture2D* sources[1] = {&a};
    Rectf rects[1];
    // Both final flags are on here, unlike in the other tests. The atlas is no longer readable
    // afterwards, so its state is checked instead of its pixels.
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 1, sources, rects, 0, true, true));
    EXPECT_TRUE(atlas.HasMipMap());
    EXPECT_FALSE(atlas.IsReadable());
    EXPECT_FALSE(atlas.GetReadAllowed());
}

TEST_F(TextureAtlasTest, CompressedSourceWithoutPixelsIsReportedAndSkipped)
{
    Texture2D& good = Make(8, 8, kTexFormatDXT1, false, 0x66);
    Texture2D& gone = Make(8, 8, kTexFormatDXT1, false, 0x77);
    gone.SetName("Gone");
    // A native texture: the format and size without a CPU copy.
    ASSERT_TRUE(gone.InitTexture(8, 8, kTexFormatDXT1, 0, 1, 1));
    ASSERT_EQ(gone.GetRawImageData(), nullptr);
    Texture2D& atlas = MakeAtlas();
    Texture2D* sources[2] = {&good, &gone};
    Rectf rects[2];
    LogCapture log;
    // One unreadable source does not fail the whole pack: the call still returns true and reports
    // the texture by name.
    ASSERT_TRUE(PackTexturesIntoAtlas(atlas, 2048, 2, sources, rects, 0, false, false));
    EXPECT_TRUE(log.Contains("Could not read texture data for texture 'Gone'. Make sure that Read/Write access is "
                             "enabled in the texture importer advanced settings"));
}
} // namespace textureatlastests
