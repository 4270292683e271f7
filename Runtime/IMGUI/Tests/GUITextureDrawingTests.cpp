/*
 * Checks DrawGUITexture without a GPU: each draw goes to a recording device, and the tests read
 * back the vertices, indices and calls it kept. The fixture answers the lookup of the built-in GUI
 * shader with a small shader of its own and resets the shared material around each test, so a null
 * material argument leads to a material made from that shader. Geometry is checked through the
 * recorded vertex bytes, and texture scaling through the material's property sheet. The caps and
 * resource hooks are process-wide, so SetUp saves them and TearDown puts them back.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/Tests/GUITextureTestSupport.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace guitexturedrawingtest
{
// Mirrors the byte layout of one recorded vertex, since Vertices() casts the raw buffer to it.
// Order and size of the fields have to match what the draw writes.
struct Vertex
{
    float x, y, z;
    UInt8 r, g, b, a;
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of UV. Padding here would shift every vertex after the
// first.
static_assert(sizeof(Vertex) == 24);

// One fixed-function pass over _MainTex: it runs on the recording device.
const char* const kTextureShader = "Shader \"Test/GUITexture\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
                                   "SubShader { Pass { SetTexture [_MainTex] { Combine texture * primary } } } }";

class GUITextureShaderResources final : public BuiltinResourceHooks
{
public:
    // Answers a single class and name pair. Any other request gets null, so a test that needs
    // another built-in resource has to add it here.
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        return classID == kShaderClassID && std::strcmp(name, "Internal-GUITexture.shader") == 0 ? shader : nullptr;
    }
    Shader* shader = nullptr;
};

class GUITextureDrawingTest : public fonttest::FontTest, public guitexturetest::TrackedObjects
{
protected:
    using TrackedObjects::Track;

    void SetUp() override
    {
        FontTest::SetUp();
        // Copied before a test can change the caps; the padding test lowers npotTextureLevel.
        m_Caps = gGraphicsCaps;
        m_Device->SetRenderer(8);
        m_Saved = &GetBuiltinResourceHooks();
        m_Resources.shader = MakeShader(kTextureShader);
        SetBuiltinResourceHooks(&m_Resources);
        // Comes after the hooks are swapped, so that the shared material is next made from the
        // test shader and not kept from earlier use.
        ResetGUITextureMaterial();
    }
    void TearDown() override
    {
        // The shared material goes first, while the shader it was made from still exists;
        // DestroyTracked destroys that shader further down. The hooks go back before m_Resources
        // ends with the fixture.
        ResetGUITextureMaterial();
        SetBuiltinResourceHooks(m_Saved);
        gGraphicsCaps = m_Caps;
        DestroyTracked();
        FontTest::TearDown();
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 0);
        return texture;
    }
    // Points into the recording's own storage, so fetch it again after each draw instead of
    // keeping it.
    const Vertex* Vertices() { return reinterpret_cast<const Vertex*>(m_Device->GetRecordingDynamicVBO().vertices.data()); }
    // The "_MainTex" scale and offset the sheet hands the passes.
    static std::vector<float> MainTexST(const Material& material)
    {
        ShaderKit::PropertySheet* sheet = const_cast<Material&>(material).GetWritableProperties();
        ShaderKit::TextureProperty* property = sheet->GetTextureProperty(FastPropertyName("_MainTex").index);
        // A missing property or value ends as an empty vector, which fails the comparison with
        // four floats instead of reading through null.
        const float* st = property != nullptr ? property->scaleOffset.Resolve() : nullptr;
        return st != nullptr ? std::vector<float>(st, st + 4) : std::vector<float>();
    }

    ScopedRecordingGfxDevice m_Device;
    GUITextureShaderResources m_Resources;
    BuiltinResourceHooks* m_Saved = nullptr;
    GraphicsCaps m_Caps;
};

TEST(GUITexturePixelRounding, EdgesRoundHalfUpToWholePixels)
{
    // The results equal floor(v + 0.5). The negative cases tell it from its neighbours: -1.5 gives
    // -1, where rounding away from zero gives -2, and -0.6 gives -1, where truncating -0.1 gives
    // 0.
    const struct
    {
        float v;
        int expected;
    } cases[] = {{10.5f, 11}, {20.4f, 20}, {110.5f, 111}, {70.4f, 70}, {-0.5f, 0}, {-1.5f, -1}, {-0.6f, -1},
                 {-2.4f, -2}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundGUITexturePixel(c.v), c.expected) << c.v;
}

// The quad's bottom edge shows the source's bottom: the texture is upright in the GUI's y-down space.
TEST_F(GUITextureDrawingTest, AQuadIsTwoTrianglesOnTheRoundedEdges)
{
    // The edges are rounded, not the size: left 10.5 becomes 11 and right 110.5 becomes 111, top
    // 20.4 becomes 20 and bottom 70.4 becomes 70. The source rectangle spans u 0.25 to 0.75 and v
    // 0.5 to 0.75.
    Texture2D* texture = MakeTexture(64, 64);
    DrawGUITexture(Rectf(10.5f, 20.4f, 100, 50), texture, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0,
                   ColorRGBA32(10, 20, 30, 40), nullptr);

    const RecordingDynamicVBO& vbo = m_Device->GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.channelMask, 13u);
    EXPECT_EQ(vbo.releasedVertices, 4u);
    EXPECT_EQ(vbo.releasedIndices, 6u);
    // Vertices 0 and 1 are the bottom edge, 2 and 3 the top; the two triangles share the diagonal
    // from 1 to 2.
    EXPECT_EQ(std::vector<UInt16>(vbo.indices.begin(), vbo.indices.begin() + 6),
              (std::vector<UInt16>{0, 2, 1, 1, 2, 3}));
    const float expected[4][4] = {{11, 70, 0.25f, 0.5f}, {111, 70, 0.75f, 0.5f}, {11, 20, 0.25f, 0.75f},
                                  {111, 20, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        const Vertex& v = Vertices()[i];
        EXPECT_EQ(std::vector<float>({v.x, v.y, v.z, v.u, v.v}),
                  std::vector<float>({expected[i][0], expected[i][1], 0.0f, expected[i][2], expected[i][3]}))
            << i;
        EXPECT_EQ(std::vector<int>({v.r, v.g, v.b, v.a}), std::vector<int>({10, 20, 30, 40})) << i;
    }
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 1u);
}

TEST_F(GUITextureDrawingTest, AnyBorderSwitchesToTheSixteenVertexGrid)
{
    // One border of a single pixel is enough, whichever side it is on. The 16 vertices form 9
    // cells of 6 indices each, hence 54.
    const struct
    {
        int left, right, top, bottom;
        UInt32 vertices, indices;
    } cases[] = {{0, 0, 0, 0, 4, 6}, {1, 0, 0, 0, 16, 54}, {0, 1, 0, 0, 16, 54}, {0, 0, 1, 0, 16, 54},
                 {0, 0, 0, 1, 16, 54}};
    Texture2D* texture = MakeTexture(16, 32);
    for (const auto& c : cases)
    {
        DrawGUITexture(Rectf(0, 0, 40, 20), texture, c.left, c.right, c.top, c.bottom, ColorRGBA32(), nullptr);
        EXPECT_EQ(m_Device->GetRecordingDynamicVBO().releasedVertices, c.vertices) << c.left << c.right << c.top;
        EXPECT_EQ(m_Device->GetRecordingDynamicVBO().releasedIndices, c.indices) << c.left << c.right << c.top;
    }
}

// Borders are pixels on screen and texels of the whole texture; ones wider than half the rectangle cross over
// and are written as computed.
TEST_F(GUITextureDrawingTest, TheGridKeepsItsBordersInPixelsAndTexels)
{
    // First case: u is 2/16 = 0.125 and 1 - 4/16 = 0.75; the bottom border of 16 puts the second
    // row at y 20 - 16 = 4, past the top border's line at 8. Second case: left 30 and right 30
    // give x 30 and 40 - 30 = 10, with u 30/16 = 1.875 and 1 - 1.875 = -0.875, unclamped.
    const struct
    {
        int left, right, top, bottom;
        float xs[4], us[4], ys[4], vs[4];
    } cases[] = {
        {2, 4, 8, 16, {0, 2, 36, 40}, {0, 0.125f, 0.75f, 1}, {20, 4, 8, 0}, {0, 0.5f, 0.75f, 1}},
        {30, 30, 0, 1, {0, 30, 10, 40}, {0, 1.875f, -0.875f, 1}, {20, 19, 0, 0}, {0, 0.03125f, 1, 1}},
    };
    Texture2D* texture = MakeTexture(16, 32);
    for (const auto& c : cases)
    {
        DrawGUITexture(Rectf(0, 0, 40, 20), texture, c.left, c.right, c.top, c.bottom, ColorRGBA32(), nullptr);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                const Vertex& v = Vertices()[row * 4 + column];
                EXPECT_EQ(std::vector<float>({v.x, v.u, v.y, v.v}),
                          std::vector<float>({c.xs[column], c.us[column], c.ys[row], c.vs[row]}))
                    << c.left << " row " << row << " column " << column;
            }
        // Cells run along a row first: the second cell starts at vertex 1, not at 4, and the ninth
        // ends at vertex 15.
        EXPECT_EQ(m_Device->GetRecordingDynamicVBO().indices[6], 1u);
        EXPECT_EQ(m_Device->GetRecordingDynamicVBO().indices[53], 15u);
    }
}

TEST_F(GUITextureDrawingTest, ANullTextureIsAnErrorAndDrawsNothing)
{
    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(), nullptr);
    EXPECT_EQ(fonttest::Errors(log), std::vector<std::string>{"DrawGUITexture: texture is null"});
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 0u);
    EXPECT_EQ(m_Device->GetRecordingDynamicVBO().releasedVertices, 0u);
    // The shared material is made all the same.
    EXPECT_NE(GetGUITextureMaterial(), nullptr);
}

// A texture stored padded to a power of two shows only the part the image fills.
TEST_F(GUITextureDrawingTest, APaddedTextureIsScaledToTheImagesPart)
{
    // Set before the textures are made: at this level the 100 x 60 image is stored as 128 x 64,
    // while 64 x 64 needs no padding.
    gGraphicsCaps.npotTextureLevel = 0;
    const struct
    {
        int width, height;
        float sx, sy;
    } cases[] = {{100, 60, 100.0f / 128.0f, 60.0f / 64.0f}, {64, 64, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        Texture2D* texture = MakeTexture(c.width, c.height);
        DrawGUITexture(Rectf(0, 0, 10, 10), texture, ColorRGBA32(), nullptr);
        // The draws pass no material, so the scale lands in the shared one, and each pass of the
        // loop overwrites the last. The texture's own UV scale is multiplied in.
        EXPECT_EQ(MainTexST(*GetGUITextureMaterial()),
                  (std::vector<float>{c.sx * texture->GetUVScaleX(), c.sy * texture->GetUVScaleY(), 0.0f, 0.0f}))
            << c.width << " x " << c.height;
    }
}

TEST_F(GUITextureDrawingTest, AGivenMaterialWithoutASheetGetsOneWithTheTexture)
{
    Material* material = Track(Material::CreateForShader(MakeShader(kTextureShader), 13));
    // Dropping the sheet forces the draw to build one; the assertion below makes sure the test
    // starts from that state.
    material->ReleasePropertySheet();
    ASSERT_EQ(material->GetPropertiesIfBuilt(), nullptr);
    Texture2D* texture = MakeTexture(32, 32);

    DrawGUITexture(Rectf(0, 0, 10, 10), texture, ColorRGBA32(), material);

    ASSERT_NE(material->GetPropertiesIfBuilt(), nullptr);
    const ShaderKit::TexEnv* env = material->GetPropertiesIfBuilt()->GetTexEnv(FastPropertyName("_MainTex").index);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->texture, texture);
    EXPECT_EQ(MainTexST(*material), (std::vector<float>{1, 1, 0, 0}));
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 1u);
}

TEST_F(GUITextureDrawingTest, ARefusedChunkDrawsNothing)
{
    // The borders of 1 send this draw down the 16-vertex path, where the refused chunk must end
    // the draw without a DrawChunk call.
    m_Device->GetRecordingDynamicVBO().failChunks = true;
    DrawGUITexture(Rectf(0, 0, 10, 10), MakeTexture(4, 4), 1, 1, 1, 1, ColorRGBA32(), nullptr);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 0u);
}
} // namespace guitexturedrawingtest
