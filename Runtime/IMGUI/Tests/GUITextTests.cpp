// GUIText on the recording device: its font and material, placement, the text mesh cache and its transfers.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/IMGUI/Tests/GUIElementTestSupport.h"

namespace guielementtest
{
const char* const kOverrideWarning = "Font size and style overrides are only supported for dynamic fonts.";

// The messages of exactly this type in the order they were logged, so that one comparison checks
// both their text and their number.
std::vector<std::string> MessagesOfType(LogCapture& log, LogType type)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& e : log.Entries())
        if (e.type == type)
            out.push_back(e.message);
    return out;
}

class GUITextTest : public GUIElementTest
{
protected:
    void SetUp() override
    {
        GUIElementTest::SetUp();
        m_Resources.font = &MakeFont(true);
        m_Resources.fontMaterial = MakeFontMaterial();
    }
    void TearDown() override
    {
        // The time manager is shared by the process, so the frame count is wound back for the next
        // test.
        SetFrame(0);
        GUIElementTest::TearDown();
    }
    // The layout tests' monospace static font: every character up to 'Z' 7 pixels wide, lines of 12.
    Font& MakeFont(bool withMaterial)
    {
        Font& font = *Track(CreateObjectFromCode<Font>());
        imguitest::SetMonospaceGlyphs(font, 'Z');
        if (withMaterial)
            font.SetMaterial(MakeFontMaterial());
        return font;
    }
    // Every call makes a new shader and a new material, so tests can tell materials apart by
    // pointer.
    Material* MakeFontMaterial() { return Track(Material::CreateForShader(MakeShader(kFontShader), 13)); }
    // The position is in viewport units: on the 480 x 320 screen the default (0.5, 0.5) is the
    // pixel (240, 160).
    GUIText& MakeText(const char* text, const Vector3f& position = Vector3f(0.5f, 0.5f, 0.0f))
    {
        GameObject& go = MakeGameObject("Text", position);
        GUIText& element = AddComponent<GUIText>(go);
        element.SetText(text);
        return element;
    }
    static void SetFrame(int n)
    {
        TimeManager& time = GetTimeManager();
        // Update only counts upwards. To reach an earlier frame, such as 0 after 7, the count is
        // reset first and then stepped up to n.
        if (time.GetFrameCount() > n)
            time.ResetTime();
        while (time.GetFrameCount() < n)
            time.Update();
    }
};

TEST_F(GUITextTest, MissingFontAndMaterialComeFromTheDefaultFont)
{
    Font& own = MakeFont(true);
    Font& bare = MakeFont(false);
    Material* material = MakeFontMaterial();
    Font* arial = m_Resources.font;
    Material* arialMaterial = arial->GetMaterial();
    // Font and material fall back separately. A material set on the text wins over the font's;
    // next comes the material of the text's font, and last that of the default font. A font
    // without a material is still used for its glyphs.
    const struct
    {
        Font* font;
        Material* material;
        Font* expectedFont;
        Material* expectedMaterial;
    } cases[] = {{nullptr, nullptr, arial, arialMaterial},
                 {&own, nullptr, &own, own.GetMaterial()},
                 {&bare, nullptr, &bare, arialMaterial},
                 {nullptr, material, arial, material},
                 {&bare, material, &bare, material}};
    GUIText& text = MakeText("A");
    for (const auto& c : cases)
    {
        text.SetFont(c.font);
        text.SetMaterial(c.material);
        const GUIText::FontAndMaterial fm = text.GetFontAndMaterial();
        EXPECT_EQ(fm.font, c.expectedFont);
        EXPECT_EQ(fm.material, c.expectedMaterial);
    }
}

