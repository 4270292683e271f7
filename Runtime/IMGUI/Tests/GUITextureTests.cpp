// GUITexture on the recording device: its rectangle, the 16-vertex quad, the property sheet and its transfers.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/IMGUI/Tests/GUIElementTestSupport.h"

namespace guielementtest
{
// Adds to the element fixture a centred element and a reader for its texture scale. Rendering goes
// through the camera's layer, and the tests look at the entries this leaves in drawn.
class GUITextureTest : public GUIElementTest
{
protected:
    // An element centred on the camera: scale 0 and the inset give its pixel size.
    GUITexture& MakeCentred(Texture* texture, const Rectf& inset)
    {
        // With a 480 x 320 camera the centre is (240, 160), so an inset of (-32, -32, 64, 64)
        // covers x 208 to 272 and y 128 to 192. The inset's corner is measured from the centre:
        // (0, 0, 10, 10) starts there and is not centred on it.
        GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
                                             ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0, texture);
        element.SetPixelInset(inset);
        return element;
    }
    static std::vector<float> MainTexST(GUITexture& element)
    {
        // An element that has not been given a texture has no sheet. That, a missing property and
        // an unresolved value all end as an empty vector, which fails the comparison with four
        // floats.
        ShaderKit::PropertySheet* sheet = element.GetPropertySheet();
        ShaderKit::TextureProperty* property =
            sheet != nullptr ? sheet->GetTextureProperty(FastPropertyName("_MainTex").index) : nullptr;
        const float* st = property != nullptr ? property->scaleOffset.Resolve() : nullptr;
        return st != nullptr ? std::vector<float>(st, st + 4) : std::vector<float>();
    }
};

TEST_F(GUITextureTest, ItsRectangleFollowsPositionScaleAndInset)
{
    // Each axis works as position * camera size - scaled size / 2 + inset offset, and the size is
    // scale * camera size + inset size. The last case in x: 0.25 * 400 - 200 / 2 + 10 = 10, width
    // 200 + 5 = 205. In y: 0.75 * 200 - 100 / 2 - 10 = 90, height 100 + 20 = 120. The third case
    // shows that the camera rectangle's own offset of (100, 50) is left out.
    const struct
    {
        Vector3f position, scale;
        Rectf inset, cameraRect, expected;
    } cases[] = {
        // A 64 x 64 square centred on the camera.
        {{0.5f, 0.5f, 0}, {0, 0, 1}, {-32, -32, 64, 64}, {0, 0, 480, 320}, {208, 128, 64, 64}},
        // Scale 1 at the centre covers the whole camera; only the size of its rectangle counts.
        {{0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0, 0, 0}, {0, 0, 480, 320}, {0, 0, 480, 320}},
        {{0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0, 0, 0}, {100, 50, 200, 100}, {0, 0, 200, 100}},
        {{0.25f, 0.75f, 0}, {0.5f, 0.5f, 1}, {10, -10, 5, 20}, {0, 0, 400, 200}, {10, 90, 205, 120}},
    };
    for (const auto& c : cases)
    {
        GUITexture& element = MakeGUITexture(c.position, c.scale, ColorRGBAf(), 0);
        element.SetPixelInset(c.inset);
        const Rectf r = element.GetScreenRect(c.cameraRect);
        EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}),
                  std::vector<float>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.position.x << ", " << c.position.y << " in " << c.cameraRect.width;
    }
}

