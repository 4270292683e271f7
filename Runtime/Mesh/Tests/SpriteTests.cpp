// The sprite asset: bounds, the channels a sprite draw fills, its quad, its
// serialized fields, pixels per unit, and the outline entry over a real
// texture (readable, unreadable, missing) with the polygon's offset.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteMeshGenerator.h"
#include "Runtime/Mesh/TextureAtlas.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mesh/Tests/SpriteTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace spritetests
{
using namespace spritetest;

// Tests the sprite asset without drawing: its bounds, vertex channels, quad and tight meshes,
// outline and serialized form. The fixture creates textures with known pixels and sprites over
// them, and remembers their instance IDs for TearDown. Expected values follow from one mapping, in
// which pixels are taken relative to the rectangle's centre and divided by the pixels per unit.
// Failure cases capture the log, and the outline ones also check that the output polygon is left
// alone.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override { meshtest::EnsureMeshRuntime(); }
    void TearDown() override
    {
        // Looks the objects up by ID instead of keeping pointers, so one that was already
        // destroyed resolves to null and is skipped.
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
    }
    template<class T> T& Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    // An RGBA32 texture holding the image.
    Texture2D& MakeTexture(int w, int h, const std::vector<UInt8>& rgba)
    {
        Texture2D& texture = Make<Texture2D>();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a reference.
        EXPECT_TRUE(texture.InitTexture(w, h, kTexFormatRGBA32, 0));
        // The image must hold no more than w * h * 4 bytes, since the copy runs to its end without
        // looking at the texture's size.
        std::copy(rgba.begin(), rgba.end(), texture.GetRawImageData());
        return texture;
    }
    Sprite& MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& offset, float ppu)
    {
        Sprite& sprite = Make<Sprite>();
        sprite.GetRenderData().texture = texture;
        sprite.SetRect(rect);
        sprite.SetOffset(offset);
        sprite.SetPixelsToUnits(ppu);
        return sprite;
    }
    std::vector<SInt32> m_Objects;
};

TEST_F(SpriteTest, BoundsAroundTheOrigin)
{
    struct Case
    {
        Vector2f offset;
        float dx, dy;
        Vector3f center, extent;
    };
    // Half the size over the pixels per unit gives 100 / 100 / 2 = 0.5 and 50 / 100 / 2 = 0.25.
    // The offset is in pixels and is subtracted, while dx and dy are in units and are added: for
    // the last case y = 2 + 20 / 100 = 2.2.
    for (const Case& c : {Case{Vector2f(0, 0), 0, 0, Vector3f(0, 0, 0), Vector3f(0.5f, 0.25f, 0.1f)},
                          Case{Vector2f(10, 0), 0, 0, Vector3f(-0.1f, 0, 0), Vector3f(0.5f, 0.25f, 0.1f)},
                          Case{Vector2f(0, -20), 1, 2, Vector3f(1, 2.2f, 0), Vector3f(0.5f, 0.25f, 0.1f)}})
    {
        Sprite& sprite = MakeSprite(nullptr, Rectf(0, 0, 100, 50), c.offset, 100.0f);
        AABB box = CalculateSpriteBounds(sprite, c.dx, c.dy);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(box.m_Center[i], c.center[i], 1e-6f) << i;
            EXPECT_NEAR(box.m_Extent[i], c.extent[i], 1e-6f) << i;
        }
    }
}

TEST_F(SpriteTest, DrawChannelsAddColourAndNeverUv1)
{
    struct Case
    {
        std::vector<int> channels;
        UInt32 mask;
    };
    // Position, colour and uv0 (0x0D) are present even when nothing is bound. A normal adds 0x02
    // and a tangent 0x20, while a request for uv1 leaves no bit behind.
    for (const Case& c : {Case{{kShaderChannelVertex, kShaderChannelTexCoord0}, 0x0Du},
                          Case{{kShaderChannelNormal, kShaderChannelTexCoord1}, 0x0Fu},
                          Case{{kShaderChannelTangent}, 0x2Du}, Case{{}, 0x0Du}})
    {
        ChannelAssigns assigns;
        for (int channel : c.channels)
            assigns.Bind(channel, ChannelAssigns::GetStandardComponent(channel));
        EXPECT_EQ(GetSpriteVertexChannels(assigns), c.mask);
    }
}

