// GUI's groups and scroll views over the real GUI state and clip stack: which scrollbars a view shows, the
// position it returns, the wheel and the scroll requests carried to the next pass, the clip it pushes, and the
// errors of unbalanced calls.
#include "Runtime/IMGUI/Bindings/Tests/GUIBridgeTestSupport.h"
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>
#include <vector>

using namespace managedguitest;
using VE::GUI;
using VE::Rect;
using VE::Vector2;

namespace guiscrollviewtest
{
// One recorded style draw with its rectangle (both draw rows).
struct Drawn
{
    // The native style's address, which both draw calls deliver and which Native() gives for a
    // managed style.
    intptr_t style;
    Rect position;
};

// The margin defaults to zeros, so the fixture's own bars take exactly their 15 pixels. Tests
// about margins build other bars and pass them in.
Ref<VE::GUIStyle> BarStyle(const char* name, float fixedWidth, float fixedHeight, ::RectOffset margin = {})
{
    Ref<VE::GUIStyle> style = VE::GUIStyle::Create();
    style->set_name(Str(name));
    auto& native = *static_cast<::GUIStyle*>(style->m_Ptr);
    native.m_FixedWidth = fixedWidth;
    native.m_FixedHeight = fixedHeight;
    native.m_Margin = margin;
    return style;
}

// Managed styles are compared by the native object behind them, because that is all a recorded
// draw knows of its style.
intptr_t Native(const Ref<VE::GUIStyle>& style) { return reinterpret_cast<intptr_t>(style->m_Ptr); }

// The skin's scrollbars are 15 pixels thick with buttons of no size; the bar styles are named as the skin's, so
// the style forms find their thumbs and buttons there.
class GUIScrollViewTest : public ManagedGUITest
{
protected:
    void SetUp() override
    {
        ManagedGUITest::SetUp();
        // The list is static and outlives a test, so draws left by an earlier one have to go.
        s_Drawn.clear();
        // Styles are drawn through two engine calls, and both are recorded, so an empty list means
        // that neither was used. This one receives the rectangle by pointer, and the value is
        // copied because the record is read after the call.
        EC::RegisterEngineCall(EC::GUIStyle_INTERNAL_CALL_Internal_Draw2,
                               [](intptr_t style, const Rect* position, managed::Object*, int32_t, bool) {
                                   s_Drawn.push_back({style, *position});
                               });
        EC::RegisterEngineCall(EC::GUIStyle_Internal_Draw,
                               [](managed::Object*, const VE::Internal_DrawArguments* arguments) {
                                   s_Drawn.push_back({reinterpret_cast<intptr_t>(arguments->target),
                                                      arguments->position});
                               });
        m_HBar = BarStyle("horizontalScrollbar", 0, 15);
        m_VBar = BarStyle("verticalScrollbar", 15, 0);
        m_View = VE::GUIStyle::Create();
        // The skin supplies the styles for the forms of BeginScrollView that name none, so a test
        // can ask whether these very styles were drawn.
        m_Skin->set_horizontalScrollbar(m_HBar);
        m_Skin->set_verticalScrollbar(m_VBar);
        m_Skin->set_scrollView(m_View);
        for (auto setter : {&VE::GUISkin::set_horizontalScrollbarThumb, &VE::GUISkin::set_horizontalScrollbarLeftButton,
                            &VE::GUISkin::set_horizontalScrollbarRightButton, &VE::GUISkin::set_verticalScrollbarThumb,
                            &VE::GUISkin::set_verticalScrollbarUpButton,
                            &VE::GUISkin::set_verticalScrollbarDownButton})
            ((*m_Skin).*setter)(VE::GUIStyle::Create());
    }

    // Looks at all draws since s_Drawn was last cleared. A test that runs several passes has to
    // clear the list between them, or an earlier draw answers for a later one.
    bool Drew(const Ref<VE::GUIStyle>& style) const
    {
        for (const Drawn& d : s_Drawn)
            if (d.style == Native(style))
                return true;
        return false;
    }