// The messages come with the first look-up only; the text is then neither drawn nor given a rectangle.
TEST_F(GUITextTest, AMissingDefaultFontOrMaterialIsAPlainMessageOnce)
{
    Font& bare = MakeFont(false);
    const struct
    {
        Font* builtin;
        const char* message;
    } cases[] = {{nullptr, "Couldn't load default font!"}, {&bare, "Couldn't load default font material!"}};
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("A");
    for (const auto& c : cases)
    {
        // The default font is remembered after the first look-up, so it has to be forgotten before
        // another built-in one can take effect.
        GUIText::ResetDefaultFont();
        m_Resources.font = c.builtin;
        LogCapture log;
        drawn.clear();
        LayerOf(camera).Render();
        // A second look-up after the one in Render. It must add no message, which the count of 1
        // below confirms.
        const Rectf r = text.GetScreenRect(Rectf(0, 0, 480, 320));
        EXPECT_TRUE(drawn.empty()) << c.message;
        EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}), std::vector<float>(4, 0.0f)) << c.message;
        // An ordinary log entry is expected here, not a warning or an error.
        EXPECT_EQ(MessagesOfType(log, kLogTypeLog), std::vector<std::string>{c.message});
        EXPECT_EQ(log.Count(), 1u) << c.message;
    }
}

// "A" (7 x 12) anchored in the middle centre at the camera's centre: its centre lies on (240, 160) plus the
// pixel offset, snapped to whole pixels.
TEST_F(GUITextTest, APixelCorrectTextIsCentredOnItsPositionPlusTheOffset)
{
    // The second case gives 243.4 and 157.4, which snap down to 243 and 157. The third gives 240.5
    // and 160.5, where halves go up to 241 and 161.
    const struct
    {
        Vector2f offset;
        float centreX, centreY;
    } cases[] = {{{0.0f, 0.0f}, 240.0f, 160.0f}, {{3.4f, -2.6f}, 243.0f, 157.0f}, {{0.5f, 0.5f}, 241.0f, 161.0f}};
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("A");
    text.SetAnchor(kTextAnchorMiddleCenter);
    for (const auto& c : cases)
    {
        text.SetPixelOffset(c.offset);
        const Rectf r = text.GetScreenRect(Rectf(0, 0, 480, 320));
        EXPECT_EQ(r.width, 7.0f);
        EXPECT_EQ(r.height, 12.0f);
        // The anchor's offset is rounded: the 7 pixels start at a whole pixel.
        EXPECT_NEAR(r.x + r.width / 2.0f, c.centreX, 0.5f) << c.offset.x;
        // Half of 7 pixels is 3.5, so an exactly centred text would start at 236.5. The anchor's
        // offset is rounded to -3, the text starts at 237 and its centre is 240.5, which is why
        // the check above allows half a pixel.
        EXPECT_EQ(r.x, std::floor(r.x)) << c.offset.x;
        EXPECT_EQ(r.y + r.height / 2.0f, c.centreY) << c.offset.x;

        drawn.clear();
        LayerOf(camera).Render();
        ASSERT_EQ(drawn.size(), 1u);
        const float* view = drawn[0].view.GetPtr();
        // Elements 12 and 13 are the translation: the text's left edge, 240 - 3 = 237 in the first
        // case, and its top edge, half the height of 12 above the centre. The -1 in element 5
        // turns the mesh's downward y into the screen's upward one.
        EXPECT_EQ(std::vector<float>({view[12], view[13], view[5]}),
                  std::vector<float>({c.centreX + std::floor(-3.5f + 0.5f), c.centreY + 6.0f, -1.0f}))
            << c.offset.x;
        Matrix4x4f pixels;
        // One unit is one pixel of the 480 x 320 camera, so the whole-pixel translation above puts
        // the glyphs on whole pixels.
        pixels.SetOrtho(0.0f, 480.0f, 0.0f, 320.0f, -1.0f, 100.0f);
        EXPECT_EQ(std::vector<float>(drawn[0].projection.GetPtr(), drawn[0].projection.GetPtr() + 16),
                  std::vector<float>(pixels.GetPtr(), pixels.GetPtr() + 16));
    }
}

// The alignment moves the drawing (not the rectangle) by half the width, rounded, or the whole width.
TEST_F(GUITextTest, TheAlignmentShiftsTheDrawing)
{
    // "ABC" is 21 pixels wide: alignment 1 moves it by 10.5, rounded to 11, and alignment 2 by the
    // full 21.
    const struct
    {
        int alignment;
        float shift;
    } cases[] = {{0, 0.0f}, {1, 11.0f}, {2, 21.0f}};
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("ABC", Vector3f(0.25f, 0.5f, 0.0f));
    for (const auto& c : cases)
    {
        text.SetAlignment(c.alignment);
        drawn.clear();
        LayerOf(camera).Render();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].view.GetPtr()[12], 120.0f + c.shift) << c.alignment;
        // 0.25 * 480 = 120 for every alignment, as the rectangle ignores the shift.
        EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 480, 320)).x, 120.0f) << c.alignment;
    }
}

