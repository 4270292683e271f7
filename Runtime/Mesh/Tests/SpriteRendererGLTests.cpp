// The sprite renderer on the process's real device (level 2 or 3 on the
// headless display) with the default sprite shader, pixels read back within
// 1: a 2 x 2 texture's texels times the tint (gamma space), drawn alone
// through Render and as three sprites batched into one draw through
// RenderMultiple; the background elsewhere.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Mesh/Tests/MeshGLTestSupport.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The texture's rows bottom first (v = 0 is row 0): opaque, every channel distinct.
const ColorRGBA32 kSpriteGLTexels[4] = {ColorRGBA32(250, 20, 60, 255), ColorRGBA32(30, 240, 90, 255),
                                        ColorRGBA32(70, 110, 230, 255), ColorRGBA32(200, 180, 40, 255)};
// Must match the clear colour in Begin, which gives the same black as floats.
const ColorRGBA32 kSpriteGLBackground(0, 0, 0, 255);

// Supplies the tests with a material and a 2 x 2 texture, builds sprites and renderers from them,
// and checks the display's pixels. A test makes its renderers, calls Begin, draws, then reads the
// display back.
class SpriteRendererGLTest : public meshtest::GLMeshDeviceTest
{
protected:
    void SetUp() override
    {
        GLMeshDeviceTest::SetUp();
        // A skip in the base SetUp returns from that function only, so this one has to stop by
        // itself before it touches the device.
        if (IsSkipped())
            return;
        ASSERT_NE(GetActiveColorSpace(), 1) << "the tints below are gamma-space vertex colours";
        EngineString text;
        ASSERT_TRUE(ReadStringFromFile(&text, EngineString(VELMO_CONTENT_SHADERS "/Sprites-Default.shader")));
        MakeMaterial(text, m_Shader, m_Material);
        // A fatal assertion inside MakeMaterial likewise ends just that helper; without this check
        // the setup would go on with an incomplete material.
        if (HasFatalFailure())
            return;

        m_Texture = CreateObjectFromCode<Texture2D>();
        Track(*m_Texture);
        ASSERT_TRUE(m_Texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        UInt8* data = m_Texture->GetRawImageData();
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            const ColorRGBA32& t = kSpriteGLTexels[i];
            // The bytes are written out in r, g, b, a order to match the texture format, whatever
            // the member order of ColorRGBA32.
            const UInt8 texel[4] = {t.r, t.g, t.b, t.a};
            std::memcpy(data + i * 4, texel, 4);
        }
        m_Texture->UploadTexture(false);
        ASSERT_TRUE(m_Texture->IsUploaded());
        // Nearest filtering keeps neighbouring texels from blending, so a whole quarter of the
        // sprite has one texel's colour and can be compared within 1.
        m_Texture->SetFilterMode(kTexFilterNearest);
        m_Texture->SetWrapMode(kTexWrapClamp);
    }
    // A unit quad (0..1 in x and y, uv the same) over the whole texture.
    Sprite& MakeSprite()
    {
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        Track(*sprite);
        sprite->SetRect(Rectf(0, 0, 2, 2));
        SpriteRenderMesh& rd = sprite->GetRenderData();
        // The sprites of a test share this one texture, so a batch of them needs no texture
        // change.
        rd.texture = m_Texture;
        for (int i = 0; i < 4; ++i)
        {
            SpriteVertexRecord v;
            // Bit 0 of i is x and bit 1 is y: the vertices are (0, 0), (1, 0), (0, 1), (1, 1), the
            // same order as the texels.
            v.position = Vector3f(float(i & 1), float(i >> 1), 0.0f);
            v.uv = Vector2f(float(i & 1), float(i >> 1));
            rd.vertices.push_back(v);
        }
        // Both triangles are clockwise with y up, as the generated sprite meshes are: 0, 2, 1 goes
        // (0, 0), (0, 1), (1, 0).
        for (int index : {0, 2, 1, 1, 2, 3})
            rd.indices.push_back(UInt16(index));
        return *sprite;
    }
    // A renderer whose sprite spans x0..x0 + size, y0..y0 + size in clip space.
    SpriteRenderer& MakeRenderer(Sprite& sprite, float x0, float y0, float size, const ColorRGBAf& tint)
    {
        GameObject* go = CreateGameObject(EngineString("Sprite"), "Transform", "SpriteRenderer", nullptr);
        Track(*go);
        Transform& transform = *static_cast<Transform*>(go->GetTransformComponent());
        // Begin sets identity view and projection, so world units are clip-space units. The unit
        // quad scaled by size and moved to x0 ends at x0 + size.
        transform.SetPosition(Vector3f(x0, y0, 0));
        transform.SetLocalScale(Vector3f(size, size, 1));
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(go->QueryComponentExactClassID(kSpriteRendererClassID));
        renderer.SetSprite(&sprite);
        renderer.SetColor(tint);
        renderer.GetWorldBounds();
        return renderer;
    }
    const ChannelAssigns& Begin()
    {
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        const float clear[4] = {0, 0, 0, 1};
        Device().Clear(kClearAll, clear, 1, 0);
        // The pass is set after the matrices and the clear, and its channels go to the draw call
        // that follows.
        const ChannelAssigns* channels = m_Material->SetPass(0);
        EXPECT_NE(channels, nullptr);
        // Static because the function returns a reference, which must stay valid after a failed
        // SetPass. The failure is recorded with EXPECT, since ASSERT cannot be used in a function
        // that returns a value.
        static const ChannelAssigns none;
        return channels != nullptr ? *channels : none;
    }
    // The pixel at clip-space (cx, cy) within 1 of want.
    static void ExpectAt(const std::vector<UInt8>& pixels, float cx, float cy, ColorRGBA32 want, const char* what)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const int w = display.GetWidth(), h = display.GetHeight();
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        // Rows come top first.
        const int x = int((cx + 1.0f) * 0.5f * w), y = int((1.0f - cy) * 0.5f * h);
        // Clip space has y up and the rows run downwards, hence 1 - cy. On a display 200 wide and
        // 100 high, (-0.5, 0.5) is column 50, row 25.
        const UInt8* at = &pixels[(size_t(y) * w + x) * 4];
        const UInt8 expected[4] = {want.r, want.g, want.b, want.a};
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(at[c]) - int(expected[c])), 1) << what << " at (" << cx << ", " << cy
                                                                   << ") component " << c << ": " << int(at[c])
                                                                   << ", want " << int(expected[c]);
    }
    // Each texel's quarter of the sprite at x0, y0 (size across) shows the texel times the tint.
    static void ExpectSprite(const std::vector<UInt8>& pixels, float x0, float y0, float size, const ColorRGBAf& tint,
                             const char* what)
    {
        // The tint becomes bytes before it is multiplied, as vertex colours do, so both roundings
        // are part of the expected value. A texel channel of 250 with a vertex byte of 128 gives
        // 125.49, rounded to 125.
        const ColorRGBA32 vertex = ConvertSpriteColor(tint, false);
        for (int i = 0; i < 4; ++i)
        {
            const ColorRGBA32& t = kSpriteGLTexels[i];
            const auto mul = [](UInt8 a, UInt8 b) { return UInt8(std::lround(a * b / 255.0)); };
            const ColorRGBA32 want(mul(t.r, vertex.r), mul(t.g, vertex.g), mul(t.b, vertex.b), mul(t.a, vertex.a));
            SCOPED_TRACE(testing::Message() << "texel " << i);
            // Samples the centre of the texel's quarter, far from the texel borders. With x0 =
            // -0.5 and size 1, texel 0 is read at -0.25 and texel 1 at 0.25.
            ExpectAt(pixels, x0 + size * (0.25f + 0.5f * float(i & 1)), y0 + size * (0.25f + 0.5f * float(i >> 1)),
                     want, what);
        }
    }

    Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(SpriteRendererGLTest, OneSpriteDrawsTexelsTimesTheTint)
{
    const ColorRGBAf tint(0.8f, 0.5f, 1.0f, 1.0f);
    SpriteRenderer& renderer = MakeRenderer(MakeSprite(), -0.5f, -0.5f, 1.0f, tint);
    const ChannelAssigns& channels = Begin();
    // A single draw takes its world matrix from the device, so it is set here; in the batch test
    // the entries carry the matrices instead.
    Device().SetWorldMatrixAndType(renderer.GetWorldMatrix().GetPtr(), renderer.GetTransformType());
    renderer.Render(0, channels);
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectSprite(pixels, -0.5f, -0.5f, 1.0f, tint, "the sprite");
    // The sprite ends at 0.5 on all sides, so these points lie halfway between it and the
    // display's edge.
    ExpectAt(pixels, -0.75f, 0.0f, kSpriteGLBackground, "left of it");
    ExpectAt(pixels, 0.75f, 0.0f, kSpriteGLBackground, "right of it");
    ExpectAt(pixels, 0.0f, 0.75f, kSpriteGLBackground, "above it");
    ExpectAt(pixels, 0.0f, -0.75f, kSpriteGLBackground, "below it");
}

