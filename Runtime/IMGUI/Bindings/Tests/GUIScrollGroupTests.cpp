// The scroll view layout group and GUILayout's scroll views: what the group reports to its parent, how it places
// content that does not fit and which scrollbar it plans, and the laid-out view a layout client gets.
#include "Runtime/IMGUI/Bindings/Tests/GUILayoutTestSupport.h"

#include "Platform/Managed/Cast.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "ScriptApi/GUI/GUIScrollGroup.h"

#include <cmath>
#include <string>
#include <vector>

using namespace managedguitest;
using VE::GUILayout;
using VE::GUILayoutUtility;
using VE::LayoutEntry;
using VE::Rect;
using VE::ScrollLayoutGroup;

namespace guiscrollgrouptest
{
// One client ID serves every pass of these tests, so the groups planned in a layout pass are found
// again by the repaint pass, and a test can look the same cache up directly.
constexpr int32_t kClient = 8200;

// Bars 15 thick; the horizontal one has a top margin of 2, the vertical one a left margin of 3.
Ref<VE::GUIStyle> Bar(float fixedWidth, float fixedHeight, ::RectOffset margin)
{
    // RectOffset is filled with the left side first and the top third, so {0, 0, 2, 0} is a top
    // margin of 2 and {3, 0, 0, 0} a left margin of 3.
    Ref<VE::GUIStyle> style = VE::GUIStyle::Create();
    auto& native = *static_cast<::GUIStyle*>(style->m_Ptr);
    native.m_FixedWidth = fixedWidth;
    native.m_FixedHeight = fixedHeight;
    native.m_Margin = margin;
    return style;
}

// The braced list lets a test write its options inline as managed options, in the array form that
// ApplyOptions and BeginScrollView take.
Ref<VE::GUILayoutOptionArray> Options(std::initializer_list<Ref<VE::GUILayoutOption>> options)
{
    return VE::GUILayoutOptionArray::Create(options);
}

std::string Describe(const Rect& r)
{
    // Rounds to the nearest integer, so a tiny float error in a laid-out value does not change the
    // text: 181.9999 and 182.0001 both give 182.
    auto n = [](float v) { return std::to_string(int(std::lround(v))); };
    return "(" + n(r.x) + ", " + n(r.y) + ", " + n(r.width) + ", " + n(r.height) + ")";
}

class GUIScrollGroupTest : public GUILayoutTest
{
protected:
    // The base fixture has to be set up first. The bars are made here once per test because each
    // View() shares them.
    void SetUp() override
    {
        GUILayoutTest::SetUp();
        m_HBar = Bar(0, 15, ::RectOffset{0, 0, 2, 0});
        m_VBar = Bar(15, 0, ::RectOffset{3, 0, 0, 0});
        // Wrapped text of ten-pixel characters, ten pixels a line.
        EC::RegisterEngineCall(EC::GUIStyle_Internal_CalcHeight, [](intptr_t, managed::Object* content, float width) {
            const float chars = float(static_cast<VE::GUIContent*>(content)->m_Text->GetLength());
            // A started line counts as a whole one: 25 characters at width 100 are 2.5 lines, so 3
            // lines and a height of 30.
            return 10.0f * std::ceil(10.0f * chars / width);
        });
        // The minimum is one character and the maximum the whole text on one line. A long text can
        // therefore be squeezed into a narrow view, and on its own it never asks for a horizontal
        // bar there.
        EC::RegisterEngineCall(EC::GUIStyle_Internal_CalcMinMaxWidth,
                               [](intptr_t, managed::Object* content, float* minWidth, float* maxWidth) {
                                   *minWidth = 10.0f;
                                   const auto* c = static_cast<VE::GUIContent*>(content);
                                   *maxWidth = 10.0f * float(c->m_Text->GetLength());
                               });
    }

    // A group as GUILayout's scroll view sets it up in the layout event.
    Ref<ScrollLayoutGroup> View(std::vector<Ref<LayoutEntry>> content, Ref<VE::GUILayoutOptionArray> options = nullptr)
    {
        Ref<ScrollLayoutGroup> group = ScrollLayoutGroup::Create();
        group->resetsCoordinates = true;
        group->isVertical = true;
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->horizontalScrollbar = m_HBar;
        group->verticalScrollbar = m_VBar;
        // The options come after the stretch weights because a width option sets stretchWidth back
        // to 0. Assigning the weights later would undo that.
        group->ApplyOptions(std::move(options));
        for (Ref<LayoutEntry>& child : content)
            group->Add(child);
        return group;
    }