    // The rectangle of the innermost clip as pushed, in the parent's coordinates.
    static Rect TopClip()
    {
        // An empty clip stack has no top entry and gives an empty rectangle instead.
        const GUIClipEntry* top = GetGUIState().clip->GetTopEntry();
        return top != nullptr ? Rect(top->rect.x, top->rect.y, top->rect.width, top->rect.height) : Rect();
    }

    // Static because the engine calls are replaced by lambdas without captures, which can reach no
    // fixture instance.
    static inline std::vector<Drawn> s_Drawn;
    Ref<VE::GUIStyle> m_HBar, m_VBar, m_View;
};

std::string Describe(const Rect& r)
{
    // Fractions are cut off towards zero, not rounded: 84.9 gives 84. The tests that use it work
    // with whole pixels.
    return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
           ", " + std::to_string(int(r.height)) + ")";
}

// ---- which bars show ----

TEST_F(GUIScrollViewTest, BarsShowWhereTheContentDoesNotFitAndOneBarCanForceTheOther)
{
    // A 100 x 100 view; each bar takes 15 pixels.
    const struct
    {
        const char* name;
        Rect content;
        // One value is passed for both bars, so the last case forces the two together.
        bool always;
        bool wantH, wantV;
        Rect wantClip;
    } cases[] = {
        {"fits", Rect(0, 0, 100, 100), false, false, false, Rect(0, 0, 100, 100)},
        {"a little too wide: the bar makes it too tall", Rect(0, 0, 101, 90), false, true, true, Rect(0, 0, 85, 85)},
        {"too wide, short enough beside the bar", Rect(0, 0, 101, 85), false, true, false, Rect(0, 0, 100, 85)},
        {"a little too tall: the bar makes it too wide", Rect(0, 0, 90, 101), false, true, true, Rect(0, 0, 85, 85)},
        {"too tall, narrow enough beside the bar", Rect(0, 0, 85, 101), false, false, true, Rect(0, 0, 85, 100)},
        {"always shown though it fits", Rect(0, 0, 10, 10), true, true, true, Rect(0, 0, 85, 85)},
    };
    // In the second case 101 does not fit in 100, so the horizontal bar appears and leaves 100 -
    // 15 = 85 in height. The content's 90 no longer fits there, and the vertical bar follows. In
    // the third case the content is exactly 85 tall, which still fits, so the clip keeps its full
    // width.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Drawn.clear();
        Rect clip;
        Pass(VE::EventType::repaint, [&] {
            GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(), c.content, c.always, c.always);
            // The clip is read between the two calls because EndScrollView pops it again.
            clip = TopClip();
            GUI::EndScrollView();
        });
        EXPECT_EQ(Drew(m_HBar), c.wantH);
        EXPECT_EQ(Drew(m_VBar), c.wantV);
        EXPECT_EQ(Describe(clip), Describe(c.wantClip));
    }
}

TEST_F(GUIScrollViewTest, TheBarsSitAtTheBottomAndRightAndTheVisiblePartAddsTheirMargins)
{
    // The replaced bars keep the skin's names, which is how their thumbs and buttons are found.
    // They are passed to the view directly, and the skin still holds the ones without margins.
    m_HBar = BarStyle("horizontalScrollbar", 0, 15, ::RectOffset{0, 0, 2, 0});
    m_VBar = BarStyle("verticalScrollbar", 15, 0, ::RectOffset{3, 0, 0, 0});
    Rect clip, visible;
    Pass(VE::EventType::repaint, [&] {
        GUI::BeginScrollView(Rect(10, 20, 100, 100), Vector2(), Rect(0, 0, 300, 300), m_HBar, m_VBar);
        clip = TopClip();
        visible = GUI::GetTopScrollView()->visibleRect;
        GUI::EndScrollView();
    });
    // 100 less the bar's 15 and its margin of 3 is 82 wide, and 100 less 15 and 2 is 83 tall.
    EXPECT_EQ(Describe(clip), "(10, 20, 82, 83)");
    // The clip subtracts the margins, the visible part adds them.
    EXPECT_EQ(Describe(visible), "(0, 0, 88, 87)");
    std::vector<std::string> bars;
    // The background and the thumbs may be recorded too, so only draws with the two bar styles are
    // kept.
    for (const Drawn& d : s_Drawn)
        if (d.style == Native(m_HBar) || d.style == Native(m_VBar))
            bars.push_back(Describe(d.position));
    // Horizontal along the bottom, as wide as the clip; vertical right of the clip after its margin.
    EXPECT_EQ(bars, (std::vector<std::string>{"(10, 105, 82, 15)", "(95, 20, 15, 83)"}));
}