// Without pixel correction the transform's scale and the font's pixel scale size it in viewport units.
TEST_F(GUITextTest, WithoutPixelCorrectionItFollowsTheScale)
{
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("AB", Vector3f(0.25f, 0.75f, 0.0f));
    text.SetPixelCorrect(false);
    TransformOf(*text.GetGameObject()).SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    // The text has no font of its own, so the default font's scale is the one that counts.
    m_Resources.font->SetPixelScale(0.1f);
    // The transform's scale times the font's pixel scale times 0.05: sx is 0.01 and sy is -0.015,
    // negative because the mesh runs downwards while the viewport runs upwards.
    const float sx = 2.0f * 0.1f * 0.05f, sy = 3.0f * 0.1f * -0.05f;

    // Upper left: the offset is (0, 0); the negative height is turned over.
    const Rectf r = text.GetScreenRect(Rectf(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(r.x, 480.0f * 0.25f);
    // "AB" is 14 wide and 12 high, so the rectangle is 14 * 0.01 * 480 = 67.2 by 12 * 0.015 * 320
    // = 57.6 pixels. It hangs from y = 240, which puts its lower edge at 182.4.
    EXPECT_FLOAT_EQ(r.width, 14.0f * sx * 480.0f);
    EXPECT_FLOAT_EQ(r.height, -12.0f * sy * 320.0f);
    EXPECT_FLOAT_EQ(r.y, 320.0f * 0.75f - r.height);

    LayerOf(camera).Render();
    ASSERT_EQ(drawn.size(), 1u);
    const float* view = drawn[0].view.GetPtr();
    // Here the view matrix holds the scale and the plain viewport position; nothing is snapped to
    // pixels.
    EXPECT_EQ(std::vector<float>({view[0], view[5], view[10], view[12], view[13]}),
              std::vector<float>({sx, sy, 1.0f, 0.25f, 0.75f}));
    Matrix4x4f unit;
    // The projection spans 0 to 1 on both axes, in contrast to the pixel projection of a
    // pixel-correct text.
    unit.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    EXPECT_EQ(std::vector<float>(drawn[0].projection.GetPtr(), drawn[0].projection.GetPtr() + 16),
              std::vector<float>(unit.GetPtr(), unit.GetPtr() + 16));
}

// Scripts may store any anchor and alignment: outside the table the text is still laid out and drawn.
TEST_F(GUITextTest, AnAnchorOrAlignmentOutOfRangeStillDraws)
{
    // Values above and below the valid range, for each setting alone and for both together.
    const struct
    {
        int anchor, alignment;
    } cases[] = {{42, 0}, {-1, 0}, {0, 7}, {9, -3}};
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("AB");
    for (const auto& c : cases)
    {
        text.SetAnchor(c.anchor);
        text.SetAlignment(c.alignment);
        drawn.clear();
        LayerOf(camera).Render();
        EXPECT_EQ(drawn.size(), 1u) << c.anchor << ", " << c.alignment;
        // One line stays 12 high, so the layout ran normally in spite of the odd setting.
        EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 480, 320)).height, 12.0f) << c.anchor << ", " << c.alignment;
    }
}

TEST_F(GUITextTest, AnEmptyTextDrawsNothingAndHasNoRectangle)
{
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("");
    LayerOf(camera).Render();
    EXPECT_TRUE(drawn.empty());
    const Rectf r = text.GetScreenRect(Rectf(0, 0, 480, 320));
    EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}), std::vector<float>(4, 0.0f));
    // Neither drawing nor measuring left an entry in the cache for the empty text.
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);
}