TEST_F(SpriteTest, PixelsPerUnitAtOrBelowZeroReadsAsAHundred)
{
    Sprite& sprite = MakeSprite(nullptr, Rectf(0, 0, 100, 50), Vector2f(0, 0), 0.0f);
    {
        LogCapture log;
        // With 0 stored, the bounds use 100 (100 / 100 / 2 = 0.5) and log one message instead of
        // dividing by zero.
        EXPECT_EQ(CalculateSpriteBounds(sprite).m_Extent.x, 0.5f);
        EXPECT_EQ(log.Count(), 1u);
        sprite.SetPixelsToUnits(-5.0f);
        // Setting a negative value and checking consistency add one message between them, not one
        // each.
        sprite.CheckConsistency();
        EXPECT_EQ(log.Count(), 2u);
    }
    // By now the stored value is valid, so reading it returns 100 and must not log again.
    LogCapture quiet;
    EXPECT_EQ(sprite.GetPixelsToUnits(), 100.0f);
    EXPECT_EQ(quiet.Count(), 0u);
}

TEST_F(SpriteTest, QuadCoversTheRectangle)
{
    Texture2D& texture = MakeTexture(64, 32, MakeImage(64, 32, Opaque()));
    Sprite& sprite = MakeSprite(&texture, Rectf(16, 8, 32, 16), Vector2f(0, 0), 16.0f);
    // The 32 x 16 pixel rectangle at 16 pixels per unit is 2 x 1 units around the origin, so the
    // corners lie at -1, -0.5 and 1, 0.5.
    sprite.MakeQuad();
    const SpriteRenderMesh& rd = sprite.GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4u);
    ASSERT_EQ(rd.indices.size(), 6u);
    EXPECT_EQ(rd.vertices[0].position, Vector3f(-1, -0.5f, 0));
    EXPECT_EQ(rd.vertices[3].position, Vector3f(1, 0.5f, 0));
    // The uv is the rectangle's corner over the texture size: 16 / 64 and 8 / 32 both give 0.25,
    // and (16 + 32) / 64 and (8 + 16) / 32 give 0.75.
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0.25f, 0.25f));
    EXPECT_EQ(rd.vertices[3].uv, Vector2f(0.75f, 0.75f));
    SpriteRenderData view = rd.GetView();
    EXPECT_EQ(view.vertexCount, 4);
    EXPECT_EQ(view.indexCount, 6);
    // The view points into the mesh's own vertex array and copies nothing, so it goes stale once
    // that array is reallocated.
    EXPECT_EQ(static_cast<const void*>(view.vertices), static_cast<const void*>(rd.vertices.data()));
}

