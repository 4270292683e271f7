// The screen elements' rows through the managed GUIText, GUITexture and GUILayer over the native elements: the
// fields they write, the material copy, the texture and its resolution, the layer's hit test, and dead receivers.
#include "Runtime/IMGUI/Bindings/Tests/SceneElementsTestSupport.h"

#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/GUI/GUILayer.h"
#include "ScriptApi/GUI/GUILayerCalls.h"
#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITextCalls.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/GUI/GUITextureCalls.h"

namespace guielementbindingstests
{
namespace EC = VelmoEngine::EngineCall;
namespace VE = VelmoEngine;
using managed::Ref;
using monotest::RaisedBy;

// Serves "Font.mat" as the built-in font material; no built-in font.
class FontMaterialResource final : public BuiltinResourceHooks
{
public:
    // Both the class and the name have to match. Any other request gets null, so a lookup of a
    // built-in font finds nothing and a text without a font has no font material to fall back on.
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        return classID == kMaterialClassID && std::string(name) == "Font.mat" ? material : nullptr;
    }
    Material* material = nullptr;
};

class GUIElementBindingsTest : public sceneelementstest::SceneElementsTest
{
protected:
    // Each call makes a new game object and a new text, so table cases that call it share no
    // native state.
    GUIText& MakeText() { return AddComponent<GUIText>(MakeGameObject("Text")); }
};

TEST_F(GUIElementBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    // The three tables are copied into one vector because the loop below changes a flag in each
    // row, and the registered tables themselves must stay as they are.
    std::vector<EC::CallRow> rows(std::begin(EC::kGUITextCalls), std::end(EC::kGUITextCalls));
    rows.insert(rows.end(), std::begin(EC::kGUITextureCalls), std::end(EC::kGUITextureCalls));
    rows.insert(rows.end(), std::begin(EC::kGUILayerCalls), std::end(EC::kGUILayerCalls));
    // A row added to or removed from any of the three tables changes this count. Update it
    // together with the case list in DestroyedReceiversRaiseNullReference, which also holds eleven
    // calls.
    ASSERT_EQ(rows.size(), 11u);
    // The reference matters: a copy of the row would leave boundLater set in the vector that is
    // checked afterwards.
    for (EC::CallRow& row : rows)
    {
        EXPECT_TRUE(row.boundLater) << row.name; // the bridge alone leaves them missing
        row.boundLater = false;                  // registered here
    }
    // An empty result means that each of the eleven rows, now expected to be bound, found a
    // registration that fits it.
    EXPECT_EQ(EC::FindUnmatchedRegistrations(rows), std::vector<std::string>());
}

TEST_F(GUIElementBindingsTest, TextAlignmentAndAnchorAreKeptInSixteenBits)
{
    GUIText& text = MakeText();
    Ref<VE::GUIText> twin = TwinOf<VE::GUIText>(text);
    const struct
    {
        // Only the low sixteen bits survive, read as a signed number. 65537 is 0x10001 and keeps
        // 1, 65535 is 0xFFFF and becomes -1, -65536 is 0xFFFF0000 and keeps 0, and 0x12345678
        // keeps 0x5678. Nothing is clamped or rejected.
        int32_t value;
        int stored;
    } cases[] = {{2, 2}, {65537, 1}, {65535, -1}, {-65536, 0}, {0x12345678, 0x5678}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        twin->set_alignment(c.value);
        // The anchor gets a different value from the alignment, so a call that wrote the wrong one
        // of the two fields would show. For 65535 the anchor is given 65536, whose low sixteen
        // bits are 0.
        twin->set_anchor(c.value + 1);
        EXPECT_EQ(text.GetAlignment(), c.stored);
        EXPECT_EQ(text.GetAnchor(), static_cast<int16_t>(c.value + 1));
    }
}

TEST_F(GUIElementBindingsTest, TextIsStoredAsUtf8AndNullClearsIt)
{
    GUIText& text = MakeText();
    Ref<VE::GUIText> twin = TwinOf<VE::GUIText>(text);
    // The last character takes two bytes in UTF-8 but is one UTF-16 unit in the managed string, so
    // the comparison shows a real conversion and not just a copy of ASCII bytes.
    twin->set_text(managed::String::FromUtf8("Score 0 \xC3\xA9"));
    EXPECT_EQ(std::string(text.GetText().c_str()), "Score 0 \xC3\xA9");
    // The previous text is still stored at this point, so the empty result proves that null
    // overwrites it instead of being ignored.
    twin->set_text(nullptr);
    EXPECT_EQ(std::string(text.GetText().c_str()), "");
}