TEST_F(GUIScrollViewTest, AViewThatFitsShowsNoBarsReturnsZeroAndTakesTheSameControlIDs)
{
    // The ID of a control after the view: the same whichever bars the view showed, and in the layout event.
    struct Run
    {
        int32_t idAfter = 0;
        Vector2 returned;
        bool bars = false;
    };
    auto run = [&](VE::EventType type, Rect content) {
        Run r;
        // Each run has to judge only its own draws, since the three share one list.
        s_Drawn.clear();
        Pass(type, [&] {
            r.returned = GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(30, 40), content);
            GUI::EndScrollView();
            // The hint is the same in each run, so the ID can differ only if the view itself took
            // a different number of IDs. A view that skipped the IDs of hidden bars would shift
            // those of all later controls whenever a bar came or went.
            r.idAfter = VE::GUIUtility::GetControlID(2);
        });
        r.bars = Drew(m_HBar) || Drew(m_VBar);
        return r;
    };
    const Run fits = run(VE::EventType::repaint, Rect(0, 0, 50, 50));
    const Run both = run(VE::EventType::repaint, Rect(0, 0, 300, 300));
    const Run layout = run(VE::EventType::layout, Rect(0, 0, 300, 300));
    EXPECT_EQ(fits.idAfter, both.idAfter);
    EXPECT_EQ(fits.idAfter, layout.idAfter);
    EXPECT_FALSE(fits.bars);
    EXPECT_TRUE(both.bars);
    // The hidden bars hold the view at 0; the shown ones keep the position; the layout event hands it back.
    EXPECT_EQ(fits.returned.x, 0.0f);
    EXPECT_EQ(fits.returned.y, 0.0f);
    // Both bars leave 85 of the 300 visible, so positions up to 215 are allowed and 30 and 40 pass
    // unchanged.
    EXPECT_EQ(both.returned.x, 30.0f);
    EXPECT_EQ(both.returned.y, 40.0f);
    EXPECT_EQ(layout.returned.x, 30.0f);
    EXPECT_EQ(layout.returned.y, 40.0f);
}

