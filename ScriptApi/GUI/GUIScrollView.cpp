/*
 * Implements clipped GUI groups and scroll views, with scrolling state kept between events.
 * BeginScrollView fetches the state by control ID, pushes it on a stack, runs the needed
 * scrollbars and pushes a clip shifted by the scroll position; EndScrollView undoes both pushes
 * and handles the wheel. The wheel, ScrollTo and ScrollTowards cannot change the position the
 * caller holds, so they store a new one in the state and set apply, which the next BeginScrollView
 * for that ID picks up. Begin and end calls must pair up, since both stacks rely on it.
 */
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/SliderHandler.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/GUI/GUIScrollGroup.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using Str = GUI::Str;
using Tex = GUI::Tex;
using Content = GUI::Content;
using Style = GUI::Style;

// The states of the scroll views now open, innermost on top; null until first use.
Ref<GenericStack> GUI::s_ScrollViewStates;

// Named, not anonymous: jumbo batches put this file beside the other GUI files, whose helpers have these names.
namespace scrollview {

constexpr int32_t kPassiveFocus = 2;
// Pixels a scroll-wheel step moves a view.
constexpr float kWheelStep = 20.0f;

EventType CurrentType()
{
    const Ref<Event> event = Event::get_current();
    return event ? event->get_type() : EventType::ignore;
}

bool PointerIn(const Rect& position)
{
    const Ref<Event> event = Event::get_current();
    return event && position.Contains(event->get_mousePosition());
}

Style SkinStyle(Style (GUISkin::*getter)() const)
{
    const GUI::Skin skin = GUI::get_skin();
    return skin ? ((*skin).*getter)() : GUIStyle::get_none();
}

Style HorizontalBarStyle() { return SkinStyle(&GUISkin::get_horizontalScrollbar); }
Style VerticalBarStyle() { return SkinStyle(&GUISkin::get_verticalScrollbar); }
Style ViewStyle() { return SkinStyle(&GUISkin::get_scrollView); }

// The three IDs a scrollbar takes (its slider, then its two arrow buttons), for a bar that is not shown: the
// views ask the same number in every event.
void SkipScrollbarIDs()
{
    GUIUtility::GetControlID(GUI::s_SliderHint, kPassiveFocus);
    GUIUtility::GetControlID(GUI::s_RepeatButtonHint, kPassiveFocus);
    GUIUtility::GetControlID(GUI::s_RepeatButtonHint, kPassiveFocus);
}

// The position along an axis whose bar is not shown: a hidden bar holds the view at 0; with the empty style for
// the bar the position is only kept within the content.
float HiddenBar(float value, const Style& bar, float contentSize, float viewSize)
{
    SkipScrollbarIDs();
    if (bar != GUIStyle::get_none())
        return 0.0f;
    // With content of 500 and a view of 200 the range is 0 to 300, so 350 becomes 300; content
    // smaller than the view gives 0.
    return Mathf::Clamp(value, 0.0f, std::max(contentSize - viewSize, 0.0f));
}

} // namespace scrollview

// ---- groups

void GUI::BeginGroup(Rect position) { BeginGroup(position, GUIContent::none, GUIStyle::get_none()); }
void GUI::BeginGroup(Rect position, Str text)
{
    BeginGroup(position, GUIContent::TempText(text), GUIStyle::get_none());
}
void GUI::BeginGroup(Rect position, Tex image)
{
    BeginGroup(position, GUIContent::TempImage(image), GUIStyle::get_none());
}
void GUI::BeginGroup(Rect position, Content content) { BeginGroup(position, content, GUIStyle::get_none()); }
void GUI::BeginGroup(Rect position, Style style) { BeginGroup(position, GUIContent::none, style); }
void GUI::BeginGroup(Rect position, Str text, Style style) { BeginGroup(position, GUIContent::TempText(text), style); }
void GUI::BeginGroup(Rect position, Tex image, Style style)
{
    BeginGroup(position, GUIContent::TempImage(image), style);
}

