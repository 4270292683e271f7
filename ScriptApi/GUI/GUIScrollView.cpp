#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/GUI/GUIScrollGroup.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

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

// The views read fixed sizes and margins of their styles: a missing one is the caller's error.
void RequireStyle(const Style& style, const char* name)
{
    if (!style)
        managed::Raise(
            managed::New<managed::ArgumentNullException>(std::string("Value cannot be null.\nParameter name: ") + name));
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

float HorizontalBar(Rect position, float value, float size, float leftValue, float rightValue, const Style& style)
{
    (void)position, (void)size, (void)leftValue, (void)rightValue, (void)style;
    SkipScrollbarIDs();
    return value;
}

float VerticalBar(Rect position, float value, float size, float topValue, float bottomValue, const Style& style)
{
    (void)position, (void)size, (void)topValue, (void)bottomValue, (void)style;
    SkipScrollbarIDs();
    return value;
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
    const int32_t id = GUIUtility::GetControlID(s_BeginGroupHint, scrollview::kPassiveFocus);
    if (content != GUIContent::none || style != GUIStyle::get_none())
    {
        if (scrollview::CurrentType() == EventType::repaint)
        {
            scrollview::RequireStyle(style, "style");
            style->Draw(position, content, id);
        }
        else if (scrollview::PointerIn(position))
            GUIUtility::set_mouseUsed(true);
    }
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
    (void)alwaysShowHorizontal, (void)alwaysShowVertical, (void)background;
    GUIUtility::CheckOnGUI();
    scrollview::RequireStyle(horizontalScrollbar, "horizontalScrollbar");
    scrollview::RequireStyle(verticalScrollbar, "verticalScrollbar");
    scrollview::RequireStyle(background, "background");
    const int32_t id = GUIUtility::GetControlID(s_ScrollViewHint, scrollview::kPassiveFocus);
    const Ref<ScrollViewState> state = GUIUtility::GetStateObject<ScrollViewState>(id);
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.x, viewRect.y, position.width, position.height);
    ScrollViewStates().Push(state);
    (void)&scrollview::HorizontalBar, (void)&scrollview::VerticalBar;
    GUIClip::Push(position, Vector2(), Vector2(), false);
    return scrollPosition;
}

void GUI::EndScrollView() { EndScrollView(true); }

void GUI::EndScrollView(bool handleScrollWheel)
{
    (void)handleScrollWheel;
    ScrollViewStates().Peek();
    GUIUtility::CheckOnGUI();
    GUIClip::Pop();
    ScrollViewStates().Pop();
}

// ---- the state

void ScrollViewState::ScrollTo(Rect target) { ScrollTowards(target, std::numeric_limits<float>::infinity()); }

bool ScrollViewState::ScrollTowards(Rect target, float maxDelta)
{
    (void)target, (void)maxDelta;
    return false;
}

Vector2 ScrollViewState::ScrollNeededToSee(Rect target)
{
    (void)target;
    return Vector2();
}

void DeclareGUIScrollClasses(managed::Image& image)
{
    ClassBuilder<ScrollViewState>(image, kNs, "ScrollViewState", managed::kClassSealed).Members();
    ClassBuilder<ScrollLayoutGroup>(image, kNs, "GUIScrollGroup").Parent<LayoutGroup>().Members();
}

void ReleaseGUIScrollStatics() { GUI::s_ScrollViewStates = nullptr; }

} // namespace VelmoEngine