// All borders 0: the inner grid lines lie on the edges, and the quad is still the 16-vertex grid.
TEST_F(GUITextureTest, WithZeroBordersTheQuadStillHasSixteenVertices)
{
    Camera& camera = MakeLayerCamera();
    MakeCentred(MakeTexture(16, 16), Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    LayerOf(camera).Render();

    // Stops the test before drawn[0] is read if nothing was drawn.
    ASSERT_EQ(drawn.size(), 1u);
    // All 9 cells are sent, 6 indices each, including the 8 that have no area. DrawGUITexture
    // differs here: without borders it sends a plain quad of 4 vertices.
    EXPECT_EQ(Device().GetRecordingDynamicVBO().releasedIndices, 54u);
    EXPECT_EQ(Device().GetRecordingDynamicVBO().channelMask, 13u);
    const std::vector<Vertex>& v = drawn[0].vertices;
    ASSERT_EQ(v.size(), 16u);
    // Both left columns fall on 208 with u 0 and both right ones on 272 with u 1, so the middle
    // cell alone shows the whole texture.
    const float xs[4] = {208, 208, 272, 272}, us[4] = {0, 0, 1, 1};
    const float ys[4] = {128, 128, 192, 192}, vs[4] = {0, 0, 1, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const Vertex& at = v[row * 4 + column];
            EXPECT_EQ(std::vector<float>({at.x, at.y, at.z, at.u, at.v}),
                      std::vector<float>({xs[column], ys[row], 0.0f, us[column], vs[row]}))
                << "row " << row << " column " << column;
        }
}

// The first row is the bottom edge: the bottom border strip shows the bottom texel rows.
TEST_F(GUITextureTest, BordersKeepTheirPixelsAndTexels)
{
    Camera& camera = MakeLayerCamera();
    GUITexture& element = MakeCentred(MakeTexture(64, 32), Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    // Left, right, top, bottom. The four values differ, so a swapped pair would show in the
    // positions.
    element.SetBorders(4, 8, 2, 6);
    LayerOf(camera).Render();

    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<Vertex>& v = drawn[0].vertices;
    // On screen a border is taken in pixels from its edge: 272 - 8 = 264 on the right, 128 + 6 =
    // 134 at the bottom, 192 - 2 = 190 at the top. In the texture the same number counts texels,
    // divided by the width of 64 or the height of 32.
    const float xs[4] = {208, 212, 264, 272}, us[4] = {0, 4.0f / 64, 1 - 8.0f / 64, 1};
    const float ys[4] = {128, 134, 190, 192}, vs[4] = {0, 6.0f / 32, 1 - 2.0f / 32, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const Vertex& at = v[row * 4 + column];
            EXPECT_EQ(std::vector<float>({at.x, at.y, at.u, at.v}),
                      std::vector<float>({xs[column], ys[row], us[column], vs[row]}))
                << "row " << row << " column " << column;
        }
}

// Each channel clamped to 0..1 (not a number as 0), times 255, plus 0.5, truncated.
TEST_F(GUITextureTest, TheColourBecomesBytesOnEveryVertex)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 * 255 + 0.5 is 128 and 0.1 * 255 + 0.5 is 26. Of the out-of-range channels, 1.5 ends at
    // 255 and -1 at 0; the NaN in alpha has to come out as 0 as well.
    const struct
    {
        ColorRGBAf color;
        int expected[4];
    } cases[] = {{ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), {128, 128, 128, 128}},
                 {ColorRGBAf(1.5f, -1.0f, 0.1f, nan), {255, 0, 26, 0}}};
    Camera& camera = MakeLayerCamera();
    GUITexture& element = MakeCentred(MakeTexture(16, 16), Rectf(0, 0, 10, 10));
    for (const auto& c : cases)
    {
        element.SetColor(c.color);
        // The same element is rendered once per case and drawn keeps earlier entries, so without
        // this the second pass would find two.
        drawn.clear();
        LayerOf(camera).Render();
        ASSERT_EQ(drawn.size(), 1u);
        for (const Vertex& at : drawn[0].vertices)
            EXPECT_EQ(std::vector<int>({at.r, at.g, at.b, at.a}),
                      std::vector<int>(c.expected, c.expected + 4));
    }
}