void GUI::BeginGroup(Rect position, Content content, Style style)
{
    GUIUtility::CheckOnGUI();
    // The ID is taken before any test, so that each event uses up the same number of IDs and later
    // controls keep theirs.
    const int32_t id = GUIUtility::GetControlID(s_BeginGroupHint, scrollview::kPassiveFocus);
    if (content != GUIContent::none || style != GUIStyle::get_none())
    {
        if (scrollview::CurrentType() == EventType::repaint)
        {
            RequireControlArgument(style.Get(), "style");
            style->Draw(position, content, id);
        }
        else if (scrollview::PointerIn(position))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed even for a group that draws nothing, because EndGroup pops in every case.
    GUIClip::Push(position, Vector2(), Vector2(), false);
}

void GUI::EndGroup() { GUIClip::Pop(); }

// ---- scroll views

GenericStack& GUI::ScrollViewStates()
{
    if (!s_ScrollViewStates)
        s_ScrollViewStates = managed::New<GenericStack>();
    return *s_ScrollViewStates;
}

Ref<ScrollViewState> GUI::GetTopScrollView()
{
    GenericStack& states = ScrollViewStates();
    // Null rather than an error with no open view, so ScrollTo does nothing and ScrollTowards
    // returns false there.
    return states.GetCount() == 0 ? nullptr : managed::Cast<ScrollViewState>(states.Peek());
}

void GUI::ScrollTo(Rect position)
{
    if (const Ref<ScrollViewState> top = GetTopScrollView())
        top->ScrollTo(position);
}

bool GUI::ScrollTowards(Rect position, float maxDelta)
{
    const Ref<ScrollViewState> top = GetTopScrollView();
    return top && top->ScrollTowards(position, maxDelta);
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
{
    return BeginScrollView(position, scrollPosition, viewRect, false, false, scrollview::HorizontalBarStyle(),
                           scrollview::VerticalBarStyle(), scrollview::ViewStyle());
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical)
{
    return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                           scrollview::HorizontalBarStyle(), scrollview::VerticalBarStyle(), scrollview::ViewStyle());
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, Style horizontalScrollbar,
                             Style verticalScrollbar)
{
    return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar,
                           scrollview::ViewStyle());
}

