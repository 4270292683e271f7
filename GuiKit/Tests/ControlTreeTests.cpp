// The base control's tree: order among siblings, state flags, colour and opacity, lookup and re-parenting.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace controltreetests {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;

// Runs the tree operations on bare controls and reads the result back as one line of text, so that
// a single comparison covers both the sibling order and the z-orders.
class ControlTree : public guikittest::GuiKitTest
{
protected:
    // The vector keeps creation order: c[2] stays the control named "c2" wherever the operations
    // move it among its siblings.
    std::vector<Ref<dfControl>> Children(const Ref<dfControl>& parent, int count)
    {
        std::vector<Ref<dfControl>> children;
        for (int i = 0; i < count; ++i)
            children.push_back(AddControl<dfControl>(parent, "c" + std::to_string(i)));
        return children;
    }
    // Lists the children in the order the parent holds them, each as name=z-order with a space
    // between, for example "c2=0 c0=1 c1=2".
    static std::string Order(const Ref<dfControl>& parent)
    {
        std::string text;
        Ref<dfControl::ControlList> list = parent->get_Controls();
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            Ref<dfControl> c = list->get_Item(i);
            text += (i ? " " : "") + c->get_gameObject()->get_name()->ToUtf8() + "=" + std::to_string(c->get_ZOrder());
        }
        return text;
    }
};

TEST_F(ControlTree, ZOrderOperations)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    std::vector<Ref<dfControl>> c = Children(parent, 3);
    // Children added without a z-order are numbered from 0 in the order they came.
    EXPECT_EQ(Order(parent), "c0=0 c1=1 c2=2");
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* order;
    };
    // Each row starts from the order the row before left. In the swap, c0 takes 2 from c2, and c2
    // gets the 0 that c0 had. With -5, c2 goes behind c1 and c0, and all three are renumbered 0,
    // 1, 2. The unsorted 10 leaves the gap 1, 2, 10, which the rebuild closes to 0, 1, 2 while
    // keeping the order c0, c2, c1.
    const Case cases[] = {
        {"send the last to the back", [&] { c[2]->SendToBack(); }, "c2=0 c0=1 c1=2"},
        {"bring the first to the front", [&] { c[2]->BringToFront(); }, "c0=0 c1=1 c2=2"},
        {"take a sibling's z-order: swap", [&] { c[0]->set_ZOrder(2); }, "c2=0 c1=1 c0=2"},
        {"a negative z-order goes last", [&] { c[2]->set_ZOrder(-5); }, "c1=0 c0=1 c2=2"},
        {"unsorted: sorted, not renumbered", [&] { c[1]->SetZOrderUnsorted(10); }, "c0=1 c2=2 c1=10"},
        {"rebuilt from the transforms", [&] { parent->UpdateControlHierarchy(true); }, "c0=0 c2=1 c1=2"},
    };
    for (const Case& row : cases)
    {
        row.act();
        EXPECT_EQ(Order(parent), row.order) << row.what;
    }
}

TEST_F(ControlTree, CompareToPutsUnplacedLast)
{
    Ref<dfControl> a = AddControl<dfControl>(nullptr, "a");
    Ref<dfControl> b = AddControl<dfControl>(nullptr, "b");
    struct Case
    {
        int32_t mine, other, result;
    };
    // -1 stands for unplaced: against 0 it compares as greater (1), so it sorts behind, and two
    // unplaced controls are equal. Other values compare as plain numbers.
    const Case cases[] = {{-1, -1, 0}, {-1, 0, 1}, {0, -1, -1}, {1, 2, -1}, {2, 2, 0}, {3, 2, 1}};
    for (const Case& c : cases)
    {
        // Written straight to the field, because set_ZOrder would not keep a negative value: it
        // moves the control to the end instead.
        a->zOrder = c.mine;
        b->zOrder = c.other;
        EXPECT_EQ(a->CompareTo(b), c.result) << c.mine << " vs " << c.other;
    }
}

// GetMaxZOrder() + 1 is summed in 32 bits: after the largest z-order the next one wraps.
TEST_F(ControlTree, NextZOrderWrapsIn32Bits)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    Ref<dfControl> first = AddControl<dfControl>(parent, "first");
    // The unsorted setter stores the number as given, so the largest value survives for the next
    // child to be counted from.
    first->SetZOrderUnsorted(std::numeric_limits<int32_t>::max());
    Ref<dfControl> next = AddControl<dfControl>(parent, "next");
    EXPECT_EQ(next->get_ZOrder(), std::numeric_limits<int32_t>::min());
    // The wrapped child holds the smallest value, so the maximum is still the first child's.
    EXPECT_EQ(parent->GetMaxZOrder(), std::numeric_limits<int32_t>::max());
}