// A static font draws at its own size; the cache warns once for each entry it makes.
TEST_F(GUITextTest, AStaticFontWarnsAboutTheSizeOverrideOncePerEntry)
{
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("AB");
    text.SetFontSize(20);
    LogCapture log;
    LayerOf(camera).Render();
    // The second frame finds the entry made by the first, so there is no second warning.
    LayerOf(camera).Render();
    EXPECT_EQ(MessagesOfType(log, kLogTypeWarning), std::vector<std::string>{kOverrideWarning});
    // The font's own line height of 12, not the 20 asked for. Measuring adds no warning either, as
    // the final list of just two shows.
    EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 480, 320)).height, 12.0f);

    // Another text needs another entry, and with it comes the second warning.
    text.SetText("ABC");
    LayerOf(camera).Render();
    EXPECT_EQ(MessagesOfType(log, kLogTypeWarning), (std::vector<std::string>{kOverrideWarning, kOverrideWarning}));
}

// A new colour is a new entry; the old one goes once it has not been used for more than five frames.
TEST_F(GUITextTest, AColourChangeMakesANewEntryAndTheOldOneExpires)
{
    Camera& camera = MakeLayerCamera();
    GUIText& text = MakeText("AB");
    // Fixes the frame in which the white entry is last used; the ages below count from it.
    SetFrame(1);
    LayerOf(camera).Render();
    ASSERT_EQ(TextMeshLayout::GetCacheSize(), 1);
    // Kept to ask the cache about the entry later. Once the entry has expired the pointer may only
    // be compared, not followed.
    CachedTextMesh* white = TextMeshLayout::GetCacheEntry(0);

    text.SetColor(ColorRGBA32(255, 0, 0, 255));
    LayerOf(camera).Render();
    ASSERT_EQ(TextMeshLayout::GetCacheSize(), 2);
    CachedTextMesh* red = TextMeshLayout::GetCacheEntry(1);
    EXPECT_EQ(red->color, ColorRGBA32(255, 0, 0, 255));
    // The white entry was last used in frame 1, so in frame 6 its age is 5 and it stays. In frame
    // 7 the age is 6 and the clean-up drops it. The red one is drawn in every frame and never
    // ages.
    for (int frame = 2; frame <= 6; ++frame)
    {
        SetFrame(frame);
        LayerOf(camera).Render();
        TextMeshLayout::CleanupCache();
        EXPECT_TRUE(TextMeshLayout::IsCachedEntry(white)) << frame;
    }
    SetFrame(7);
    LayerOf(camera).Render();
    TextMeshLayout::CleanupCache();
    EXPECT_FALSE(TextMeshLayout::IsCachedEntry(white));
    EXPECT_TRUE(TextMeshLayout::IsCachedEntry(red));
}

// The scripts' material is a copy the text owns, kept in its material field; "Font.mat" stands in when
// there is none at all.
TEST_F(GUITextTest, TheScriptsMaterialIsAnOwnedCopy)
{
    GUIText& text = MakeText("A");
    // Read before GetMaterial is called, because that call puts the copy in the text's material
    // field and the original is no longer what the look-up returns.
    Material* source = text.GetFontAndMaterial().material;
    Material* copy = text.GetMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetOwnerInstanceID(), text.GetInstanceID());
    EXPECT_EQ(text.GetFontAndMaterial().material, copy);
    // A second request returns the same copy, not a copy of the copy.
    EXPECT_EQ(text.GetMaterial(), copy);
    // The text made this material, not the fixture, so it has to be registered for destruction by
    // hand.
    Track(copy);

    // With the remembered font forgotten and none served in its place, the new text finds no
    // material through any font and falls back to the built-in one.
    GUIText::ResetDefaultFont();
    m_Resources.font = nullptr;
    GUIText& bare = MakeText("B");
    Material* fallback = Track(bare.GetMaterial());
    ASSERT_NE(fallback, nullptr);
    // The result is again a copy, so its origin shows in the shader it shares and not in the
    // pointer.
    EXPECT_EQ(fallback->GetShader(), m_Resources.fontMaterial->GetShader());
    EXPECT_EQ(fallback->GetOwnerInstanceID(), bare.GetInstanceID());
}