// Unlike the shorter overloads, which use the skin's scroll view style, this one draws no
// background.
Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, Style horizontalScrollbar, Style verticalScrollbar)
{
    return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                           horizontalScrollbar, verticalScrollbar, GUIStyle::get_none());
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, Style horizontalScrollbar, Style verticalScrollbar,
                             Style background)
{
    GUIUtility::CheckOnGUI();
    RequireControlArgument(horizontalScrollbar.Get(), "horizontalScrollbar");
    RequireControlArgument(verticalScrollbar.Get(), "verticalScrollbar");
    RequireControlArgument(background.Get(), "background");
    const int32_t id = GUIUtility::GetControlID(s_ScrollViewHint, scrollview::kPassiveFocus);
    const Ref<ScrollViewState> state = GUIUtility::GetStateObject<ScrollViewState>(id);
    // A scroll requested through the state since the last call overrides the caller's argument
    // once; the flag is then cleared so that the caller's own value counts again.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    // Filled in every event, layout included, because EndScrollView and ScrollTowards read these
    // fields. The position stored is the one before the scrollbars act on it below.
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.x, viewRect.y, position.width, position.height);
    ScrollViewStates().Push(state);

    Rect clipRect = position;
    const EventType type = scrollview::CurrentType();
    // In layout, the scrollbars only reserve their IDs and leave the scroll position alone. A used
    // event takes no bar IDs at all.
    if (type == EventType::layout)
    {
        // The IDs the two scrollbars take in the other events.
        scrollview::SkipScrollbarIDs();
        scrollview::SkipScrollbarIDs();
    }
    else if (type != EventType::used)
    {
        GUIStyle& hStyle = *horizontalScrollbar;
        GUIStyle& vStyle = *verticalScrollbar;
        const Style none = GUIStyle::get_none();
        bool needsH = alwaysShowHorizontal;
        bool needsV = alwaysShowVertical;
        // The visible part adds the bar's margin where the clip subtracts it.
        const auto takeHorizontalBar = [&] {
            // With a bar 15 high, a top margin of 1 and a view 200 high, the visible height is 186
            // and the clip height 184.
            state->visibleRect.height = position.height - hStyle.get_fixedHeight() + hStyle.get_margin()->get_top();
            clipRect.height -= hStyle.get_fixedHeight() + hStyle.get_margin()->get_top();
            needsH = true;
        };
        // The horizontal bar is decided first, since it lowers the clip that the vertical test
        // compares with: content 195 high fits a clip of 200 but not one of 184, so both bars
        // appear.
        if (needsH || viewRect.width > clipRect.width)
            takeHorizontalBar();
        if (needsV || viewRect.height > clipRect.height)
        {
            state->visibleRect.width = position.width - vStyle.get_fixedWidth() + vStyle.get_margin()->get_left();
            clipRect.width -= vStyle.get_fixedWidth() + vStyle.get_margin()->get_left();
            needsV = true;
            // The vertical bar's width can make the content too wide in turn.
            if (!needsH && viewRect.width > clipRect.width)
                takeHorizontalBar();
        }

        if (type == EventType::repaint && background != none)
            background->Draw(position, scrollview::PointerIn(position), false, needsH && needsV, false);

        // Either branch takes the three IDs of a bar, and horizontal comes before vertical, so the
        // IDs match those reserved in layout. A needed bar with the empty style also goes to
        // HiddenBar and so still scrolls within the content.
        if (needsH && horizontalScrollbar != none)
            scrollPosition.x = HorizontalScrollbar(
                Rect(position.x, position.y + position.height - hStyle.get_fixedHeight(), clipRect.width,
                     hStyle.get_fixedHeight()),
                scrollPosition.x, clipRect.width, 0.0f, viewRect.width, horizontalScrollbar);
        else
            scrollPosition.x =
                scrollview::HiddenBar(scrollPosition.x, horizontalScrollbar, viewRect.width, position.width);

        if (needsV && verticalScrollbar != none)
            scrollPosition.y = VerticalScrollbar(
                Rect(clipRect.x + clipRect.width + vStyle.get_margin()->get_left(), clipRect.y,
                     vStyle.get_fixedWidth(), clipRect.height),
                scrollPosition.y, clipRect.height, 0.0f, viewRect.height, verticalScrollbar);
        else
            scrollPosition.y =
                scrollview::HiddenBar(scrollPosition.y, verticalScrollbar, viewRect.height, position.height);
    }

    // The offset moves the content against the scroll and cancels the content's own origin,
    // rounded to whole pixels: scroll 30.4 with viewRect.x at 10 gives -40. The clip is pushed in
    // every event type because EndScrollView pops one in every event type.
    GUIClip::Push(clipRect,
                  Vector2(Mathf::Round(-scrollPosition.x - viewRect.x), Mathf::Round(-scrollPosition.y - viewRect.y)),
                  Vector2(), false);
    return scrollPosition;
}

void GUI::EndScrollView() { EndScrollView(true); }

void GUI::EndScrollView(bool handleScrollWheel)
{
    // Peek first: without an open view the stack's error comes before the clip stack is touched.
    GenericStack& states = ScrollViewStates();
    const Ref<ScrollViewState> state = managed::Cast<ScrollViewState>(states.Peek());
    GUIUtility::CheckOnGUI();
    GUIClip::Pop();
    states.Pop();

    const Ref<Event> event = Event::get_current();
    // Only a wheel step with the pointer inside the view goes further. Inner views end first, so
    // an inner one that scrolls uses up the event before its parent tests it.
    if (!handleScrollWheel || !event || event->get_type() != EventType::scrollWheel ||
        !state->position.Contains(event->get_mousePosition()))
        return;
    const Vector2 delta = event->get_delta();
    // A delta of 3 moves the view 60 pixels; from 270, with content of 500 and 200 visible, the
    // result is held at 300.
    state->scrollPosition.x = Mathf::Clamp(state->scrollPosition.x + delta.x * scrollview::kWheelStep, 0.0f,
                                           state->viewRect.width - state->visibleRect.width);
    state->scrollPosition.y = Mathf::Clamp(state->scrollPosition.y + delta.y * scrollview::kWheelStep, 0.0f,
                                           state->viewRect.height - state->visibleRect.height);
    // BeginScrollView has already returned this event's position, so the new one waits for the
    // next call with this ID.
    state->apply = true;
    event->Use();
}