TEST_F(SpriteRendererGLTest, ThreeSpritesBatchIntoOneDrawWithTheirOwnTints)
{
    const float size = 0.5f, y0 = -0.25f;
    // The sprites span -0.9..-0.4, -0.25..0.25 and 0.4..0.9, leaving gaps for the background
    // checks at the end.
    const float x0[3] = {-0.9f, -0.25f, 0.4f};
    // The tints differ, so a batch that used the first sprite's colour throughout would fail on
    // the others.
    const ColorRGBAf tints[3] = {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), ColorRGBAf(0.5f, 0.25f, 0.75f, 1.0f),
                                 ColorRGBAf(0.2f, 0.9f, 0.6f, 1.0f)};
    BatchInstanceData entries[3];
    for (int i = 0; i < 3; ++i)
    {
        SpriteRenderer& renderer = MakeRenderer(MakeSprite(), x0[i], y0, size, tints[i]);
        entries[i].world = renderer.GetWorldMatrix();
        // Entries hold the base type, which is why the call below casts back to SpriteRenderer.
        entries[i].renderer = static_cast<BaseRenderer*>(&renderer);
        entries[i].subsetIndex = 0;
        entries[i].transformType = renderer.GetTransformType();
    }
    const ChannelAssigns& channels = Begin();
    GfxDeviceStats& stats = Device().GetFrameStats();
    // Reset after Begin, so that the count covers just the batch; it is copied before the display
    // is read back.
    stats.ResetCounters();
    // Called on the first renderer, but it draws all three entries.
    static_cast<SpriteRenderer*>(entries[0].renderer)->RenderMultiple(entries, 3, channels);
    // Level 3's dynamic buffer counts its draws; level 2's counts none.
    const UInt32 draws = stats.counters[GfxDeviceStats::kDrawCalls];
    if (Level() == 3)
        EXPECT_EQ(draws, 1u);
    else
        EXPECT_LE(draws, 1u);
    const std::vector<UInt8> pixels = ReadDisplay();
    const char* names[3] = {"first sprite", "second sprite", "third sprite"};
    for (int i = 0; i < 3; ++i)
        ExpectSprite(pixels, x0[i], y0, size, tints[i], names[i]);
    // The middle of the gap from -0.4 to -0.25. Triangles joined across sprites by wrong index
    // offsets could show up here.
    ExpectAt(pixels, -0.325f, 0.0f, kSpriteGLBackground, "between the first two");
    ExpectAt(pixels, 0.325f, 0.0f, kSpriteGLBackground, "between the last two");
    ExpectAt(pixels, 0.0f, 0.6f, kSpriteGLBackground, "above the batch");
    ExpectAt(pixels, 0.0f, -0.6f, kSpriteGLBackground, "below the batch");
}