TEST_F(GUIScrollViewTest, WithTheEmptyStyleForBarsNoneIsDrawnAndThePositionIsOnlyKeptInTheContent)
{
    const Ref<VE::GUIStyle> none = VE::GUIStyle::get_none();
    const struct
    {
        const char* name;
        Vector2 scroll;
        Vector2 want;
    } cases[] = {
        {"inside the content", Vector2(50, 20), Vector2(50, 20)},
        {"past the end", Vector2(500, 500), Vector2(200, 100)},
        {"before the start", Vector2(-5, -5), Vector2(0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Drawn.clear();
        Vector2 returned;
        Rect clip;
        Pass(VE::EventType::repaint, [&] {
            // With the empty style a bar takes no room, so all 100 pixels stay visible and the
            // limits are 300 - 100 = 200 across and 200 - 100 = 100 down. That is why (500, 500)
            // comes back as (200, 100), while negative values become 0.
            returned = GUI::BeginScrollView(Rect(0, 0, 100, 100), c.scroll, Rect(0, 0, 300, 200), false, false, none,
                                            none);
            clip = TopClip();
            GUI::EndScrollView();
        });
        EXPECT_EQ(returned.x, c.want.x);
        EXPECT_EQ(returned.y, c.want.y);
        EXPECT_TRUE(s_Drawn.empty());
        EXPECT_EQ(Describe(clip), "(0, 0, 100, 100)");
    }
}

TEST_F(GUIScrollViewTest, TheContentIsPlacedFromTheViewsCornerLessTheScrollPosition)
{
    Vector2 origin;
    Pass(VE::EventType::repaint, [&] {
        GUI::BeginScrollView(Rect(10, 20, 100, 100), Vector2(30.4f, 40.6f), Rect(5, 0, 300, 300));
        // Takes the content's point (0, 0) back to the coordinates outside the view, so it has to
        // run while the view's clip is on the stack. The content rectangle starts at x = 5, which
        // shifts the point left by another 5.
        origin = VE::GUIClip::Unclip(Vector2(0, 0));
        GUI::EndScrollView();
    });
    // Offsets are rounded: -30.4 - 5 to -35, -40.6 to -41.
    EXPECT_EQ(origin.x, 10.0f - 35.0f);
    EXPECT_EQ(origin.y, 20.0f - 41.0f);
}

TEST_F(GUIScrollViewTest, TheLayoutAndUsedEventsClipToTheWholeViewAndDrawNothing)
{
    for (const VE::EventType type : {VE::EventType::layout, VE::EventType::used})
    {
        SCOPED_TRACE(int(type));
        s_Drawn.clear();
        Rect clip;
        Pass(type, [&] {
            // On a repaint this content would need both bars and shrink the clip to 85 x 85. These
            // two events keep the full 100 x 100.
            GUI::BeginScrollView(Rect(10, 20, 100, 100), Vector2(), Rect(0, 0, 300, 300));
            clip = TopClip();
            GUI::EndScrollView();
        });
        EXPECT_EQ(Describe(clip), "(10, 20, 100, 100)");
        EXPECT_TRUE(s_Drawn.empty());
    }
}

TEST_F(GUIScrollViewTest, TheBackgroundIsDrawnOnRepaintOnlyAndNotByTheFormWithoutOne)
{
    Pass(VE::EventType::repaint, [&] {
        GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(), Rect(0, 0, 50, 50));
        GUI::EndScrollView();
    });
    EXPECT_TRUE(Drew(m_View));
    // Without clearing, the background drawn by the first pass would still be found after the
    // second.
    s_Drawn.clear();
    Pass(VE::EventType::repaint, [&] {
        // This form takes bar styles but no background, and it does not fall back to the skin's
        // scrollView style.
        GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(), Rect(0, 0, 50, 50), false, false, m_HBar, m_VBar);
        GUI::EndScrollView();
    });
    EXPECT_FALSE(Drew(m_View));
}

// ---- the wheel and scroll requests ----

TEST_F(GUIScrollViewTest, TheWheelOverTheViewScrollsTwentyPixelsAStepFromTheNextPass)
{
    const struct
    {
        const char* name;
        Vector2 mouse, delta;
        bool used;
        // Three steps are 3 * 20 = 60. Twenty steps would be 400, but 300 of content less the 100
        // visible allows 200. The mouse at x = 150 is outside the 100 wide view, so that event
        // stays unused and nothing moves.
        float wantY;
    } cases[] = {
        {"three steps down", Vector2(0, 0), Vector2(0, 3), true, 60},
        {"past the end: the content less the visible height", Vector2(50, 50), Vector2(0, 20), true, 200},
        {"outside the view", Vector2(150, 50), Vector2(0, 3), false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Event->set_delta(c.delta);
        // 85 wide content in a 100 x 100 view: the vertical bar only.
        auto view = [&] {
            // The caller passes zero each time, so any other position that comes back was carried
            // over by the view's own state.
            const Vector2 p = GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(), Rect(0, 0, 85, 300));
            GUI::EndScrollView();
            return p;
        };
        // The wheel is handled in EndScrollView, after this pass's position has been returned, so
        // the result is ignored here and read in the next pass.
        Pass(VE::EventType::scrollWheel, c.mouse, [&] { view(); });
        EXPECT_EQ(EventTypeNow() == VE::EventType::used, c.used);
        Vector2 next;
        // The position is carried over once: this pass returns the scrolled value, and the one
        // after it returns the caller's zero.
        Pass(VE::EventType::repaint, [&] { next = view(); });
        EXPECT_EQ(next.x, 0.0f);
        EXPECT_EQ(next.y, c.wantY);
        // The pass after takes the caller's position again.
        Pass(VE::EventType::repaint, [&] { next = view(); });
        EXPECT_EQ(next.y, 0.0f);
    }
}