TEST_F(ControlTree, ColourAndOpacity)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "tinted");
    // Both counts run on through the table, so a row's expected numbers are totals so far, not
    // events of that row.
    int colours = 0, opacities = 0;
    control->ColorChanged.Add(dfPropertyChangedEventHandler<Color32>::FromCallable([&](Ref<dfControl>, Color32) { ++colours; }));
    control->OpacityChanged.Add(dfPropertyChangedEventHandler<float>::FromCallable([&](Ref<dfControl>, float) { ++opacities; }));
    struct Case
    {
        const char* what;
        std::function<void()> act;
        uint8_t red, alpha;
        int colours, opacities;
    };
    // The alpha passed with a colour is ignored: 7 leaves 255, and 99 with the same red, green and
    // blue is no change, so no event. Opacity is clamped to 0..1 and kept as a byte, cut off
    // rather than rounded: 0.5 * 255 = 127.5 becomes 127. NaN gives 0, which is already stored
    // after -1, so the opacity count stays at 3.
    const Case cases[] = {
        {"a colour keeps the opacity", [&] { control->set_Color(Color32(10, 20, 30, 7)); }, 10, 255, 1, 0},
        {"the same colour again", [&] { control->set_Color(Color32(10, 20, 30, 99)); }, 10, 255, 1, 0},
        {"half opacity", [&] { control->set_Opacity(0.5f); }, 10, 127, 1, 1},
        {"1.5 is 1", [&] { control->set_Opacity(1.5f); }, 10, 255, 1, 2},
        {"the stored value again", [&] { control->set_Opacity(1.0f); }, 10, 255, 1, 2},
        {"-1 is 0", [&] { control->set_Opacity(-1.0f); }, 10, 0, 1, 3},
        {"NaN is 0", [&] { control->set_Opacity(std::nanf("")); }, 10, 0, 1, 3},
    };
    for (const Case& c : cases)
    {
        c.act();
        EXPECT_EQ(control->get_Color().r, c.red) << c.what;
        EXPECT_EQ(control->get_Color().a, c.alpha) << c.what;
        EXPECT_EQ(colours, c.colours) << c.what;
        EXPECT_EQ(opacities, c.opacities) << c.what;
    }
    // Opacity multiplies down the tree.
    control->set_Opacity(0.5f);
    Ref<dfControl> child = AddControl<dfControl>(control, "child");
    child->set_Opacity(0.5f);
    // Each half is really 127/255, about 0.498, so the product is about 0.248; hence the
    // tolerance.
    EXPECT_NEAR(child->CalculateOpacity(), 0.25f, 0.01f);
    // 200 * 0.248 is about 49.6 and is cut to 49; two exact halves would have given 50.
    EXPECT_EQ(child->ApplyOpacity(Color32(1, 2, 3, 200)).a, 49);
}

TEST_F(ControlTree, StateFlagsFollowTheAncestors)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    Ref<dfControl> child = AddControl<dfControl>(parent, "child");
    parent->Hide();
    EXPECT_FALSE(child->get_IsVisible());
    // The raw getter reads the child's own flag, which the parent's Hide leaves set; get_IsVisible
    // also asks the ancestors.
    EXPECT_TRUE(child->GetIsVisibleRaw());
    parent->Show();
    EXPECT_TRUE(child->get_IsVisible());
    parent->Disable();
    EXPECT_FALSE(child->get_IsEnabled());
    parent->Enable();
    EXPECT_TRUE(child->get_IsEnabled());
    // Enabled needs more than the flag set by Enable and Disable: the component must be enabled
    // and its game object active as well.
    child->set_enabled(false);
    EXPECT_FALSE(child->get_IsEnabled());
    child->set_enabled(true);
    child->get_gameObject()->SetActive(false);
    EXPECT_FALSE(child->get_IsEnabled());
    child->get_gameObject()->SetActive(true);
    // An ancestor's component and game object change with no word to the child.
    parent->set_enabled(false);
    EXPECT_FALSE(child->get_IsEnabled());
    parent->set_enabled(true);
    EXPECT_TRUE(child->get_IsEnabled());
    parent->get_gameObject()->SetActive(false);
    EXPECT_FALSE(child->get_IsEnabled());
    parent->get_gameObject()->SetActive(true);
    EXPECT_TRUE(child->get_IsEnabled());
}