    // Minimum and maximum are equal, so the box has one fixed size unless the stretch weight lets
    // its width grow. The height never stretches.
    static Ref<LayoutEntry> Box(float width, float height, int32_t stretch = 0)
    {
        Ref<LayoutEntry> entry = LayoutEntry::Create(width, width, height, height, VE::GUIStyle::get_none());
        entry->stretchWidth = stretch;
        entry->stretchHeight = 0;
        return entry;
    }

    // An entry whose height depends on the width it is given, unlike Box. It is what makes a
    // second layout beside a bar visible in the numbers.
    static Ref<LayoutEntry> WrappedText(int characters)
    {
        Ref<VE::GUIStyle> wrapping = VE::GUIStyle::Create();
        wrapping->set_wordWrap(true);
        const Ref<managed::String> text = Str(std::string(size_t(characters), 'x').c_str());
        return VE::WordWrapLayoutEntry::Create(wrapping, VE::GUIContent::TempText(text), nullptr);
    }

    Ref<VE::GUIStyle> m_HBar, m_VBar;
};

TEST_F(GUIScrollGroupTest, ContentWiderThanTheViewKeepsItsWidthAndNeedsAHorizontalBar)
{
    Ref<LayoutEntry> content = Box(300, 20);
    Ref<ScrollLayoutGroup> view = View({content});
    // The sizes must be calculated before they are arranged: ArrangeHorizontal compares the given
    // width with the content minimum that CalcWidth stores.
    view->CalcWidth();
    EXPECT_EQ(view->minWidth, 32.0f);  // what the parent sees
    EXPECT_EQ(view->contentMinWidth, 300.0f);
    // The content needs at least 300 and gets 200, so a bar is planned and the child is laid out
    // at its own 300. The group's rect keeps the 200 given by the parent, while clientWidth holds
    // the 300 of the content.
    view->ArrangeHorizontal(0, 200);
    EXPECT_TRUE(view->needsHorizontalScrollbar);
    EXPECT_EQ(content->rect.width, 300.0f);
    EXPECT_EQ(view->rect.width, 200.0f);
    EXPECT_EQ(view->clientWidth, 300.0f);
}

TEST_F(GUIScrollGroupTest, ContentThatFitsIsPlacedAtTheGivenWidthByTheGroupRules)
{
    const struct
    {
        const char* name;
        int32_t stretch;
        float wantWidth;
    } cases[] = {
        {"a stretching child takes the view's width", 1, 400},
        {"a fixed child keeps its maximum", 0, 300},
    };
    // Both cases give 400 to content with a maximum of 300. The stretch weight alone decides
    // whether the child takes the other 100, and clientWidth is 400 either way.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<LayoutEntry> content = Box(300, 20, c.stretch);
        Ref<ScrollLayoutGroup> view = View({content});
        view->CalcWidth();
        EXPECT_EQ(view->contentMaxWidth, 300.0f);
        view->ArrangeHorizontal(0, 400);
        EXPECT_FALSE(view->needsHorizontalScrollbar);
        EXPECT_EQ(content->rect.width, c.wantWidth);
        EXPECT_EQ(view->rect.width, 400.0f);
        EXPECT_EQ(view->clientWidth, 400.0f);
    }
}

// An always-shown horizontal bar keeps its room when the content fits, as the view control draws it.
TEST_F(GUIScrollGroupTest, AnAlwaysShownHorizontalBarStaysWhenTheContentFits)
{
    Ref<ScrollLayoutGroup> view = View({Box(300, 20)});
    // Both flags are set in advance. The content of 300 fits in 400, so only alwaysShowHorizontal
    // can keep the other flag from being cleared while arranging.
    view->alwaysShowHorizontal = view->needsHorizontalScrollbar = true;
    view->CalcWidth();
    view->ArrangeHorizontal(0, 400);
    EXPECT_TRUE(view->needsHorizontalScrollbar);
}

TEST_F(GUIScrollGroupTest, AWidthOptionFixesTheViewsWidthAndEndsItsStretching)
{
    Ref<ScrollLayoutGroup> view = View({Box(300, 20)}, Options({GUILayout::Width(150)}));
    view->CalcWidth();
    EXPECT_EQ(view->minWidth, 150.0f);
    EXPECT_EQ(view->maxWidth, 150.0f);
    EXPECT_EQ(view->stretchWidth, 0);
    // The option replaces only what the parent sees. The content's own 300 stays stored apart from
    // it, so a view fixed at 150 can still tell that its content does not fit.
    EXPECT_EQ(view->contentMinWidth, 300.0f);
}