TEST_F(SpriteTest, OutlineFromTheTexture)
{
    // 8 x 8 opaque in the lower left of a 16 x 16 texture.
    std::vector<UInt8> image = MakeImage(16, 16, [](int x, int y) { return UInt8(x < 8 && y < 8 ? 255 : 0); });
    Texture2D& texture = MakeTexture(16, 16, image);
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 16, 16), Vector2f(0, 0), 8.0f);
    Polygon2D polygon;
    GenerateFromSprite(polygon, sprite, Vector2f(0, 0), 0.25f, 200, true);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    // The opaque square spans block pixels 0..8 around the origin at the centre (8, 8): -1..0 units,
    // grown by a pixel and pushed out by one more.
    for (const Vector2f& p : polygon.GetPath(0))
    {
        // The upper limit of 0.25 is two pixels at 8 per unit. On the lower side the square
        // touches the edge of the rectangle, so the outline cannot grow beyond -1.
        EXPECT_TRUE(p.x >= -1.0f && p.x <= 0.25f) << p.x;
        EXPECT_TRUE(p.y >= -1.0f && p.y <= 0.25f) << p.y;
    }
    // Samples the centre of each opaque pixel, from (0.5 / 8) - 1 = -0.9375 upward. A winding of
    // exactly 1 means that the pixel is enclosed once, by a counter-clockwise path.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Winding(polygon, (x + 0.5) / 8.0 - 1.0, (y + 0.5) / 8.0 - 1.0), 1) << x << "," << y;
    Polygon2D moved;
    // The extra offset must shift the finished points and change neither their number nor their
    // order. The sizes are asserted first because the loop indexes both paths.
    GenerateFromSprite(moved, sprite, Vector2f(0.5f, -1.0f), 0.25f, 200, true);
    ASSERT_EQ(moved.GetPathCount(), 1);
    ASSERT_EQ(moved.GetPath(0).size(), polygon.GetPath(0).size());
    for (size_t i = 0; i < moved.GetPath(0).size(); ++i)
        EXPECT_EQ(moved.GetPath(0)[i], polygon.GetPath(0)[i] + Vector2f(0.5f, -1.0f));

    // The tight mesh covers the same square (grown and simplified outward).
    sprite.MakeTightMesh(0.25f, 0, true);
    const SpriteRenderMesh& rd = sprite.GetRenderData();
    ASSERT_GE(rd.indices.size(), 6u);
    double area = 0.0;
    for (size_t i = 0; i < rd.indices.size(); i += 3)
    {
        const Vector3f& a = rd.vertices[rd.indices[i]].position;
        const Vector3f& b = rd.vertices[rd.indices[i + 1]].position;
        const Vector3f& c = rd.vertices[rd.indices[i + 2]].position;
        // Subtracted because the triangles wind clockwise and TriangleArea is negative for those.
        // A triangle with flipped winding would lower the sum. The opaque square covers 1 unit,
        // and growth by two pixels on two sides would give 1.25 * 1.25 = 1.56, just under the
        // limit of 1.6.
        area -= TriangleArea(Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(c.x, c.y));
    }
    EXPECT_GE(area, 1.0);
    EXPECT_LE(area, 1.6);
    // Texture coordinates follow the positions: (position * 8 + 8) / 16.
    for (const SpriteVertexRecord& v : rd.vertices)
    {
        // Times 8 turns units into pixels, plus 8 moves the origin back from the centre, and 16 is
        // the texture width. Position -1 gives 0 and position 0 gives 0.5.
        EXPECT_FLOAT_EQ(v.uv.x, (v.position.x * 8.0f + 8.0f) / 16.0f);
        EXPECT_FLOAT_EQ(v.uv.y, (v.position.y * 8.0f + 8.0f) / 16.0f);
    }
}

TEST_F(SpriteTest, OutlineWithoutReadablePixelsOrTexture)
{
    Polygon2D polygon;
    // The two empty paths are a marker: a count of still 2 after a failed call shows that the
    // output was not cleared or replaced.
    polygon.SetPathCount(2);
    Sprite& missing = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0, 0), 8.0f);
    {
        LogCapture log;
        // A missing texture is silent, unlike an unreadable one, which logs one error below.
        GenerateSpriteOutline(missing, 0.25f, 200, true, polygon, 0);
        EXPECT_EQ(polygon.GetPathCount(), 2);
        EXPECT_EQ(log.Count(), 0u);
    }
    // A texture without a CPU copy.
    Texture2D& empty = Make<Texture2D>();
    Sprite& unreadable = MakeSprite(&empty, Rectf(0, 0, 8, 8), Vector2f(0, 0), 8.0f);
    LogCapture log;
    GenerateSpriteOutline(unreadable, 0.25f, 200, true, polygon, 0);
    EXPECT_EQ(polygon.GetPathCount(), 2);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
              "texture readable?");
}