TEST_F(ControlTree, FindAndReparenting)
{
    Ref<dfControl> top = AddControl<dfControl>(nullptr, "top");
    Ref<dfControl> holder = AddControl<dfControl>(top, "holder");
    Ref<dfControl> deep = AddControl<dfControl>(holder, "target");
    Ref<dfControl> direct = AddControl<dfControl>(top, "target");
    // Both controls are named "target", and the deeper one was made first, under an earlier
    // sibling. Find still returns the direct child, so a control's own children are looked at
    // before their subtrees.
    EXPECT_EQ(top->Find(managed::String::FromUtf8("target")), direct);
    // The search includes the control it starts from.
    EXPECT_EQ(top->Find(managed::String::FromUtf8("top")), top);
    EXPECT_FALSE(top->Find(managed::String::FromUtf8("none")));
    EXPECT_TRUE(top->Contains(deep));
    EXPECT_FALSE(holder->Contains(direct));

    // A transform moved under another control is noticed by the next Update.
    Step();
    // Only the transform is moved, so neither parent's list is told. The Step before it lets the
    // control settle under its old parent; the Step after it is the one that must see the change.
    deep->get_transform()->set_parent(direct->get_transform());
    Step();
    EXPECT_EQ(deep->cachedParentTransform, direct->get_transform());
    EXPECT_EQ(deep->get_Parent(), direct);
    // The old parent's list loses the control as well, so it is not held by two parents.
    EXPECT_EQ(holder->get_Controls()->get_Count(), 0);
}

} // namespace controltreetests

namespace controltreetests {

TEST_F(ControlTree, LocalizedValues)
{
    // The table sits on the root's own game object, while the control that asks for a text is
    // added separately.
    Ref<dfLocalizationTable> table =
        managed::As<dfLocalizationTable>(m_Root->get_gameObject()->AddComponent(managed::TypeOf<dfLocalizationTable>()));
    ASSERT_TRUE(table);
    // The dictionary is created only if the component came without one, so an existing one is
    // kept.
    if (!table->strings)
        table->strings = managed::New<dfLocalizationTable::StringTable>();
    table->strings->Add(managed::String::FromUtf8("greeting"), managed::String::FromUtf8("Hello"));
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "text");
    auto value = [&](const char* key) { return control->GetLocalizedValue(managed::String::FromUtf8(key))->ToUtf8(); };
    struct Case
    {
        bool localized, playing;
        const char* key;
        const char* expected;
    };
    // A lookup needs both flags; with either one off, the key itself comes back, even though the
    // table has an entry for it. A key that is not in the table also comes back as it is.
    const Case cases[] = {
        {false, true, "greeting", "greeting"},
        {true, false, "greeting", "greeting"},
        {true, true, "greeting", "Hello"},
        {true, true, "missing", "missing"},
    };
    for (const Case& c : cases)
    {
        control->isLocalized = c.localized;
        SetPlaying(c.playing);
        EXPECT_EQ(value(c.key), c.expected) << c.key << (c.localized ? " localized" : "") << (c.playing ? " playing" : "");
    }
    SetPlaying(true);
}

TEST_F(ControlTree, DestroyedChildLeavesItsParent)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    Ref<dfControl> child = AddControl<dfControl>(parent, "child");
    // Goes down together with the child. The parent's count of removals must still be 1, so it
    // hears of its direct child alone.
    Ref<dfControl> grandchild = AddControl<dfControl>(child, "grandchild");
    int removed = 0;
    parent->ControlRemoved.Add(dfChildControlEventHandler::FromCallable([&](Ref<dfControl>, Ref<dfControl>) { ++removed; }));
    ASSERT_EQ(parent->get_Controls()->get_Count(), 1);
    // Destroyed at once rather than at the end of the frame, so the list and the event can be
    // checked before a Step.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(child->get_gameObject()));
    EXPECT_EQ(parent->get_Controls()->get_Count(), 0);
    EXPECT_EQ(removed, 1);
    // A later frame must not report the same child a second time.
    Step();
    EXPECT_EQ(parent->get_Controls()->get_Count(), 0);
    EXPECT_EQ(removed, 1);
}

} // namespace controltreetests
