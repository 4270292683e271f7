// The atlas sprite as a control: its property rules (what changes, what redraws, what is signalled), its atlas
// fallback, its minimum size, its text form and the colour and place of its quad.
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "Platform/Managed/Delegate.h"

#include <gtest/gtest.h>

#include <functional>

// Named: unity builds put test files into one translation unit.
namespace spritecontroltest {

using GuiKit::dfControl;
using GuiKit::dfRenderData;
using GuiKit::dfSprite;
using managed::Ref;
using managed::String;
using spritetest::Vertices;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class SpriteControl : public spritetest::SpriteTest
{
protected:
    Ref<dfSprite> MakeSprite(const char* item = "plain")
    {
        Ref<dfSprite> sprite = AddControl<dfSprite>();
        sprite->set_Atlas(m_Atlas);
        sprite->set_SpriteName(String::FromUtf8(item));
        Step();
        return sprite;
    }
    // The names SpriteNameChanged reported, in order.
    void Listen(const Ref<dfSprite>& sprite)
    {
        sprite->add_SpriteNameChanged(dfSprite::SpriteNameHandler::FromCallable(
            [this](Ref<dfControl>, Ref<String> name) { m_Changes.push_back(name ? name->ToUtf8() : "(null)"); }));
    }
    std::vector<std::string> m_Changes;
};

// Fill amounts are kept in 0..1; only a value approximately equal to the stored one is no change (1.5 over a stored
// 1 stores 1 again and redraws).
TEST_F(SpriteControl, FillAmountTable)
{
    struct Case
    {
        float set;
        float stored;
        bool redraws;
    };
    const Case cases[] = {
        {1.5f, 1, true}, {-0.2f, 0, true}, {0.5f, 0.5f, true}, {0.50000001f, 0.5f, false}, {0, 0, true}};
    Ref<dfSprite> sprite = MakeSprite();
    for (const Case& c : cases)
    {
        const int32_t before = sprite->get_Version();
        sprite->set_FillAmount(c.set);
        EXPECT_EQ(sprite->get_FillAmount(), c.stored) << c.set;
        EXPECT_EQ(sprite->get_Version() != before, c.redraws) << c.set;
    }
}

// Flip, fill direction and invert redraw on a change only.
TEST_F(SpriteControl, FlagSettersRedrawOnChange)
{
    Ref<dfSprite> sprite = MakeSprite();
    struct Case
    {
        const char* name;
        void (*set)(dfSprite&);
        bool redraws;
    };
    const Case cases[] = {
        {"flip", [](dfSprite& s) { s.set_Flip(GuiKit::dfSpriteFlip::FlipVertical); }, true},
        {"same flip", [](dfSprite& s) { s.set_Flip(GuiKit::dfSpriteFlip::FlipVertical); }, false},
        {"direction", [](dfSprite& s) { s.set_FillDirection(GuiKit::dfFillDirection::Vertical); }, true},
        {"same direction", [](dfSprite& s) { s.set_FillDirection(GuiKit::dfFillDirection::Vertical); }, false},
        {"invert", [](dfSprite& s) { s.set_InvertFill(true); }, true},
        {"same invert", [](dfSprite& s) { s.set_InvertFill(true); }, false},
    };
    for (const Case& c : cases)
    {
        const int32_t before = sprite->get_Version();
        c.set(*sprite);
        EXPECT_EQ(sprite->get_Version() != before, c.redraws) << c.name;
    }
}

// A sprite of no size takes its item's size; a sized one keeps its size. The same name again is no change.
TEST_F(SpriteControl, SpriteNameTable)
{
    struct Case
    {
        const char* name;
        Vector2 sizeBefore;
        const char* item;
        Vector2 sizeAfter;
    };
    const Case cases[] = {
        {"no size takes the item's", {0, 0}, "plain", {40, 20}},
        {"a size stays", {10, 10}, "plain", {10, 10}},
        {"an unknown item leaves no size", {0, 0}, "missing", {0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<dfSprite> sprite = AddControl<dfSprite>();
        sprite->set_Atlas(m_Atlas);
        sprite->set_Size(c.sizeBefore);
        Listen(sprite);
        sprite->set_SpriteName(String::FromUtf8(c.item));
        EXPECT_EQ(sprite->get_Size().x, c.sizeAfter.x) << c.name;
        EXPECT_EQ(sprite->get_Size().y, c.sizeAfter.y) << c.name;
        const int32_t before = sprite->get_Version();
        sprite->set_SpriteName(String::FromUtf8(c.item));
        EXPECT_EQ(sprite->get_Version(), before) << c.name << ": the same name redrew";
        EXPECT_EQ(m_Changes, std::vector<std::string>{c.item}) << c.name;
        m_Changes.clear();
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

// Without an atlas of its own a sprite takes the root's default atlas; outside any root it stays without one and
// draws nothing.
TEST_F(SpriteControl, AtlasFallback)
{
    m_Root->set_DefaultAtlas(m_Atlas);
    Ref<dfSprite> inRoot = AddControl<dfSprite>();
    EXPECT_EQ(inRoot->get_Atlas().Get(), m_Root->get_DefaultAtlas().Get());

    Ref<VelmoEngine::GameObject> loose = MakeGameObject("Loose sprite");
    Ref<dfSprite> outside = managed::Cast<dfSprite>(loose->AddComponent(managed::TypeOf<dfSprite>()));
    outside->set_Size(Vector2(40, 20));
    outside->set_SpriteName(String::FromUtf8("plain"));
    EXPECT_FALSE(outside->get_Atlas());
    EXPECT_FALSE(outside->get_Atlas());
    Ref<dfRenderData> data = outside->GetRenderData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Vertices->get_Count(), 0);
    EXPECT_FALSE(data->Material);
}

// Another atlas object with the same material is the same atlas: nothing changes, nothing redraws.
TEST_F(SpriteControl, AtlasWithTheSameMaterialIsNoChange)
{
    Ref<dfSprite> sprite = MakeSprite();
    Ref<VelmoEngine::GameObject> go = MakeGameObject("Twin atlas");
    Ref<GuiKit::dfAtlas> twin = managed::Cast<GuiKit::dfAtlas>(go->AddComponent(managed::TypeOf<GuiKit::dfAtlas>()));
    twin->set_Material(m_Atlas->get_Material());
    const int32_t before = sprite->get_Version();
    sprite->set_Atlas(twin);
    EXPECT_EQ(sprite->get_Atlas().Get(), m_Atlas.Get());
    EXPECT_EQ(sprite->get_Version(), before);
}

// The minimum size: nothing without an item, the borders' sums when both are positive, else the stored minimum.
TEST_F(SpriteControl, MinimumSizeTable)
{
    struct Case
    {
        const char* item;
        Vector2 minimum;
        Vector2 expected;
    };
    const Case cases[] = {
        {"missing", {30, 5}, {0, 0}},   {"plain", {30, 5}, {30, 5}},   {"frame", {0, 0}, {20, 20}},
        {"frame", {30, 5}, {30, 20}},   {"uneven", {0, 0}, {12, 8}},
    };
    for (const Case& c : cases)
    {
        Ref<dfSprite> sprite = AddControl<dfSprite>();
        sprite->set_Atlas(m_Atlas);
        sprite->set_Size(Vector2(50, 50));
        sprite->set_MinimumSize(c.minimum);
        sprite->set_SpriteName(String::FromUtf8(c.item));
        const Vector2 minimum = sprite->CalculateMinimumSize();
        EXPECT_EQ(minimum.x, c.expected.x) << c.item;
        EXPECT_EQ(minimum.y, c.expected.y) << c.item;
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

TEST_F(SpriteControl, TextForm)
{
    Ref<dfSprite> sprite = AddControl<dfSprite>(nullptr, "Gauge");
    EXPECT_EQ(sprite->ToString()->ToUtf8(), sprite->VelmoEngine::Object::ToString()->ToUtf8());
    sprite->set_Atlas(m_Atlas);
    sprite->set_SpriteName(String::FromUtf8("plain"));
    EXPECT_EQ(sprite->ToString()->ToUtf8(), "Gauge (plain)");
}

// The quad's colour: the control's while enabled, the disabled colour otherwise, alpha times the opacity; its
// place: the pivot at the origin.
TEST_F(SpriteControl, ColourAndPivot)
{
    Ref<dfSprite> sprite = MakeSprite();
    sprite->set_Color(Color32(200, 100, 50, 255));
    sprite->set_DisabledColor(Color32(10, 20, 30, 255));
    sprite->set_Opacity(0.5f);
    sprite->set_Pivot(GuiKit::dfPivotPoint::MiddleCenter);
    struct Case
    {
        bool enabled;
        Color32 color;
    };
    const Case cases[] = {{true, {200, 100, 50, 63}}, {false, {10, 20, 30, 127}}};
    for (const Case& c : cases)
    {
        sprite->set_IsEnabled(c.enabled);
        Ref<dfRenderData> data = RenderedBy(sprite);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->Material.Get(), m_Atlas->get_Material().Get());
        EXPECT_EQ(Vertices(spritetest::VerticesOf(data)),
                  Vertices({{-20, 10, 0}, {20, 10, 0}, {20, -10, 0}, {-20, -10, 0}}));
        ASSERT_EQ(data->Colors->get_Count(), 4);
        const Color32 color = data->Colors->get_Item(0);
        EXPECT_EQ((std::vector<int>{color.r, color.g, color.b}), (std::vector<int>{c.color.r, c.color.g, c.color.b}))
            << (c.enabled ? "enabled" : "disabled");
        // The opacity product is a float: its truncation may land one below.
        EXPECT_NEAR(color.a, c.color.a, 1) << (c.enabled ? "enabled" : "disabled");
    }
}

// A localized sprite's name goes through the root's language table while playing; otherwise the key stands.
TEST_F(SpriteControl, LocalizedNameWhilePlaying)
{
    Ref<GuiKit::dfLocalizationTable> table = managed::Cast<GuiKit::dfLocalizationTable>(
        m_Root->get_gameObject()->AddComponent(managed::TypeOf<GuiKit::dfLocalizationTable>()));
    if (!table->strings)
        table->strings = managed::New<GuiKit::dfLocalizationTable::StringTable>();
    table->strings->Add(String::FromUtf8("ICON_HEALTH"), String::FromUtf8("plain"));
    struct Case
    {
        bool playing;
        const char* stored;
    };
    const Case cases[] = {{true, "plain"}, {false, "ICON_HEALTH"}};
    for (const Case& c : cases)
    {
        SetPlaying(c.playing);
        Ref<dfSprite> sprite = AddControl<dfSprite>();
        sprite->set_Atlas(m_Atlas);
        sprite->set_IsLocalized(true);
        sprite->set_SpriteName(String::FromUtf8("ICON_HEALTH"));
        EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), c.stored) << (c.playing ? "playing" : "editing");
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
    SetPlaying(true);
}

// The item a sprite reads follows every change a kept answer could miss: its atlas's items removed, added, renamed
// (the index keeps the old name until rebuilt), emptied and refilled behind the index, a replacement set and
// destroyed, the atlas swapped and the name replaced in its field. Each step reads twice (the second may answer
// from what the first kept) and agrees with the atlas's own look-up.
TEST_F(SpriteControl, SpriteInfoFollowsEveryChangeOfItsAtlas)
{
    Ref<dfSprite> sprite = MakeSprite();
    using Item = Ref<GuiKit::dfAtlas::ItemInfo>;
    const Item plain = m_Atlas->get_Item(String::FromUtf8("plain"));
    const Item frame = m_Atlas->get_Item(String::FromUtf8("frame"));
    const Item again = spritetest::MakeItem("plain", {0, 0, 1, 1}, {8, 8}, {0, 0, 0, 0});
    Ref<GuiKit::dfAtlas> other = MakeGameObject("Other atlas")->AddComponent<GuiKit::dfAtlas>();
    const Item otherPlain = spritetest::MakeItem("plain", {0, 0, 1, 1}, {4, 4}, {0, 0, 0, 0});
    other->AddItem(otherPlain);
    Ref<GuiKit::dfAtlas> replacement = MakeGameObject("Replacement atlas")->AddComponent<GuiKit::dfAtlas>();
    const Item replaced = spritetest::MakeItem("plain", {0, 0, 1, 1}, {2, 2}, {0, 0, 0, 0});
    replacement->AddItem(replaced);
    struct Step
    {
        const char* name;
        std::function<void()> change;
        GuiKit::dfAtlas::ItemInfo* expected;
    };
    const Step steps[] = {
        {"as made", [] {}, plain.Get()},
        {"removed", [&] { m_Atlas->Remove(String::FromUtf8("plain")); }, nullptr},
        {"added again", [&] { m_Atlas->AddItem(again); }, again.Get()},
        {"renamed, index not rebuilt", [&] { again->Name = String::FromUtf8("other"); }, again.Get()},
        {"index rebuilt", [&] { m_Atlas->RebuildIndexes(); }, nullptr},
        {"name back, rebuilt", [&] { again->Name = String::FromUtf8("plain"); m_Atlas->RebuildIndexes(); }, again.Get()},
        {"emptied", [&] { m_Atlas->get_Items()->Clear(); m_Atlas->RebuildIndexes(); }, nullptr},
        {"refilled behind the empty index", [&] {
             m_Atlas->get_Items()->Add(plain);
             m_Atlas->get_Items()->Add(frame);
         },
         plain.Get()},
        {"replacement set", [&] { m_Atlas->set_Replacement(replacement); }, replaced.Get()},
        {"replacement destroyed",
         [&] { VelmoEngine::Object::DestroyImmediate(replacement->get_gameObject()); }, plain.Get()},
        {"atlas swapped in its field", [&] { sprite->atlas = other; }, otherPlain.Get()},
        {"atlas back", [&] { sprite->atlas = m_Atlas; }, plain.Get()},
        {"name replaced in its field", [&] { sprite->spriteName = String::FromUtf8("frame"); }, frame.Get()},
        {"the same characters in another string", [&] { sprite->spriteName = String::FromUtf8("frame"); },
         frame.Get()},
        {"no name", [&] { sprite->spriteName = nullptr; }, nullptr},
    };
    for (const Step& step : steps)
    {
        step.change();
        for (int read = 0; read < 2; ++read)
        {
            EXPECT_EQ(sprite->get_SpriteInfo().Get(), step.expected) << step.name << ", read " << read;
            EXPECT_EQ(sprite->get_SpriteInfo().Get(), sprite->get_Atlas()->get_Item(sprite->spriteName).Get())
                << step.name;
        }
    }
}

} // namespace spritecontroltest