// ---- the state

void ScrollViewState::ScrollTo(Rect target) { ScrollTowards(target, std::numeric_limits<float>::infinity()); }

// Returns whether a move was needed, not whether one was made: a maxDelta of 0 gives true and
// changes nothing. Moves shorter than 0.01 count as none, since the test compares the squared
// length with 0.0001.
bool ScrollViewState::ScrollTowards(Rect target, float maxDelta)
{
    Vector2 d = ScrollNeededToSee(target);
    if (d.get_sqrMagnitude() < 0.0001f)
        return false;
    if (maxDelta == 0.0f)
        return true;
    // Shortens the move but keeps its direction: (30, 40) has length 50, so a maxDelta of 10
    // leaves (6, 8). The infinity passed by ScrollTo leaves it whole.
    if (d.get_magnitude() > maxDelta)
        d = Vector2::op_Multiply(d.get_normalized(), maxDelta);
    scrollPosition = Vector2(scrollPosition.x + d.x, scrollPosition.y + d.y);
    apply = true;
    return true;
}

namespace scrollview {

// One axis of ScrollNeededToSee: the visible span [at, at + size) against the target's, the target shrunk about
// its centre to the span's size when larger; the move kept within the content.
float NeededAlong(float at, float size, float targetAt, float targetSize, float contentAt, float contentSize,
                  float visibleSize, float scrolled)
{
    // A target of 300 at 100 in a span of 200 has an excess of 100 and becomes 200 at 150, which
    // shows its middle part.
    if (targetSize > size)
    {
        const float excess = targetSize - size;
        targetSize -= excess;
        targetAt += excess * 0.5f;
    }
    float move = 0.0f;
    if (targetAt + targetSize > at + size)
        move = targetAt + targetSize - (at + size);
    else if (targetAt < at)
        move = -(at - targetAt);
    // The limits are relative to the present scroll: content of 500 at 0 with 200 visible and 250
    // scrolled allows -250 to 50, so a move of 90 becomes 50. Taking the larger of content and
    // visible size keeps the upper limit from falling below the lower one when the content is
    // small.
    return Mathf::Clamp(move, contentAt - scrolled,
                        std::max(contentSize, visibleSize) + contentAt - visibleSize - scrolled);
}

} // namespace scrollview

Vector2 ScrollViewState::ScrollNeededToSee(Rect target)
{
    // visibleRect starts at the content's origin, so adding the scroll position gives the part of
    // the content now on show.
    const Rect v(visibleRect.x + scrollPosition.x, visibleRect.y + scrollPosition.y, visibleRect.width,
                 visibleRect.height);
    return Vector2(scrollview::NeededAlong(v.x, v.width, target.x, target.width, viewRect.x, viewRect.width,
                                           visibleRect.width, scrollPosition.x),
                   scrollview::NeededAlong(v.y, v.height, target.y, target.height, viewRect.y, viewRect.height,
                                           visibleRect.height, scrollPosition.y));
}

void DeclareGUIScrollClasses(managed::Image& image)
{
    ClassBuilder<ScrollViewState>(image, kNs, "ScrollViewState", managed::kClassSealed).Members();
    // The class is registered as GUIScrollGroup, not under its C++ name. LayoutGroup has to be its
    // parent for CreateGroup's subclass test to accept it.
    ClassBuilder<ScrollLayoutGroup>(image, kNs, "GUIScrollGroup").Parent<LayoutGroup>().Members();
}

void ReleaseGUIScrollStatics() { GUI::s_ScrollViewStates = nullptr; }

} // namespace VelmoEngine
