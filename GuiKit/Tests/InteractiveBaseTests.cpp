// The interactive base: which background item and colour each state draws, the default size from the first
// background item, the minimum size from its borders, and when it takes focus.
#include "GuiKit/Controls/dfInteractiveBase.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include <gtest/gtest.h>

// Named: unity builds put test files into one translation unit.
namespace interactivebasetest {

using GuiKit::dfInteractiveBase;
using GuiKit::dfRenderData;
using managed::Ref;
using managed::String;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;

// Fixture for the tests below: it adds a control maker with two distinct colours and a printable
// item name. The atlas it hands to the controls and the Step call come from the sprite fixture it
// derives from.
class InteractiveBase : public spritetest::SpriteTest
{
protected:
    // The two colours differ in every channel but alpha, so one channel is enough to tell which of
    // them a state picked. Step runs before the control is handed out, so a version or size read
    // by a test is taken after that step and not in the middle of the setup.
    Ref<dfInteractiveBase> MakeControl()
    {
        Ref<dfInteractiveBase> control = AddControl<dfInteractiveBase>();
        control->set_Atlas(m_Atlas);
        control->set_Color(Color32(200, 200, 200, 255));
        control->set_DisabledColor(Color32(50, 50, 50, 255));
        Step();
        return control;
    }
    // A null item becomes "(none)", a name no table row expects, so a missing item shows up as a
    // readable mismatch and not as a null dereference.
    static std::string Name(const Ref<GuiKit::dfAtlas::ItemInfo>& item)
    {
        return item ? item->Name->ToUtf8() : std::string("(none)");
    }
};

// A control of no size takes the size of the first background item; a sized one keeps its size; the same name
// again neither resizes nor redraws.
TEST_F(InteractiveBase, BackgroundSpriteSizesAControlOfNoSize)
{
    struct Case
    {
        const char* name;
        Vector2 before;
        Vector2 after;
    };
    const Case cases[] = {{"no size", {0, 0}, {40, 20}}, {"sized", {30, 30}, {30, 30}}};
    for (const Case& c : cases)
    {
        Ref<dfInteractiveBase> control = MakeControl();
        // The size has to be in place before the background is named, because assigning the name
        // is what triggers the sizing: 0 x 0 becomes 40 x 20, while 30 x 30 stays.
        control->set_Size(c.before);
        control->set_BackgroundSprite(String::FromUtf8("plain"));
        EXPECT_EQ(control->get_Size().x, c.after.x) << c.name;
        EXPECT_EQ(control->get_Size().y, c.after.y) << c.name;
        // Back to no size, so that a repeated assignment that did go through would show as a
        // resize too. The version is read after this line, which leaves the second assignment as
        // the only step between the two readings.
        control->set_Size(Vector2(0, 0));
        const int32_t before = control->get_Version();
        control->set_BackgroundSprite(String::FromUtf8("plain"));
        EXPECT_EQ(control->get_Version(), before) << c.name;
        EXPECT_EQ(control->get_Size().x, 0.0f) << c.name;
        VelmoEngine::Object::DestroyImmediate(control->get_gameObject());
    }
}

// State table: the item drawn and its colour.
TEST_F(InteractiveBase, BackgroundAndColourByState)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool focused;
        const char* disabledSprite;
        const char* focusSprite;
        const char* item;
        bool normalColour;
    };
    // The first row names both special items and still expects "plain", so each of them must wait
    // for its state. A disabled item that resolves replaces the dimming: "frame" comes with red
    // 200, while an empty or unknown name falls back to "plain" with red 50.
    const Case cases[] = {
        {"normal", true, false, "frame", "uneven", "plain", true},
        {"disabled without a disabled item", false, false, "", "", "plain", false},
        {"disabled with a disabled item", false, false, "frame", "", "frame", true},
        {"disabled with an item the atlas lacks", false, false, "missing", "", "plain", false},
        {"focused without a focus item", true, true, "", "", "plain", true},
        {"focused with a focus item", true, true, "", "uneven", "uneven", true},
        {"focused with an item the atlas lacks", true, true, "", "missing", "plain", true},
    };
    for (const Case& c : cases)
    {
        Ref<dfInteractiveBase> control = MakeControl();
        control->set_BackgroundSprite(String::FromUtf8("plain"));
        // Set in each row and expected in none: no pointer enters the control, so the hover item
        // must not show.
        control->set_HoverSprite(String::FromUtf8("button"));
        control->set_DisabledSprite(String::FromUtf8(c.disabledSprite));
        control->set_FocusSprite(String::FromUtf8(c.focusSprite));
        if (c.focused)
            GuiKit::dfGUIManager::SetFocus(control);
        control->set_IsEnabled(c.enabled);
        // Checks the setup before the result: had focus not been taken, the focus rows would fail
        // for a reason unrelated to the choice of item.
        ASSERT_EQ(control->get_HasFocus(), c.focused) << c.name;
        EXPECT_EQ(Name(control->GetBackgroundSprite()), c.item) << c.name;
        const Color32 colour = control->GetActiveColor();
        EXPECT_EQ(colour.r, c.normalColour ? 200 : 50) << c.name;
        // Focus is held by the manager, not by the control, so it outlives the row. It is dropped
        // before the control is destroyed, so the next row starts with nothing focused.
        GuiKit::dfGUIManager::SetFocus(nullptr);
        VelmoEngine::Object::DestroyImmediate(control->get_gameObject());
    }
}