TEST_F(GUIScrollGroupTest, ContentTooTallIsLaidOutAgainBesideTheUnplannedVerticalBar)
{
    // 1000 characters: 50 lines at 200 pixels, 55 at the 182 left beside the bar and its margin.
    Ref<LayoutEntry> text = WrappedText(1000);
    Ref<ScrollLayoutGroup> view = View({text});
    // The four steps run in the order of a layout pass, widths before heights, because the height
    // of wrapped text can only be calculated once its width is arranged.
    view->CalcWidth();
    view->ArrangeHorizontal(0, 200);
    view->CalcHeight();
    EXPECT_EQ(view->contentMinHeight, 500.0f);
    // The parent sees 32, not 500: a scroll view can shrink below its content, so the minimum it
    // reports is capped.
    EXPECT_EQ(view->minHeight, 32.0f);
    // The content of 500 does not fit in 200, so the group takes 15 + 3 off its width, arranges
    // the child again at 182 and recalculates the height. The stored 500 becomes 550, while the
    // group's own rect keeps the full width of 200.
    view->ArrangeVertical(0, 200);
    EXPECT_EQ(text->rect.width, 182.0f);
    EXPECT_EQ(view->clientWidth, 182.0f);
    EXPECT_EQ(view->rect.width, 200.0f);
    EXPECT_EQ(view->contentMinHeight, 550.0f);
    EXPECT_EQ(Describe(text->rect), "(0, 0, 182, 550)");
    EXPECT_EQ(view->clientHeight, 550.0f);
    EXPECT_EQ(view->rect.height, 200.0f);
    EXPECT_FALSE(view->needsVerticalScrollbar);  // the view control decides on its bar itself
}

TEST_F(GUIScrollGroupTest, APlannedHorizontalBarAddsItsRoomToTheHeightBeforeTheCap)
{
    const struct
    {
        const char* name;
        // Only the reported sizes include the bar's room. The cap of 32 applies to the minimum
        // alone: 20 + 17 = 37 gives a minimum of 32 but a maximum of 37.
        float contentHeight;
        float wantMin, wantMax;
    } cases[] = {
        {"10 tall: 10 + 15 + 2, below the cap", 10, 27, 27},
        {"20 tall: 37, the minimum capped", 20, 32, 37},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ScrollLayoutGroup> view = View({Box(300, c.contentHeight)});
        view->CalcWidth();
        view->ArrangeHorizontal(0, 200);
        // The case means nothing without a planned bar, so the test stops here if 300 in 200 did
        // not plan one.
        ASSERT_TRUE(view->needsHorizontalScrollbar);
        view->CalcHeight();
        EXPECT_EQ(view->contentMinHeight, c.contentHeight);
        EXPECT_EQ(view->minHeight, c.wantMin);
        EXPECT_EQ(view->maxHeight, c.wantMax);
        // Placed in what the bar leaves, the content fits.
        view->ArrangeVertical(0, 60);
        // The 17 is the bar's 15 and its top margin of 2. Both contents are shorter than the
        // remaining 43, so clientHeight is the room left and not the content's height.
        EXPECT_EQ(view->clientHeight, 60.0f - 17.0f);
    }
}

TEST_F(GUIScrollGroupTest, ContentUnder32PixelsReportsItsOwnMinimum)
{
    // The 32 is an upper limit and not a floor: 20 and 10 are reported as they are.
    Ref<ScrollLayoutGroup> view = View({Box(20, 10)});
    view->CalcWidth();
    view->ArrangeHorizontal(0, 100);
    view->CalcHeight();
    EXPECT_EQ(view->minWidth, 20.0f);
    EXPECT_EQ(view->minHeight, 10.0f);
}

TEST_F(GUIScrollGroupTest, AGroupWithoutBarStylesTakesNoRoomForThem)
{
    Ref<ScrollLayoutGroup> view = View({Box(300, 20)});
    view->horizontalScrollbar = nullptr;
    view->verticalScrollbar = nullptr;
    // The flag asks for a vertical bar, and the content of 20 does not fit in 10 either. With no
    // style to measure, nothing is taken from the width, so it stays 400 instead of 382.
    view->needsVerticalScrollbar = true;
    view->CalcWidth();
    view->ArrangeHorizontal(0, 400);
    view->CalcHeight();
    view->ArrangeVertical(0, 10);
    EXPECT_EQ(view->clientWidth, 400.0f);
    EXPECT_EQ(view->clientHeight, 20.0f);
}

// ---- GUILayout's scroll views ----