TEST_F(GUIScrollViewTest, EndScrollViewWithoutTheWheelLeavesTheEventAlone)
{
    // The mouse is over the view and the delta would scroll it by 60, so only the false argument
    // keeps the event from being used.
    m_Event->set_delta(Vector2(0, 3));
    Pass(VE::EventType::scrollWheel, Vector2(10, 10), [&] {
        GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(), Rect(0, 0, 85, 300));
        GUI::EndScrollView(false);
    });
    EXPECT_EQ(EventTypeNow(), VE::EventType::scrollWheel);
}

// A 100 x 100 view of 85 x 400 content: the vertical bar only, 100 pixels visible.
class GUIScrollRequestTest : public GUIScrollViewTest
{
protected:
    // One repaint pass running inside between the view's calls; returns what the view returned.
    Vector2 View(Vector2 scroll, const std::function<void()>& inside = [] {})
    {
        Vector2 returned;
        Pass(VE::EventType::repaint, [&] {
            // The position is returned before inside runs, so a request made there never shows in
            // this call's result. Tests call View a second time to see it.
            returned = GUI::BeginScrollView(Rect(0, 0, 100, 100), scroll, Rect(0, 0, 85, 400));
            inside();
            GUI::EndScrollView();
        });
        return returned;
    }
};