// A borderless background is one quad, a bordered one nine slices; nothing without an item.
TEST_F(InteractiveBase, RenderBackgroundPlainOrSliced)
{
    struct Case
    {
        const char* item;
        int32_t vertices;
    };
    // The 16 vertices are a 4 x 4 grid: the nine slices share their corners, where separate quads
    // would need 36.
    const Case cases[] = {{"plain", 4}, {"button", 16}, {"missing", 0}};
    for (const Case& c : cases)
    {
        Ref<dfInteractiveBase> control = MakeControl();
        control->set_Size(Vector2(40, 20));
        control->set_BackgroundSprite(String::FromUtf8(c.item));
        // The buffer is fetched once and read again after RenderBackground, so the counts also
        // show that the background is written into the same object that GetRenderData returned.
        Ref<dfRenderData> data = control->GetRenderData();
        ASSERT_TRUE(data) << c.item;
        EXPECT_EQ(data->Vertices->get_Count(), 0) << c.item << ": the base draws nothing by itself";
        control->RenderBackground();
        EXPECT_EQ(data->Vertices->get_Count(), c.vertices) << c.item;
        EXPECT_FALSE(data->Material) << c.item << ": the caller sets the material";
        VelmoEngine::Object::DestroyImmediate(control->get_gameObject());
    }
}

// The minimum size never lets a sliced background shrink below its borders.
TEST_F(InteractiveBase, MinimumSizeTable)
{
    struct Case
    {
        const char* item;
        Vector2 minimum;
        Vector2 expected;
    };
    // The larger value wins on each axis separately: "button" raises the width from 10 to 24 but
    // leaves the height at 10. Without borders, or without an item, the configured minimum stands.
    const Case cases[] = {
        {"button", {10, 10}, {24, 10}}, {"plain", {10, 10}, {10, 10}}, {"missing", {10, 10}, {10, 10}}};
    for (const Case& c : cases)
    {
        Ref<dfInteractiveBase> control = MakeControl();
        control->set_Size(Vector2(40, 20));
        control->set_MinimumSize(c.minimum);
        control->set_BackgroundSprite(String::FromUtf8(c.item));
        const Vector2 minimum = control->CalculateMinimumSize();
        EXPECT_EQ(minimum.x, c.expected.x) << c.item;
        EXPECT_EQ(minimum.y, c.expected.y) << c.item;
        VelmoEngine::Object::DestroyImmediate(control->get_gameObject());
    }
}

// Enabled and visible: focusable whatever the focus flag; hidden or disabled: the base control's answer.
TEST_F(InteractiveBase, CanFocusTable)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool visible;
        bool focusFlag;
        bool expected;
    };
    // The getter need not return what the setter stored: in the first row false is written and
    // true is read. The third row shows that being hidden does not block focus by itself; it only
    // hands the answer to the stored flag.
    const Case cases[] = {
        {"enabled and visible, flag off", true, true, false, true},
        {"hidden, flag off", true, false, false, false},
        {"hidden, flag on", true, false, true, true},
        {"disabled, flag off", false, true, false, false},
    };
    for (const Case& c : cases)
    {
        Ref<dfInteractiveBase> control = MakeControl();
        control->set_CanFocus(c.focusFlag);
        control->set_IsEnabled(c.enabled);
        control->set_IsVisible(c.visible);
        EXPECT_EQ(control->get_CanFocus(), c.expected) << c.name;
        VelmoEngine::Object::DestroyImmediate(control->get_gameObject());
    }
}

// Focus and the pointer coming or going redraw the background.
TEST_F(InteractiveBase, FocusAndHoverRedraw)
{
    Ref<dfInteractiveBase> control = MakeControl();
    int32_t version = control->get_Version();
    // Compares with the version of the previous call and then moves the mark forward, so each call
    // answers for the one step before it. Calling it twice after a step would give false the
    // second time.
    auto redrew = [&] {
        const bool changed = control->get_Version() != version;
        version = control->get_Version();
        return changed;
    };
    GuiKit::dfGUIManager::SetFocus(control);
    EXPECT_TRUE(redrew()) << "got focus";
    GuiKit::dfGUIManager::SetFocus(nullptr);
    EXPECT_TRUE(redrew()) << "lost focus";
    // The handler is called directly, so the check depends on neither pointer input nor hit
    // testing.
    control->OnMouseEnter(managed::New<GuiKit::dfMouseEventArgs>(control));
    EXPECT_TRUE(redrew()) << "mouse entered";
    control->OnMouseLeave(managed::New<GuiKit::dfMouseEventArgs>(control));
    EXPECT_TRUE(redrew()) << "mouse left";
}

// Another atlas object with the same material changes nothing.
TEST_F(InteractiveBase, AtlasWithTheSameMaterialIsNoChange)
{
    Ref<dfInteractiveBase> control = MakeControl();
    Ref<VelmoEngine::GameObject> go = MakeGameObject("Twin atlas");
    Ref<GuiKit::dfAtlas> twin = managed::Cast<GuiKit::dfAtlas>(go->AddComponent(managed::TypeOf<GuiKit::dfAtlas>()));
    // The material must be shared before the atlas is assigned, since the setter compares
    // materials and not atlas objects. The control therefore keeps its first atlas, as the pointer
    // check below shows, and its version does not move.
    twin->set_Material(m_Atlas->get_Material());
    const int32_t before = control->get_Version();
    control->set_Atlas(twin);
    EXPECT_EQ(control->get_Atlas().Get(), m_Atlas.Get());
    EXPECT_EQ(control->get_Version(), before);
}

} // namespace interactivebasetest