// Drawn in the camera's pixel space (y up), and the device's matrices are back afterwards.
TEST_F(GUITextureTest, ItDrawsUnderThePixelMatrixAndRestoresTheMatrices)
{
    Camera& camera = MakeLayerCamera();
    MakeCentred(MakeTexture(16, 16), Rectf(0, 0, 10, 10));
    // Neither matrix is the identity or the pixel projection, so one left behind by the render
    // cannot pass for the restored one.
    Matrix4x4f view, projection;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    projection.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    Device().SetViewMatrix(view.GetPtr());
    Device().SetProjectionMatrix(projection.GetPtr());
    LayerOf(camera).Render();

    ASSERT_EQ(drawn.size(), 1u);
    // The expected projection maps x 0 to 480 left to right and y 0 to 320 bottom to top, which is
    // the camera's size in pixels.
    Matrix4x4f pixels;
    pixels.SetOrtho(0.0f, 480.0f, 0.0f, 320.0f, -1.0f, 100.0f);
    EXPECT_EQ(std::vector<float>(drawn[0].projection.GetPtr(), drawn[0].projection.GetPtr() + 16),
              std::vector<float>(pixels.GetPtr(), pixels.GetPtr() + 16));
    // A default-built matrix is the identity. During the draw the view has to equal it, so that
    // vertex positions are already pixels.
    const Matrix4x4f identity;
    EXPECT_EQ(std::vector<float>(drawn[0].view.GetPtr(), drawn[0].view.GetPtr() + 16),
              std::vector<float>(identity.GetPtr(), identity.GetPtr() + 16));
    EXPECT_EQ(std::vector<float>(Device().GetViewMatrix(), Device().GetViewMatrix() + 16),
              std::vector<float>(view.GetPtr(), view.GetPtr() + 16));
    EXPECT_EQ(std::vector<float>(Device().GetProjectionMatrix(), Device().GetProjectionMatrix() + 16),
              std::vector<float>(projection.GetPtr(), projection.GetPtr() + 16));
}