TEST_F(GUIScrollRequestTest, ScrollToShowsTheRectangleFromTheNextPass)
{
    const struct
    {
        const char* name;
        Rect target;
        // The second target ends at 170, and 170 - 100 = 70 brings that edge to the bottom. The
        // third has its middle at 350, and 350 - 50 = 300 centres it. The last would need 610 -
        // 100 = 510 and is held at 400 - 100 = 300, the furthest position.
        float wantY;
    } cases[] = {
        {"already visible: nothing changes", Rect(0, 10, 10, 10), 0},
        {"below: its bottom edge at the view's", Rect(0, 150, 10, 20), 70},
        {"larger than the view: centred", Rect(0, 200, 10, 300), 300},
        {"past the content: kept inside", Rect(0, 600, 10, 10), 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first pass only makes the request. The second starts from zero again, so what it
        // returns comes from the request alone.
        View(Vector2(), [&] { GUI::ScrollTo(c.target); });
        EXPECT_EQ(View(Vector2()).y, c.wantY);
    }
}

TEST_F(GUIScrollRequestTest, ScrollTowardsMovesAtMostMaxDeltaPerCall)
{
    std::vector<bool> answers;
    float y = 0;
    View(Vector2(), [&] {
        // The target ends at 200 and would need a position of 100. Three calls of at most 5 reach
        // 15, and each answers true because it still had somewhere to go.
        for (int i = 0; i < 3; ++i)
            answers.push_back(GUI::ScrollTowards(Rect(0, 190, 10, 10), 5));
        // Unlike the returned position, the view's state moves at once, so the steps of one pass
        // add up: 5, 10, 15.
        y = GUI::GetTopScrollView()->scrollPosition.y;
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(y, 15.0f);
    // This pass also uses up the carried position, so the next view starts from 0 again.
    EXPECT_EQ(View(Vector2()).y, 15.0f);

    // Nothing to do, and a zero step: true while something is left, but nothing moves.
    bool visible = true, zeroStep = false;
    View(Vector2(), [&] {
        visible = GUI::ScrollTowards(Rect(0, 10, 10, 10), 5);
        // The answer tells whether the target is still out of view, not whether this call moved
        // anything: with a step of 0 it is true and the position stays 0.
        zeroStep = GUI::ScrollTowards(Rect(0, 190, 10, 10), 0);
        y = GUI::GetTopScrollView()->scrollPosition.y;
    });
    EXPECT_FALSE(visible);
    EXPECT_TRUE(zeroStep);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(GUIScrollRequestTest, RequestsWithoutAnOpenViewDoNothing)
{
    // Starts as true so that the false checked below has to come from ScrollTowards.
    bool moved = true;
    Ref<VE::ScrollViewState> top;
    Pass(VE::EventType::repaint, [&] {
        GUI::ScrollTo(Rect(0, 500, 10, 10));
        moved = GUI::ScrollTowards(Rect(0, 500, 10, 10), 5);
        top = GUI::GetTopScrollView();
    });
    EXPECT_FALSE(moved);
    EXPECT_EQ(top, nullptr);
}

// ---- groups ----

TEST_F(GUIScrollViewTest, AGroupClipsAndPlacesItsContentFromItsCorner)
{
    Rect clip;
    Vector2 origin;
    size_t inside = 0, after = 0;
    Pass(VE::EventType::repaint, [&] {
        GUI::BeginGroup(Rect(30, 40, 50, 60));
        clip = TopClip();
        // A point inside the group counts from its corner: (5, 5) in a group at (30, 40) lies at
        // (35, 45) outside.
        origin = VE::GUIClip::Unclip(Vector2(5, 5));
        // The pass pushes a clip of its own, so the group's is the second. After EndGroup the
        // count has to be back at 1, or the clips of later controls would be nested wrongly.
        inside = GetGUIState().clip->GetCount();
        GUI::EndGroup();
        after = GetGUIState().clip->GetCount();
    });
    EXPECT_EQ(Describe(clip), "(30, 40, 50, 60)");
    EXPECT_EQ(origin.x, 35.0f);
    EXPECT_EQ(origin.y, 45.0f);
    EXPECT_EQ(inside, 2u);
    EXPECT_EQ(after, 1u);  // the pass's own
}

TEST_F(GUIScrollViewTest, AGroupDrawsAndTakesTheMouseOnlyWithContentOrStyle)
{
    const Ref<VE::GUIStyle> style = VE::GUIStyle::Create();
    const struct
    {
        const char* name;
        // Each case calls a different overload of BeginGroup, so the table holds the call itself
        // rather than its arguments.
        std::function<void(Rect)> begin;
        bool draws;
    } cases[] = {
        {"nothing", [](Rect r) { GUI::BeginGroup(r); }, false},
        {"a text with the empty style", [](Rect r) { GUI::BeginGroup(r, Str("title")); }, true},
        {"a style", [&](Rect r) { GUI::BeginGroup(r, style); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Drawn.clear();
        // The mouse at (35, 45) is inside the group's rectangle in both passes, so the cases
        // differ only in content and style.
        Pass(VE::EventType::repaint, Vector2(35, 45), [&] {
            c.begin(Rect(30, 40, 50, 60));
            GUI::EndGroup();
        });
        EXPECT_EQ(!s_Drawn.empty(), c.draws);
        bool mouseUsed = false;
        Pass(VE::EventType::mouseDown, Vector2(35, 45), [&] {
            // The flag is cleared right before the group and read before the pass ends, so it
            // tells about this group alone.
            VE::GUIUtility::set_mouseUsed(false);
            c.begin(Rect(30, 40, 50, 60));
            GUI::EndGroup();
            mouseUsed = VE::GUIUtility::get_mouseUsed();
        });
        EXPECT_EQ(mouseUsed, c.draws);
    }
}

// ---- errors ----

TEST_F(GUIScrollViewTest, EndScrollViewWithoutAViewRaisesTheStacksErrorBeforeTouchingTheClip)
{
    Ref<managed::Exception> error;
    size_t clipsAfter = 0;
    Pass(VE::EventType::repaint, [&] {
        // The open group puts a second clip on the stack. If EndScrollView popped a clip before it
        // looked for its view, the group's would go and the count below would be 1.
        GUI::BeginGroup(Rect(0, 0, 50, 50));
        // Catching the exception here lets the pass go on to EndGroup, which still finds its own
        // clip.
        error = CatchManaged([] { GUI::EndScrollView(); });
        clipsAfter = GetGUIState().clip->GetCount();
        GUI::EndGroup();
    });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetClass()->GetName(), "InvalidOperationException");
    EXPECT_EQ(error->GetMessageUtf8(), "Stack empty.");
    EXPECT_EQ(clipsAfter, 2u);  // the pass's and the group's
}

TEST_F(GUIScrollViewTest, NullStylesAndCallsOutsideAPassAreArgumentErrors)
{
    const struct
    {
        const char* name;
        // The calls are stored and run later, so each one throws inside the pass below and not
        // while the table is built.
        std::function<void()> call;
        const char* exception;
    } cases[] = {
        {"a null horizontal bar style",
         [&] { GUI::BeginScrollView(Rect(0, 0, 10, 10), Vector2(), Rect(0, 0, 5, 5), nullptr, m_VBar); },
         "ArgumentNullException"},
        {"a null background",
         [&] { GUI::BeginScrollView(Rect(0, 0, 10, 10), Vector2(), Rect(), false, false, m_HBar, m_VBar, nullptr); },
         "ArgumentNullException"},
        {"a group's null style on repaint", [] { GUI::BeginGroup(Rect(0, 0, 10, 10), Str("x"), nullptr); },
         "ArgumentNullException"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<managed::Exception> error;
        size_t clips = 0;
        Pass(VE::EventType::repaint, [&] {
            error = CatchManaged(c.call);
            // Counted after the exception and still inside the pass, where the only clip is the
            // pass's own. A clip pushed before the check would have no matching End call and would
            // remain.
            clips = GetGUIState().clip->GetCount();
        });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetClass()->GetName(), c.exception);
        EXPECT_EQ(clips, 1u);  // nothing pushed
    }
    // Outside a pass.
    const Ref<managed::Exception> outside =
        CatchManaged([] { GUI::BeginScrollView(Rect(0, 0, 10, 10), Vector2(), Rect()); });
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->GetClass()->GetName(), "ArgumentException");
}

// ---- through the dispatcher ----

int s_Repaints = 0;

// Closes a scroll view it never opened.
class UnbalancedScrollViewProbe : public VE::MonoBehaviour
{
    VELMO_SCRIPT("", UnbalancedScrollViewProbe, VE::MonoBehaviour)

    void OnGUI()
    {
        // OnGUI runs for other events as well, such as the layout before a repaint. Only repaints
        // are counted, and the count goes up before the call below throws, or it would stay at 0.
        if (VE::Event::get_current()->get_type() == VE::EventType::repaint)
            ++s_Repaints;
        GUI::EndScrollView();
    }
};

// Declares the probe in the test script image when the program starts, so the dispatcher test can
// find the class by its name.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<UnbalancedScrollViewProbe>(image);
});

// Runs on the bridge fixture because the test needs the real dispatcher to call OnGUI on a
// component, instead of a pass started by hand.
class GUIScrollViewDispatchTest : public guibridgetest::GUIBridgeTest
{
protected:
    void TearDown() override
    {
        // The probe would throw on each further event, so its object is destroyed before the base
        // fixture goes down. The pointer is still null if the test ended before creating it.
        if (m_GameObject != nullptr)
            DestroyObjectChecked(m_GameObject);
        GUIBridgeTest::TearDown();
    }
    GameObject* m_GameObject = nullptr;
};

TEST_F(GUIScrollViewDispatchTest, AnUnbalancedEndScrollViewIsLoggedAndTheNextPassRuns)
{
    // The typed null ends the list of component names, so the object starts with a Transform only.
    m_GameObject = CreateGameObject(EngineString("probe"), "Transform", static_cast<const char*>(nullptr));
    EngineString failure;
    // The test cannot go on without the probe, so it stops here and prints the reason that
    // AddComponent gave.
    ASSERT_NE(AddComponent(*m_GameObject, MonoBehaviour::kClassID,
                           ToScriptingClass(monotest::FindScriptClass("UnbalancedScrollViewProbe")), &failure),
              nullptr)
        << failure.c_str();
    // The counter is a global and keeps its value between runs of the test in one process.
    s_Repaints = 0;
    GetGUIEventDispatcher().Repaint();
    // The probe throws in the first repaint. A count of 2 shows that the exception neither stopped
    // the dispatcher nor kept the script from being called again.
    GetGUIEventDispatcher().Repaint();
    EXPECT_EQ(s_Repaints, 2);
    EXPECT_TRUE(m_Log->Contains("Stack empty.")) << m_Log->Console();
}
} // namespace guiscrollviewtest