TEST_F(GUITextTest, ResetValues)
{
    GUIText& text = MakeObject<GUIText>();
    // The fields are moved off their defaults first, so that the values checked below can only
    // come from Reset: line spacing from 3 back to 1, tab size from 9 back to 4.
    text.SetPixelCorrect(false);
    text.SetAnchor(5);
    text.SetAlignment(2);
    text.SetLineSpacing(3.0f);
    text.SetTabSize(9.0f);
    text.SetPixelOffset(Vector2f(1.0f, 2.0f));
    text.Reset();
    EXPECT_TRUE(text.GetPixelCorrect());
    EXPECT_EQ(std::vector<float>({float(text.GetAnchor()), float(text.GetAlignment()), text.GetLineSpacing(),
                                  text.GetTabSize(), text.GetPixelOffset().x, text.GetPixelOffset().y}),
              std::vector<float>({0, 0, 1, 4, 0, 0}));
    EXPECT_EQ(text.GetColor(), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(text.GetRichText());
}

// Behaviour part, then the fields in order; the text aligns, the two SInt16s are back to back.
TEST_F(GUITextTest, ItsStoredFormIsTheFieldListInStreamOrder)
{
    GameObject& go = MakeGameObject("Text");
    GUIText& text = AddComponent<GUIText>(go);
    std::vector<std::string> fields;
    TypeTree tree;
    GenerateTypeTree(text, tree, 0);
    for (const TypeTree& child : tree.m_Children)
    {
        char flags[16];
        // The alignment bits are masked out, which leaves each field's remaining flags as
        // hexadecimal text. Padding is covered by the byte comparison further down.
        std::snprintf(flags, sizeof(flags), "%X",
                      child.m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns));
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" + flags);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>:10041", "m_Enabled:UInt8:101",
                                                 "m_Text:string:800", "m_Anchor:SInt16:800", "m_Alignment:SInt16:800",
                                                 "m_PixelOffset:Vector2f:200000", "m_LineSpacing:float:0",
                                                 "m_TabSize:float:0", "m_Font:PPtr<Font>:0",
                                                 "m_Material:PPtr<Material>:0", "m_FontSize:int:0",
                                                 "m_FontStyle:int:0", "m_Color:ColorRGBA:0", "m_PixelCorrect:bool:0",
                                                 "m_RichText:bool:0"}));
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Text.Array.data")->m_Type, "char");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Color.rgba")->m_Type, "unsigned int");

    Font& font = MakeFont(false);
    Material* material = MakeFontMaterial();
    // Mostly values that differ from the defaults and from one another, so that two swapped fields
    // would change the bytes.
    text.SetText("Hi!");
    text.SetAnchor(7);
    text.SetAlignment(2);
    text.SetPixelOffset(Vector2f(1.5f, -2.0f));
    text.SetLineSpacing(1.25f);
    text.SetTabSize(8.0f);
    text.SetFont(&font);
    text.SetMaterial(material);
    text.SetFontSize(14);
    text.SetFontStyle(3);
    text.SetColor(ColorRGBA32(1, 2, 3, 4));
    text.SetPixelCorrect(false);
    fonttest::StreamBytes expected;
    // The enabled byte is padded to four. Anchor and alignment take two bytes each and together
    // fill a word, so no padding stands between them or after them.
    expected.Reference(go.GetInstanceID()).Byte(1).Align().String("Hi!").UShort(7).UShort(2);
    expected.Float(1.5f).Float(-2.0f).Float(1.25f).Float(8.0f);
    expected.Reference(font.GetInstanceID()).Reference(material->GetInstanceID()).Int(14).Int(3);
    // The colour's four bytes, pixel correction off and rich text still on from the default make 6
    // bytes, padded to 8.
    expected.Byte(1).Byte(2).Byte(3).Byte(4).Byte(0).Byte(1).Align();
    GUIText& copy = MakeObject<GUIText>();
    ExpectRoundTrip(text, copy, expected.Get());
    EXPECT_EQ(copy.GetText(), "Hi!");
    EXPECT_EQ(copy.GetAnchor(), 7);
    EXPECT_EQ(copy.GetAlignment(), 2);
    EXPECT_EQ(copy.GetFontReference().GetInstanceID(), font.GetInstanceID());
    EXPECT_FALSE(copy.GetPixelCorrect());

    // The game object, the font and the material are remapped like every reference.
    const std::vector<std::pair<SInt32, UInt32>> visits = RemapVisits(text);
    std::vector<SInt32> ids;
    for (const auto& visit : visits)
        ids.push_back(visit.first);
    EXPECT_EQ(ids, (std::vector<SInt32>{go.GetInstanceID(), font.GetInstanceID(), material->GetInstanceID()}));
}
} // namespace guielementtest
