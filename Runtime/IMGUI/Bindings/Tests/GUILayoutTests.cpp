// The automatic layout over the real native styles: entries and their options, the groups' size calculation and
// placement, and the layout engine's two phases (placeholders in the layout event, rectangles after it).
#include "Runtime/IMGUI/Bindings/Tests/GUILayoutTestSupport.h"

#include "Runtime/IMGUI/GUIStyle.h"

#include "Platform/Managed/Box.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace managedguitest;
using VE::GUILayout;
using VE::GUILayoutUtility;
using VE::LayoutEntry;
using VE::LayoutGroup;

namespace
{
::GUIStyle& Native(const Ref<VE::GUIStyle>& style)
{
    // The tests write native fields directly through this. The reference is valid only as long as
    // the managed style that owns the pointer is kept alive.
    return *static_cast<::GUIStyle*>(style->m_Ptr);
}

// Both offsets are given as left, right, top, bottom, so {4, 6, 3, 5} adds 10 to a width and 8 to
// a height. A fixed width of 0 means that there is none.
Ref<VE::GUIStyle> Style(::RectOffset margin, ::RectOffset padding = {}, float fixedWidth = 0.0f)
{
    Ref<VE::GUIStyle> style = VE::GUIStyle::Create();
    Native(style).m_Margin = margin;
    Native(style).m_Padding = padding;
    Native(style).m_FixedWidth = fixedWidth;
    return style;
}

Ref<VE::GUILayoutOptionArray> Options(std::initializer_list<Ref<VE::GUILayoutOption>> options)
{
    return VE::GUILayoutOptionArray::Create(options);
}

// An entry of a fixed size range with the given stretch weight (the empty style would make it 1).
Ref<LayoutEntry> Entry(float minWidth, float maxWidth, int32_t stretch = 0, Ref<VE::GUIStyle> style = nullptr)
{
    // The height is fixed at 10 because most of these tests look at widths. The weight is assigned
    // after creation, so it replaces whatever the style gave the entry.
    Ref<LayoutEntry> entry = LayoutEntry::Create(minWidth, maxWidth, 10.0f, 10.0f, std::move(style));
    entry->stretchWidth = stretch;
    return entry;
}

// The group is built directly, without a layout event or the layout utility, so the caller has to
// run the size calculation and placement steps itself, in order.
Ref<LayoutGroup> Group(bool vertical, std::vector<Ref<LayoutEntry>> children, Ref<VE::GUIStyle> style = nullptr,
                       Ref<VE::GUILayoutOptionArray> options = nullptr)
{
    Ref<LayoutGroup> group = LayoutGroup::Create();
    group->isVertical = vertical;
    if (style)
        group->set_style(style);
    // Options are applied after the style, so that they can override what the style has set.
    group->ApplyOptions(std::move(options));
    for (Ref<LayoutEntry>& child : children)
        group->Add(child);
    return group;
}

std::string Describe(const VE::Rect& r)
{
    // std::to_string prints six decimals and the text is cut after the second, so values are
    // truncated and not rounded: 200 gives "200.00" and 1.999 would give "1.99".
    auto n = [](float v) { return std::to_string(v).substr(0, std::to_string(v).find('.') + 3); };
    return "(" + n(r.x) + ", " + n(r.y) + ", " + n(r.width) + ", " + n(r.height) + ")";
}

// ---- entries and options ----

TEST_F(GUILayoutTest, EntriesTakeStretchFromTheStyleAndApplyOptionsInOrder)
{
    using VE::GUILayout;
    struct Case
    {
        const char* name;
        float fixedWidth, minWidth, maxWidth;
        std::vector<Ref<VE::GUILayoutOption>> options;
        float wantMin, wantMax;
        int32_t wantStretch;
    };
    // Each width option repairs the other bound as it is applied, so the last one wins. After
    // MinWidth(50) both bounds are 50, and MaxWidth(30) then pulls both to 30. In the other order
    // the maximum starts at 30 and MinWidth(50) raises it to 50. Any of these width options also
    // turns stretching off.
    const Case cases[] = {
        {"empty style, no options", 0, 0, 0, {}, 0, 0, 1},
        {"fixed width 20 turns stretching off", 20, 0, 0, {}, 0, 0, 0},
        {"min 50 then max 30: min pulled down", 0, 0, 0, {GUILayout::MinWidth(50), GUILayout::MaxWidth(30)}, 30, 30, 0},
        {"max 30 then min 50: max raised", 0, 0, 0, {GUILayout::MaxWidth(30), GUILayout::MinWidth(50)}, 50, 50, 0},
        {"max 0 lowers min, stays 0", 0, 10, 40, {GUILayout::MaxWidth(0)}, 0, 0, 0},
        {"stretch 0 turns the style's stretch off", 0, 0, 0, {GUILayout::StretchWidth(false)}, 0, 0, 0},
        {"fixed width", 0, 5, 9, {GUILayout::Width(25)}, 25, 25, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<VE::GUIStyle> style = Style({}, {}, c.fixedWidth);
        // Without options a null array is passed, not an empty one, so these cases also cover
        // creation with null.
        Ref<LayoutEntry> entry = LayoutEntry::Create(c.minWidth, c.maxWidth, 0, 0, style,
                                                     c.options.empty() ? nullptr
                                                                       : VE::GUILayoutOptionArray::Create(c.options));
        EXPECT_EQ(entry->minWidth, c.wantMin);
        EXPECT_EQ(entry->maxWidth, c.wantMax);
        EXPECT_EQ(entry->stretchWidth, c.wantStretch);
        EXPECT_EQ(entry->stretchHeight, 0);  // a default style does not stretch vertically
    }
}

TEST_F(GUILayoutTest, BadInputRaisesInTheCallerInsteadOfCrashing)
{
    // GetRect and group creation need an open layout in the layout event. With any other event
    // type the null style case would not take the path that measures a new entry.
    m_Event->set_type(VE::EventType::layout);
    GUILayoutUtility::BeginLayout(7000);
    Ref<LayoutEntry> entry = LayoutEntry::Create(0, 0, 0, 0, VE::GUIStyle::get_none());
    // Unboxing needs the exact type, so a boxed integer 3 is not converted to the float that a
    // fixed width holds. The type handed to CreateGroup is a real layout type, but an entry and
    // not a group. The last case ends a group while only the root is open.
    const struct
    {
        const char* name;
        std::function<void()> call;
        const char* exception;
    } cases[] = {
        {"a float option holding an int",
         [&] { entry->ApplyOptions(Options({VE::GUILayoutOption::Create(VE::LayoutOptionKind::FixedWidth,
                                                                         managed::Box(int32_t(3)))})); },
         "InvalidCastException"},
        {"a null option", [&] { entry->ApplyOptions(Options({nullptr})); }, "NullReferenceException"},
        {"a null style", [] { GUILayoutUtility::GetRect(10, 10, nullptr, nullptr); }, "NullReferenceException"},
        {"a group type that is no layout group",
         [] { GUILayoutUtility::CreateGroup(managed::TypeOf<LayoutEntry>()); }, "ArgumentException"},
        {"ending more groups than were begun", [] { GUILayoutUtility::EndLayoutGroup(); },
         "InvalidOperationException"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monotest::RaisedBy(c.call).first, c.exception);
    }
}

// ---- groups: size calculation ----

TEST_F(GUILayoutTest, MarginsBetweenNeighboursCollapse)
{
    // Vertical, unstyled: the smallest outer margins go up as the group's own, the rest stays inside.
    Ref<LayoutGroup> column = Group(true, {Entry(100, 100, 0, Style({4, 4, 2, 2})), Entry(50, 50, 0, Style({8, 8, 2, 2}))});
    // The left margins are 4 and 8, and the smaller one becomes the group's own. The second child
    // keeps the remaining 4 as an inset, so it needs 4 + 50 + 4 = 58, and the first child's 100
    // decides the width.
    column->CalcWidth();
    EXPECT_EQ(column->ownMargin->get_left(), 4);
    EXPECT_EQ(column->ownMargin->get_right(), 4);
    EXPECT_EQ(column->childMinWidth, 100.0f);
    // The start at 10 shows that children are placed relative to the group: the first at 10, the
    // second 4 further in at 14. Widths must have been calculated before this call.
    column->ArrangeHorizontal(10, 100);
    EXPECT_EQ((*column->entries)[0]->rect.x, 10.0f);
    EXPECT_EQ((*column->entries)[1]->rect.x, 14.0f);

    // Horizontal: the larger of the two facing margins separates the children.
    Ref<LayoutGroup> row = Group(false, {Entry(50, 50, 0, Style({0, 4, 0, 0})), Entry(30, 30, 0, Style({6, 0, 0, 0}))});
    row->CalcWidth();
    // The facing margins are 4 and 6, so the gap is 6 and the row needs 50 + 6 + 30 = 86.
    EXPECT_EQ(row->minWidth, 86.0f);
}

TEST_F(GUILayoutTest, HorizontalGroupsInterpolateThenStretchAndRoundHalfToEven)
{
    struct Case
    {
        const char* name;
        std::vector<float> mins, maxes;
        std::vector<int32_t> weights;
        float width;
        std::vector<float> wantX, wantWidth;
    };
    // In the first case the minimums add up to 40 and the maximums to 80, so a width of 55 gives t
    // = 15 / 40 = 0.375 and widths of 13.75 and 41.25, rounded to 14 and 41. At 100 each child has
    // its maximum and 20 is left over, shared by weight. In the fourth case 10001 is left over,
    // one pixel for each unit of weight.
    const Case cases[] = {
        {"between min and max by t = 0.375", {10, 30}, {20, 60}, {0, 0}, 55, {0, 14}, {14, 41}},
        {"spare room to the stretching child", {10, 30}, {20, 60}, {0, 1}, 100, {0, 20}, {20, 80}},
        {"spare room shared by weight", {10, 30}, {20, 60}, {1, 1}, 100, {0, 30}, {30, 70}},
        {"a flexible space takes 10000/10001", {0, 10}, {0, 10}, {10000, 1}, 10011, {0, 10000}, {10000, 11}},
        {"halves round to even", {2.5f, 2.5f, 2.5f}, {2.5f, 2.5f, 2.5f}, {0, 0, 0}, 7.5f, {0, 2, 5}, {2, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Ref<LayoutEntry>> children;
        for (size_t i = 0; i < c.mins.size(); ++i)
            children.push_back(Entry(c.mins[i], c.maxes[i], c.weights[i]));
        Ref<LayoutGroup> row = Group(false, children);
        // The calculation fills in the totals that the placement interpolates between, so it has
        // to run first.
        row->CalcWidth();
        row->ArrangeHorizontal(0, c.width);
        for (size_t i = 0; i < children.size(); ++i)
        {
            // Position and width are rounded separately, and the running position is kept
            // unrounded. In the last case the third child starts at 5, although the two rounded
            // widths before it add up to only 4.
            EXPECT_EQ(children[i]->rect.x, c.wantX[i]) << i;
            EXPECT_EQ(children[i]->rect.width, c.wantWidth[i]) << i;
        }
    }
}

TEST_F(GUILayoutTest, AGroupsStretchWeightComesFromItsStyleChildrenAndOptions)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> childWeights;
        Ref<VE::GUILayoutOptionArray> options;
        int32_t want;
    };
    // With the empty style the result is the children's weights plus 2: 0 + 2, then 3 + 2. A
    // maximum width overrides this and gives 0, even though both of its children would stretch.
    const Case cases[] = {
        {"empty style, no stretching child: 1 + 1", {0}, nullptr, 2},
        {"three children of weight 1", {1, 1, 1}, nullptr, 5},
        {"a maximum width stops stretching", {1, 1}, Options({GUILayout::MaxWidth(200)}), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Ref<LayoutEntry>> children;
        for (int32_t weight : c.childWeights)
            children.push_back(Entry(10, 10, weight));
        Ref<LayoutGroup> group = Group(true, children, nullptr, c.options);
        // The children's weights are added during the width calculation, so the group's weight is
        // read only after it.
        group->CalcWidth();
        EXPECT_EQ(group->stretchWidth, c.want);
    }
}

TEST_F(GUILayoutTest, ASizeOptionOnAnUnstyledGroupKeepsTheChildrensOuterMarginsInside)
{
    // Width axis: without a height option the margins become the group's own margin; with one, padding.
    Ref<LayoutGroup> plain = Group(true, {Entry(50, 50, 0, Style({4, 6, 3, 5}))});
    // The child's margins of 4 and 6 move out to the group, so the minimum stays at the bare 50
    // and the parent sees a left margin of 4.
    plain->CalcWidth();
    EXPECT_EQ(plain->minWidth, 50.0f);
    EXPECT_EQ(plain->ownMargin->get_left(), 4);

    Ref<LayoutGroup> fixedHeight = Group(true, {Entry(50, 50, 0, Style({4, 6, 3, 5}))}, nullptr, Options({GUILayout::Height(30)}));
    fixedHeight->CalcWidth();
    // The same margins now lie inside, so the width is 4 + 50 + 6 = 60 and nothing is left for the
    // group's own margin.
    EXPECT_EQ(fixedHeight->minWidth, 60.0f);
    EXPECT_EQ(fixedHeight->ownMargin->get_left(), 0);

    // Height axis: a width option does the same with the top and bottom margins.
    Ref<LayoutGroup> fixedWidth = Group(true, {Entry(50, 50, 0, Style({4, 6, 3, 5}))}, nullptr, Options({GUILayout::Width(80)}));
    fixedWidth->CalcWidth();
    // The horizontal axis is calculated and placed before the height is calculated, in the order a
    // full layout takes.
    fixedWidth->ArrangeHorizontal(0, 80);
    fixedWidth->CalcHeight();
    EXPECT_EQ(fixedWidth->minHeight, 18.0f);  // 10 + 3 + 5
    EXPECT_EQ(fixedWidth->ownMargin->get_top(), 0);
}

TEST_F(GUILayoutTest, AnEmptyStyledGroupIsAsLargeAsItsPadding)
{
    // With no children only the padding counts: 3 + 5 across and 7 + 11 down. Minimum and maximum
    // are equal, so there is no range to interpolate over.
    Ref<LayoutGroup> group = Group(true, {}, Style({}, {3, 5, 7, 11}));
    group->CalcWidth();
    group->CalcHeight();
    EXPECT_EQ(group->minWidth, 8.0f);
    EXPECT_EQ(group->maxWidth, 8.0f);
    EXPECT_EQ(group->minHeight, 18.0f);
    EXPECT_EQ(group->maxHeight, 18.0f);
}

TEST_F(GUILayoutTest, RequestingPastTheLastChildIsAnArgumentErrorNamingWhere)
{
    m_Event->set_type(VE::EventType::repaint);
    Ref<LayoutGroup> group = Group(true, {Entry(1, 1), Entry(2, 2)});
    // These two calls use up both entries. No size calculation is needed, because NextEntry only
    // steps through the list.
    group->NextEntry();
    group->NextEntry();
    const monotest::Raised raised = monotest::RaisedBy([&] { group->NextEntry(); });
    EXPECT_EQ(raised.first, "ArgumentException");
    // The message counts requests from zero, so the third one is called control 2 in a group of 2.
    // It also gives the type of the current event as a number, which for repaint is 7.
    EXPECT_NE(raised.second.find("control 2"), std::string::npos) << raised.second;
    EXPECT_NE(raised.second.find("only 2 controls"), std::string::npos) << raised.second;
    EXPECT_NE(raised.second.find("event 7"), std::string::npos) << raised.second;
}

TEST_F(GUILayoutTest, AGroupsDescriptionIndentsItsChildrenAndRestoresTheIndentation)
{
    Ref<LayoutGroup> inner = Group(false, {Entry(5, 5)});
    Ref<LayoutGroup> outer = Group(true, {inner});
    const std::string text = Utf8(outer->ToString());
    // The indentation is a static counter shared by all descriptions. If it did not return to 0,
    // whatever is described next would start indented.
    EXPECT_EQ(LayoutEntry::indentLevel, 0);
    std::vector<std::string> lines;
    // The text is split at line breaks by hand. A search that finds no more breaks is capped to
    // the length of the text, which makes the rest the last line and then ends the loop.
    for (size_t at = 0, end; at <= text.size(); at = end + 1)
    {
        end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
    }
    // The outer group, the inner one 4 deeper, its entry 8 deeper, then the two closing lines.
    ASSERT_EQ(lines.size(), 5u) << text;
    // A search from the back that may start only at position 0 is a test for a prefix, so these
    // checks fix the exact indentation and not just the presence of the bracket.
    EXPECT_EQ(lines[0].rfind("[", 0), 0u) << text;
    EXPECT_NE(lines[0].find("GUILayoutGroup"), std::string::npos) << text;
    EXPECT_EQ(lines[1].rfind("    [", 0), 0u) << text;
    EXPECT_EQ(lines[2].rfind("        [", 0), 0u) << text;
    EXPECT_NE(lines[2].find("GUILayoutEntry"), std::string::npos) << text;
    EXPECT_EQ(lines[3], "    }") << text;
    EXPECT_EQ(text.back(), '}');
}

// ---- the layout engine ----

TEST_F(GUILayoutTest, PlaceholdersInTheLayoutEventThenTheComputedRectangles)
{
    // The same function runs in both passes, so the first three results come from the layout event
    // and the last three from the repaint.
    std::vector<VE::Rect> got;
    auto gui = [&] {
        got.push_back(GUILayoutUtility::GetRect(100, 20));
        got.push_back(GUILayoutUtility::GetRect(50, 30));
        got.push_back(GUILayoutUtility::GetRect(200, 10));
    };
    LayoutPass(7001, VE::EventType::layout, gui);
    LayoutPass(7001, VE::EventType::repaint, gui);
    // In the layout event the sizes are not known yet, so each request gets the same 1 x 1
    // placeholder. In the repaint the heights 20, 30 and 10 stack up, which puts the entries at y
    // 0, 20 and 50.
    const std::vector<std::string> want = {
        "(0.00, 0.00, 1.00, 1.00)", "(0.00, 0.00, 1.00, 1.00)", "(0.00, 0.00, 1.00, 1.00)",
        // The widest content allows 200: the stretching entries all get that width.
        "(0.00, 0.00, 200.00, 20.00)", "(0.00, 20.00, 200.00, 30.00)", "(0.00, 50.00, 200.00, 10.00)"};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(Describe(got[i]), want[i]) << i;
}

TEST_F(GUILayoutTest, TheTreeIsPlacedNoWiderThanTheScreenOrItsContent)
{
    // One width lies below the screen's 480 and one above. The first keeps its 200, since the root
    // does not stretch to fill the screen, and the second is cut to 480.
    for (float contentWidth : {200.0f, 1000.0f})
    {
        SCOPED_TRACE(contentWidth);
        VE::Rect r;
        auto gui = [&] { r = GUILayoutUtility::GetRect(contentWidth, 10); };
        // Both rounds use the same client, so the layout event also has to replace the tree left
        // by the round before.
        LayoutPass(7002, VE::EventType::layout, gui);
        LayoutPass(7002, VE::EventType::repaint, gui);
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.width, std::min(contentWidth, 480.0f));
    }
}

TEST_F(GUILayoutTest, AFourthRequestInRepaintIsAnArgumentError)
{
    // The flag changes the number of requests between the two events, as a script does when its
    // condition changes after the layout event. The tree then holds three entries and the request
    // at index 3 has none.
    bool fourth = false;
    auto gui = [&] {
        for (int i = 0; i < (fourth ? 4 : 3); ++i)
            GUILayoutUtility::GetRect(10, 10);
    };
    LayoutPass(7003, VE::EventType::layout, gui);
    fourth = true;
    // The exception passes through LayoutPass, which closes the clip stack and the GUI state
    // before it throws again, so later tests find both balanced.
    const monotest::Raised raised = monotest::RaisedBy([&] { LayoutPass(7003, VE::EventType::repaint, gui); });
    EXPECT_EQ(raised.first, "ArgumentException");
    EXPECT_NE(raised.second.find("control 3"), std::string::npos) << raised.second;
}

TEST_F(GUILayoutTest, AfterAUsedEventRequestsGetPlaceholdersAndGroupsAreMadeAfresh)
{
    // This is empty until the first pass stores its group. From the second pass on, the function
    // checks that it was given a different one.
    Ref<LayoutGroup> laidOut;
    auto gui = [&] {
        GUILayoutUtility::GetRect(40, 10);
        Ref<LayoutGroup> group =
            GUILayoutUtility::BeginLayoutGroup(VE::GUIStyle::get_none(), nullptr, managed::TypeOf<LayoutGroup>());
        GUILayoutUtility::GetRect(30, 10);
        GUILayoutUtility::EndLayoutGroup();
        if (!laidOut)
            laidOut = group;
        else
            EXPECT_NE(group.Get(), laidOut.Get());
    };
    LayoutPass(7004, VE::EventType::layout, gui);
    // The root holds two entries, the rectangle and the group. The rectangle inside the group
    // belongs to the group and is not counted here.
    Ref<LayoutGroup> root = GUILayoutUtility::current->topGroup;
    ASSERT_EQ(root->entries->GetCount(), 2);

    // Two rectangles are requested from the root in this pass, one more than it holds. Neither
    // raises, because a used event answers with placeholders and does not step through the tree.
    LayoutPass(7004, VE::EventType::used, [&] {
        EXPECT_EQ(Describe(GUILayoutUtility::GetRect(40, 10)), "(0.00, 0.00, 1.00, 1.00)");
        gui();
    });
    // Only the group was added, which takes the count from 2 to 3. The placeholder requests add no
    // entries.
    EXPECT_EQ(root->entries->GetCount(), 3);  // the fresh group joined the tree
}

TEST_F(GUILayoutTest, AnUnseenCacheHasAnEmptyRootThatCannotBeReadOutsideTheLayoutEvent)
{
    m_Event->set_type(VE::EventType::repaint);
    // The client has had no layout event, so selecting it creates an empty root instead of
    // failing, and also makes that root the current one.
    Ref<GUILayoutUtility::LayoutCache> cache = GUILayoutUtility::SelectCache(7005, false);
    EXPECT_EQ(cache->topGroup->entries->GetCount(), 0);
    EXPECT_EQ(GUILayoutUtility::current->topGroup.Get(), cache->topGroup.Get());
    // Outside the layout event a request reads the next entry, and with none in the root the very
    // first one is already past the end.
    EXPECT_EQ(monotest::RaisedBy([] { GUILayoutUtility::GetRect(10, 10); }).first, "ArgumentException");
}

} // namespace