// No default font here: GUIText's effective material is none, so the built-in "Font.mat" stands in.
TEST_F(GUIElementBindingsTest, MaterialIsAnInstanceTheTextOwnsAndKeeps)
{
    LogCapture log;
    FontMaterialResource resources;
    // The two source materials carry different names, because the name of the copy is what tells
    // which of them it was made from.
    resources.material = &MakeObject<Material>();
    resources.material->SetName("Font Material");
    Material& gold = MakeObject<Material>();
    gold.SetName("Gold");
    // The current hooks are remembered before they are replaced, and the default font is reset
    // only after the swap, so that the lookup starts again with the test's hooks in place.
    BuiltinResourceHooks& saved = GetBuiltinResourceHooks();
    SetBuiltinResourceHooks(&resources);
    GUIText::ResetDefaultFont();

    // `own` is what the text is given and `source` is what the copy must be made from. They differ
    // only in the first case, where the text has no material and the built-in one is copied.
    const struct
    {
        const char* name;
        Material* own;
        Material* source;
    } cases[] = {{"without a material of its own", nullptr, resources.material}, {"with its own", &gold, &gold}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIText& text = MakeText();
        text.SetMaterial(c.own);
        Ref<VE::GUIText> twin = TwinOf<VE::GUIText>(text);
        // The first read makes the copy and the second must find it again. With a copy on each
        // read, a script that reads the property every frame would keep adding materials.
        Ref<VE::Material> first = twin->get_material();
        Ref<VE::Material> second = twin->get_material();
        ASSERT_TRUE(first);
        // The script gets a material other than the shared source, so changing it cannot alter
        // other users of the source. The name shows where it came from, for example "Gold
        // (Instance)".
        EXPECT_NE(first.Get(), TwinOf<VE::Material>(*c.source).Get());
        EXPECT_EQ(first->get_name()->ToUtf8(), std::string(c.source->GetName()) + " (Instance)");
        EXPECT_EQ(second.Get(), first.Get());
        // The getter made this material, so the test holds no native pointer to it. It is found
        // through the instance ID of its managed twin and destroyed here, before the next case
        // makes another.
        if (Object* copy = Object::IDToPointer(first->m_InstanceID))
            DestroyObjectChecked(copy);
    }
    // The hooks point at the local `resources`, so the saved ones go back while it is still alive.
    // The default font is reset after the swap, in the same order as at the start.
    SetBuiltinResourceHooks(&saved);
    GUIText::ResetDefaultFont();
}