class GUILayoutScrollViewTest : public GUIScrollGroupTest
{
protected:
    // The base SetUp creates the two bars, so it has to run before they are handed to the skin,
    // where GUILayout's shorter forms look for their styles.
    void SetUp() override
    {
        GUIScrollGroupTest::SetUp();
        m_Skin->set_horizontalScrollbar(m_HBar);
        m_Skin->set_verticalScrollbar(m_VBar);
        m_Skin->set_scrollView(VE::GUIStyle::Create());
        // The six setters share one signature, so the braced list has a single member pointer type
        // and each can be called on the skin in turn.
        for (auto setter : {&VE::GUISkin::set_horizontalScrollbarThumb, &VE::GUISkin::set_horizontalScrollbarLeftButton,
                            &VE::GUISkin::set_horizontalScrollbarRightButton, &VE::GUISkin::set_verticalScrollbarThumb,
                            &VE::GUISkin::set_verticalScrollbarUpButton,
                            &VE::GUISkin::set_verticalScrollbarDownButton})
            ((*m_Skin).*setter)(VE::GUIStyle::Create());
    }
    void LayoutPass(VE::EventType type, const std::function<void()>& gui)
    {
        GUILayoutTest::LayoutPass(kClient, type, gui);
    }
};

TEST_F(GUILayoutScrollViewTest, TwentyLabelsScrollInAViewOfFixedSize)
{
    std::vector<Rect> labels;
    Rect view, content;
    auto gui = [&] {
        // The same function runs once for each event. Clearing first drops the layout pass's
        // rectangles, so only those of the repaint are checked.
        labels.clear();
        GUILayout::BeginScrollView(VE::Vector2(), Options({GUILayout::Width(200), GUILayout::Height(50)}));
        // Positions exist only after the layout pass has arranged its groups, so the view's
        // rectangles are read in the repaint.
        if (m_Event->get_type() != VE::EventType::layout)
        {
            view = VE::GUI::GetTopScrollView()->position;
            content = VE::GUI::GetTopScrollView()->viewRect;
        }
        for (int i = 0; i < 20; ++i)
            labels.push_back(GUILayoutUtility::GetRect(VE::GUIContent::TempText(Str("Item 00")),
                                                       m_Skin->get_label()));
        GUILayout::EndScrollView();
    };
    // The layout pass has to come first, since the repaint only reads back what it planned.
    LayoutPass(VE::EventType::layout, gui);
    LayoutPass(VE::EventType::repaint, gui);
    EXPECT_EQ(Describe(view), "(0, 0, 200, 50)");
    // The content is laid out from (0, 0) beside the vertical bar and its margin.
    EXPECT_EQ(Describe(content), "(0, 0, 182, 200)");
    ASSERT_EQ(labels.size(), 20u);
    EXPECT_EQ(Describe(labels[0]), "(0, 0, 182, 10)");
    // Each label is 10 tall, so the last of the twenty starts at 19 * 10 = 190 and the content
    // ends at 200.
    EXPECT_EQ(Describe(labels[19]), "(0, 190, 182, 10)");
}

TEST_F(GUILayoutScrollViewTest, AWidthOptionComesAfterTheStretchWeights)
{
    auto gui = [&] {
        GUILayout::BeginScrollView(VE::Vector2(), Options({GUILayout::Width(100)}));
        GUILayoutUtility::GetRect(30, 10);
        GUILayout::EndScrollView();
    };
    LayoutPass(VE::EventType::layout, gui);
    // The scroll view is the first thing the pass lays out, so it is entry 0 of the client's top
    // group.
    Ref<ScrollLayoutGroup> view =
        managed::As<ScrollLayoutGroup>((*GUILayoutUtility::SelectCache(kClient, false)->topGroup->entries)[0]);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->rect.width, 100.0f);
    // BeginScrollView gives the group its stretch weights before it applies the options. In the
    // other order this would not be 0.
    EXPECT_EQ(view->stretchWidth, 0);
    EXPECT_TRUE(view->resetsCoordinates);
}

TEST_F(GUILayoutScrollViewTest, ANullBackgroundIsAnArgumentError)
{
    Ref<managed::Exception> error;
    LayoutPass(VE::EventType::layout, [&] {
        // The exception is caught inside the pass, so LayoutPass itself ends normally, and the
        // error is checked afterwards.
        error = CatchManaged([&] {
            GUILayout::BeginScrollView(VE::Vector2(), false, false, m_HBar, m_VBar, nullptr, nullptr);
        });
    });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetClass()->GetName(), "ArgumentNullException");
}
} // namespace guiscrollgrouptest