// Stored padded to a power of two: only the image's part; a power-of-two texture gets (1, 1) whatever its
// UV scale.
TEST_F(GUITextureTest, APaddedTextureIsScaledToTheImagesPart)
{
    // Set before the texture is made, so that 100 x 60 is stored as 128 x 64. The assertions below
    // confirm that padding before the scale is checked.
    gGraphicsCaps.npotTextureLevel = 0;
    Texture2D* padded = MakeTexture(100, 60);
    ASSERT_EQ(padded->GetGLWidth(), 128);
    ASSERT_EQ(padded->GetGLHeight(), 64);
    Texture2D* square = MakeTexture(256, 256);
    // A UV scale other than 1 on a power-of-two texture, to show that it does not reach the sheet:
    // the result stays (1, 1).
    square->SetUVScale(0.5f, 0.25f);

    GUITexture& onPadded = MakeCentred(padded, Rectf(0, 0, 10, 10));
    // The image fills 100/128 = 0.78125 of the stored width and 60/64 = 0.9375 of the height; the
    // texture's UV scale is multiplied in.
    EXPECT_EQ(MainTexST(onPadded), (std::vector<float>{100.0f / 128.0f * padded->GetUVScaleX(),
                                                        60.0f / 64.0f * padded->GetUVScaleY(), 0.0f, 0.0f}));
    GUITexture& onSquare = MakeCentred(square, Rectf(0, 0, 10, 10));
    EXPECT_EQ(MainTexST(onSquare), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
}

// A new quality limit rebuilds the sheet of an element whose texture has mip maps on its next render, and
// leaves that of one without.
TEST_F(GUITextureTest, TheQualityLimitRebuildsOnlyMipMappedSheets)
{
    // The limit is static and shared by all textures, so the value found here has to be put back
    // before the test ends.
    const int savedLimit = Texture::GetMasterTextureLimit();
    Camera& camera = MakeLayerCamera();
    GUITexture& mipMapped = MakeCentred(MakeTexture(64, 64, true), Rectf(0, 0, 10, 10));
    GUITexture& plain = MakeCentred(MakeTexture(64, 64, false), Rectf(20, 0, 10, 10));
    // The first render happens under the old limit, so the sheets read next are current and a
    // later change can be put down to the new limit.
    LayerOf(camera).Render();
    // Held, the old sheets keep their addresses: a new one cannot reuse them.
    ShaderKit::PropertySheet* oldMipMapped = mipMapped.GetPropertySheet();
    ShaderKit::PropertySheet* oldPlain = plain.GetPropertySheet();
    ASSERT_NE(oldMipMapped, nullptr);
    oldMipMapped->AddRef();
    oldPlain->AddRef();

    // Changing the limit does not by itself prove a rebuild; the sheets are compared after the
    // next render.
    Texture::SetMasterTextureLimit(savedLimit + 1, false);
    LayerOf(camera).Render();
    EXPECT_NE(mipMapped.GetPropertySheet(), oldMipMapped);
    EXPECT_EQ(plain.GetPropertySheet(), oldPlain);
    Texture::SetMasterTextureLimit(savedLimit, false);
    // Gives back the references taken above, now that the addresses have been compared.
    oldMipMapped->Release();
    oldPlain->Release();
}

// The padding scale of a mip-mapped texture is taken at the limit: 100 >> 1 of 128 >> 1.
TEST_F(GUITextureTest, ThePaddingScaleOfAMipMappedTextureIsTakenAtTheLimit)
{
    const int savedLimit = Texture::GetMasterTextureLimit();
    gGraphicsCaps.npotTextureLevel = 0;
    // Set before the element gets its texture, so the sheet is filled under this limit.
    Texture::SetMasterTextureLimit(2, false);
    Texture2D* texture = MakeTexture(100, 60, true);
    GUITexture& element = MakeCentred(texture, Rectf(0, 0, 10, 10));
    // The fractions are the sizes shifted right by the limit of 2: 100 and 128 become 25 and 32,
    // 60 and 64 become 15 and 16.
    EXPECT_EQ(MainTexST(element), (std::vector<float>{25.0f / 32.0f * texture->GetUVScaleX(),
                                                       15.0f / 16.0f * texture->GetUVScaleY(), 0.0f, 0.0f}));
    Texture::SetMasterTextureLimit(savedLimit, false);
}

TEST_F(GUITextureTest, SettingNoTextureKeepsTheSheetAndDrawsNothing)
{
    Camera& camera = MakeLayerCamera();
    // The inset covers x 235 to 245 and y 155 to 165, so the hit test further down at (240, 160)
    // falls inside it.
    GUITexture& element = MakeCentred(MakeTexture(16, 16), Rectf(-5, -5, 10, 10));
    // The sheet already exists before any render, once the element has its texture.
    ShaderKit::PropertySheet* sheet = element.GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    // Started before the texture is removed, so it covers both the setter and the render: an
    // element without a texture is skipped without a message, whereas DrawGUITexture logs an error
    // for a null one.
    LogCapture log;
    element.SetTexture(nullptr);
    EXPECT_EQ(element.GetPropertySheet(), sheet);
    EXPECT_EQ(element.GetTexture(), nullptr);
    LayerOf(camera).Render();
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(log.Entries().empty());
    // Without a texture it still has its rectangle for hit tests.
    EXPECT_EQ(LayerOf(camera).HitTest(Vector2f(240.0f, 160.0f)), &element);

    // A texture set later makes the element draw again. The count is 1 because the render without
    // a texture added no entry.
    element.SetTexture(MakeTexture(8, 8));
    LayerOf(camera).Render();
    EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(GUITextureTest, ARefusedChunkDrawsNothing)
{
    Camera& camera = MakeLayerCamera();
    MakeCentred(MakeTexture(16, 16), Rectf(0, 0, 10, 10));
    // Set before the render, so the element's request for vertex space is refused; it then has to
    // give up without issuing a draw call.
    Device().GetRecordingDynamicVBO().failChunks = true;
    LayerOf(camera).Render();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 0u);
}

TEST_F(GUITextureTest, NewAndResetValues)
{
    GUITexture& element = MakeObject<GUITexture>();
    EXPECT_EQ(element.GetTexture(), nullptr);
    // There is no sheet until a texture is set.
    EXPECT_EQ(element.GetPropertySheet(), nullptr);
    const ColorRGBAf c = element.GetColor();
    EXPECT_EQ(std::vector<float>({c.r, c.g, c.b, c.a}), std::vector<float>({0.5f, 0.5f, 0.5f, 0.5f}));
    const Rectf& inset = element.GetPixelInset();
    EXPECT_EQ(std::vector<float>({inset.x, inset.y, inset.width, inset.height}), std::vector<float>(4, 0.0f));

    // Reset leaves the texture.
    Texture2D* texture = MakeTexture(4, 4);
    element.SetTexture(texture);
    // Every value set here differs from its default, so each check after Reset can fail if a field
    // is left alone.
    element.SetBorders(1, 2, 3, 4);
    element.SetColor(ColorRGBAf(1, 1, 1, 1));
    element.SetPixelInset(Rectf(1, 2, 3, 4));
    element.Reset();
    EXPECT_EQ(element.GetTexture(), texture);
    EXPECT_EQ(std::vector<int>({element.GetLeftBorder(), element.GetRightBorder(), element.GetTopBorder(),
                                element.GetBottomBorder()}),
              std::vector<int>(4, 0));
    // Back to the half grey of a new element, which has 0.5 in alpha too.
    EXPECT_EQ(element.GetColor().a, 0.5f);
    EXPECT_EQ(element.GetPixelInset().width, 0.0f);
}

// Behaviour part, texture, colour, inset, then the four borders; children carry their parents' flags.
TEST_F(GUITextureTest, ItsStoredFormIsTheFieldListInStreamOrder)
{
    GameObject& go = MakeGameObject("Element");
    GUITexture& element = AddComponent<GUITexture>(go);
    // Each row is path, type and flags. The order matters as much as the names, because the bytes
    // expected further down follow the same sequence.
    EXPECT_EQ(TreeNodes(element),
              (std::vector<std::string>{"Base:GUITexture",
                                        "m_GameObject:PPtr<GameObject>:10041",
                                        "m_GameObject.m_FileID:int:10041",
                                        "m_GameObject.m_PathID:int:10041",
                                        "m_Enabled:UInt8:101",
                                        "m_Texture:PPtr<Texture>:800",
                                        "m_Texture.m_FileID:int:801",
                                        "m_Texture.m_PathID:int:801",
                                        "m_Color:ColorRGBA:200800",
                                        "m_Color.r:float:200801",
                                        "m_Color.g:float:200801",
                                        "m_Color.b:float:200801",
                                        "m_Color.a:float:200801",
                                        "m_PixelInset:Rectf:0",
                                        "m_PixelInset.x:float:0",
                                        "m_PixelInset.y:float:0",
                                        "m_PixelInset.width:float:0",
                                        "m_PixelInset.height:float:0",
                                        "m_LeftBorder:int:0",
                                        "m_RightBorder:int:0",
                                        "m_TopBorder:int:0",
                                        "m_BottomBorder:int:0"}));
    TypeTree tree;
    GenerateTypeTree(element, tree, 0);
    // The inset's node carries version 2, which the rows above do not show.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_PixelInset")->m_Version, 2);

    Texture2D* texture = MakeTexture(4, 4);
    element.SetTexture(texture);
    element.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // Inset and borders take the values 1 to 8, all different, so two fields stored in the wrong
    // order would change the bytes.
    element.SetPixelInset(Rectf(1, 2, 3, 4));
    element.SetBorders(5, 6, 7, 8);
    element.SetEnabled(false);
    fonttest::StreamBytes expected;
    // The enabled flag is a single byte, 0 because the element was disabled above, and is padded
    // before the texture reference. The second object reference would otherwise start in the wrong
    // place.
    expected.Reference(go.GetInstanceID()).Byte(0).Align().Reference(texture->GetInstanceID());
    expected.Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Float(1).Float(2).Float(3).Float(4);
    expected.Int(5).Int(6).Int(7).Int(8);
    // Starts without a texture and with its own defaults, so the values checked at the end have to
    // come from the stream.
    GUITexture& copy = MakeObject<GUITexture>();
    ExpectRoundTrip(element, copy, expected.Get());
    EXPECT_EQ(copy.GetTexture(), texture);
    EXPECT_EQ(copy.GetBottomBorder(), 8);
}

TEST_F(GUITextureTest, RemappingVisitsTheTextureWithItsFieldFlags)
{
    GameObject& go = MakeGameObject("Element");
    GUITexture& element = AddComponent<GUITexture>(go);
    Texture2D* texture = MakeTexture(4, 4);
    element.SetTexture(texture);
    // Each visit pairs an instance ID with the flags passed for that reference.
    const std::vector<std::pair<SInt32, UInt32>> visits = RemapVisits(element);
    // Two references are visited, and the texture is the second, in line with its place after the
    // game object in the stored form.
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[1].first, texture->GetInstanceID());
    // Tests one bit and leaves room for others that may be set along with it.
    EXPECT_NE(visits[1].second & 0x800u, 0u);
}
} // namespace guielementtest