TEST_F(GUIElementBindingsTest, TextureColourAndInsetReachTheElement)
{
    GUITexture& element = AddComponent<GUITexture>(MakeGameObject("Badge"));
    Ref<VE::GUITexture> twin = TwinOf<VE::GUITexture>(element);
    // A new element starts at half grey and half alpha, not at opaque white.
    const VE::Color reset = twin->get_color();
    EXPECT_EQ(reset.r, 0.5f);
    EXPECT_EQ(reset.a, 0.5f);
    twin->set_color(VE::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(element.GetColor().b, 0.75f);
    EXPECT_EQ(element.GetColor().a, 1.0f);

    // The inset is checked in both directions: written by the script and read natively, then
    // written natively and read by the script. The second rectangle has four different numbers, so
    // exchanged fields cannot pass unnoticed.
    twin->set_pixelInset(VE::Rect(-32.0f, -16.0f, 64.0f, 32.0f));
    EXPECT_EQ(element.GetPixelInset().x, -32.0f);
    EXPECT_EQ(element.GetPixelInset().height, 32.0f);
    element.SetPixelInset(Rectf(1.0f, 2.0f, 3.0f, 4.0f));
    const VE::Rect inset = twin->get_pixelInset();
    EXPECT_EQ(inset.x, 1.0f);
    EXPECT_EQ(inset.y, 2.0f);
    EXPECT_EQ(inset.width, 3.0f);
    EXPECT_EQ(inset.height, 4.0f);
}

TEST_F(GUIElementBindingsTest, TextureResolvesWithoutTheNullCheck)
{
    GUITexture& element = AddComponent<GUITexture>(MakeGameObject("Badge"));
    Ref<VE::GUITexture> twin = TwinOf<VE::GUITexture>(element);
    Texture2D& texture = MakeObject<Texture2D>();
    Ref<VE::Texture> textureTwin = TwinOf<VE::Texture>(texture);
    EXPECT_FALSE(twin->get_texture());
    twin->set_texture(textureTwin);
    EXPECT_EQ(element.GetTexture(), &texture);
    EXPECT_EQ(twin->get_texture().Get(), textureTwin.Get());
    // Null and an object that is no texture both leave the element without one; neither raises.
    const struct
    {
        const char* name;
        // The value is held as a plain managed object because the second case passes a material,
        // which the typed set_texture of the twin would not accept.
        Ref<managed::Object> value;
    } cases[] = {{"null", nullptr}, {"a material", TwinOf<VE::Material>(MakeObject<Material>())}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The texture is put back before each case; otherwise the second case would start without
        // one and prove nothing.
        twin->set_texture(textureTwin);
        // The engine call is made directly, past the typed wrapper. An empty exception name means
        // that nothing was raised.
        EXPECT_EQ(RaisedBy([&] { EC::GUITexture_set_texture(twin.Get(), c.value.Get()); }).first, "");
        EXPECT_EQ(element.GetTexture(), nullptr);
        EXPECT_FALSE(twin->get_texture());
    }
}

TEST_F(GUIElementBindingsTest, LayerHitTestFindsTheDeepestElementUnderThePoint)
{
    Camera& camera = MakeCamera("Main");
    GUILayer& layer = AddComponent<GUILayer>(*camera.GetGameObject());
    // Both elements have the same centre and differ in depth and size: the larger one lies at z 0
    // and the smaller at z 1, so where they overlap the higher z has to win.
    GameObject& low = MakeGameObject("Low", Vector3f(0.5f, 0.5f, 0.0f));
    GameObject& high = MakeGameObject("High", Vector3f(0.5f, 0.5f, 1.0f));
    MakeGUITexture(low, Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    GUITexture& top = MakeGUITexture(high, Rectf(-10.0f, -10.0f, 20.0f, 20.0f));
    Ref<VE::GUILayer> twin = TwinOf<VE::GUILayer>(layer);
    EXPECT_FALSE(twin->HitTest(VE::Vector3(200.0f, 150.0f, 0.0f))); // before any render
    // The hit test finds nothing until the layer has rendered, so this call must come before the
    // table.
    layer.Render();

    // With the shared centre at (200, 150), High reaches 10 pixels to each side and Low 50. The
    // point at x 160 is 40 away, outside High but inside Low, while (20, 20) misses both.
    const struct
    {
        VE::Vector3 point;
        const char* found; // null: none
    } cases[] = {
        {{200.0f, 150.0f, 0.0f}, "High"},
        {{160.0f, 150.0f, 0.0f}, "Low"},
        {{20.0f, 20.0f, 0.0f}, nullptr},
        {{-5.0f, 150.0f, 0.0f}, nullptr},  // outside the camera's viewport
        {{200.0f, 300.0f, 0.0f}, nullptr}, // its top edge is outside too
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        Ref<VE::GUIElement> element = twin->HitTest(c.point);
        if (c.found == nullptr)
        {
            EXPECT_FALSE(element);
            continue;
        }
        ASSERT_TRUE(element);
        EXPECT_EQ(element->get_gameObject()->get_name()->ToUtf8(), c.found);
    }
    // The result is the element's own twin, of its class.
    EXPECT_EQ(twin->HitTest(VE::Vector3(200.0f, 150.0f, 0.0f)).Get(),
              static_cast<VE::GUIElement*>(TwinOf<VE::GUITexture>(top).Get()));
}

TEST_F(GUIElementBindingsTest, DestroyedReceiversRaiseNullReference)
{
    Camera& camera = MakeCamera("Main");
    GUILayer& layer = AddComponent<GUILayer>(*camera.GetGameObject());
    GUIText& text = MakeText();
    GUITexture& texture = AddComponent<GUITexture>(MakeGameObject("Badge"));
    // The twins are taken while the native components still exist. The references then keep the
    // managed objects alive after the components are destroyed, which is the state under test.
    Ref<VE::GUILayer> layerTwin = TwinOf<VE::GUILayer>(layer);
    Ref<VE::GUIText> textTwin = TwinOf<VE::GUIText>(text);
    Ref<VE::GUITexture> textureTwin = TwinOf<VE::GUITexture>(texture);
    DestroyObjectChecked(&layer);
    DestroyObjectChecked(&text);
    DestroyObjectChecked(&texture);

    // Null text and a null texture are accepted on a live element, as the tests above show, so the
    // exception in those cases can only come from the dead receiver.
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"GUILayer.HitTest", [&] { layerTwin->HitTest(VE::Vector3(1.0f, 1.0f, 0.0f)); }},
        {"GUIText.set_text", [&] { textTwin->set_text(nullptr); }},
        {"GUIText.set_alignment", [&] { textTwin->set_alignment(1); }},
        {"GUIText.set_anchor", [&] { textTwin->set_anchor(1); }},
        {"GUIText.get_material", [&] { textTwin->get_material(); }},
        {"GUITexture.get_color", [&] { textureTwin->get_color(); }},
        {"GUITexture.set_color", [&] { textureTwin->set_color(VE::Color()); }},
        {"GUITexture.get_texture", [&] { textureTwin->get_texture(); }},
        {"GUITexture.set_texture", [&] { textureTwin->set_texture(nullptr); }},
        {"GUITexture.get_pixelInset", [&] { textureTwin->get_pixelInset(); }},
        {"GUITexture.set_pixelInset", [&] { textureTwin->set_pixelInset(VE::Rect()); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy(c.call).first, "NullReferenceException") << c.name;
}

} // namespace guielementbindingstests