TEST_F(SpriteTest, ExtrusionOfTheOutlineEntry)
{
    // A single opaque pixel, with about 20 pixels free on each side, lets the outline grow by 6
    // without reaching the rectangle's edge.
    std::vector<UInt8> image = MakeImage(40, 40, [](int x, int y) { return UInt8(x == 20 && y == 20 ? 255 : 0); });
    Texture2D& texture = MakeTexture(40, 40, image);
    // At one pixel per unit the measured widths are in pixels.
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 40, 40), Vector2f(0, 0), 1.0f);
    sprite.SetExtrude(6);
    auto width = [&](int extrusion) {
        Polygon2D polygon;
        GenerateSpriteOutline(sprite, 1.0f, 0, true, polygon, extrusion);
        EXPECT_EQ(polygon.GetPathCount(), 1);
        // The limits start far outside the possible range, so the first point replaces both.
        float lo = 1e9f, hi = -1e9f;
        for (const Vector2f& p : polygon.GetPath(0))
        {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        return hi - lo;
    };
    // -1 takes the sprite's 6; 0 grows by one pixel.
    EXPECT_EQ(width(-1), width(6));
    EXPECT_LT(width(0), width(6));
    // One pixel plus one more on each side makes at least 3.
    EXPECT_GE(width(0), 3.0f);
}
TEST_F(SpriteTest, SerializedFieldsRoundTrip)
{
    Texture2D& texture = MakeTexture(64, 32, MakeImage(64, 32, Opaque()));
    Sprite& sprite = MakeSprite(&texture, Rectf(16, 8, 32, 16), Vector2f(3, -2), 16.0f);
    sprite.SetExtrude(5);
    // Fills the mesh first, so that the vertex and index arrays are not empty when they are
    // written and read back.
    sprite.MakeQuad();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    sprite.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "Sprite");
    for (const char* path : {"m_Name", "m_Rect", "m_Offset", "m_RD", "m_RD.texture", "m_RD.vertices",
                             "m_RD.indices", "m_PixelsToUnits", "m_Extrude"})
        EXPECT_NE(TypeTree::FindByPath(tree, path), nullptr) << path;
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_RD")->m_Type, "SpriteRenderData");

    dynamic_array<UInt8> bytes = WriteObjectToBytes(sprite);
    Sprite& copy = Make<Sprite>();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(copy.GetRect(), sprite.GetRect());
    EXPECT_EQ(copy.GetOffset(), sprite.GetOffset());
    EXPECT_EQ(copy.GetPixelsToUnits(), 16.0f);
    EXPECT_EQ(copy.GetExtrude(), 5);
    // The texture is stored as a reference, so the copy must resolve to the same object and not to
    // a duplicate.
    EXPECT_EQ(copy.GetRenderData().texture.GetInstanceID(), texture.GetInstanceID());
    ASSERT_EQ(copy.GetRenderData().vertices.size(), 4u);
    EXPECT_EQ(copy.GetRenderData().vertices[3].position, sprite.GetRenderData().vertices[3].position);
    EXPECT_EQ(copy.GetRenderData().vertices[3].uv, sprite.GetRenderData().vertices[3].uv);
    EXPECT_EQ(copy.GetRenderData().indices.size(), 6u);
    // Writing the copy again and comparing bytes also covers serialized fields that have no check
    // of their own above. The sizes are compared first because std::equal would otherwise read
    // past a shorter second buffer.
    dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()));
}
TEST_F(SpriteTest, EveryMessage)
{
    // Pairs the exact text of an error with a call that triggers it. The lambdas make their
    // objects through the fixture, so TearDown destroys these too.
    struct Case
    {
        const char* message;
        std::function<void()> run;
    } cases[] = {
        {"Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture "
         "readable?",
         [&] {
             Polygon2D out;
             GenerateSpriteOutline(MakeSprite(&Make<Texture2D>(), Rectf(0, 0, 4, 4), Vector2f(0, 0), 1.0f), 0.5f, 0,
                                   true, out, 0);
         }},
        {"Could not read texture data for texture 'Gone'. Make sure that Read/Write access is enabled in the texture "
         "importer advanced settings\n",
         [&] {
             Texture2D& gone = Make<Texture2D>();
             gone.SetName("Gone");
             // The last two arguments make a native texture, which has a format and size but no
             // pixels on the CPU. That is what leads the packer to the message with the name.
             gone.InitTexture(8, 8, kTexFormatDXT1, 0, 1, 1);
             Texture2D* sources[1] = {&gone};
             Rectf rects[1];
             PackTexturesIntoAtlas(Make<Texture2D>(), 64, 1, sources, rects, 0, false, false);
         }},
        {"Sprite pixels per unit must be above 0; 100 is used.",
         [&] { CalculateSpriteBounds(MakeSprite(nullptr, Rectf(0, 0, 4, 4), Vector2f(0, 0), -1.0f)); }},
    };
    // The packer limits its atlas by this global, so it is given a fixed value for the run and
    // restored at the end. The check in the loop is a non-fatal EXPECT, so a mismatch does not
    // skip the restore.
    const int savedMaxSize = gGraphicsCaps.maxTextureSize;
    gGraphicsCaps.maxTextureSize = 4096;
    for (const Case& c : cases)
    {
        // A new capture for each case keeps messages from one out of the next.
        LogCapture log;
        c.run();
        std::vector<std::string> errors;
        for (const LogCapture::Entry& e : log.Entries())
            if (e.type == kLogTypeError)
                errors.push_back(e.message);
        // Compares the whole list of errors, so a second error fails the case as well as a wrong
        // or missing text. Other log types are ignored.
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
    }
    gGraphicsCaps.maxTextureSize = savedMaxSize;
}
} // namespace spritetests
