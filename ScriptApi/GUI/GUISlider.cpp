/*
 * Turns a slider or scrollbar call into the control's new value. Plain sliders take a control ID
 * and go to Slider with size 0; scrollbars gather four styles and go to Scroller, which cuts the
 * rectangle into a track and two arrows, runs Slider on the track, then applies the arrows and
 * clamps. Holding an arrow repeats through state shared between scrollbars: the ID of the one
 * being held and the time its next step is due. That time comes from Now, which a settable source
 * can override.
 */
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Math/Mathf.h"

#include <string>
#include <utility>

namespace VelmoEngine {

using managed::Ref;
using Style = GUI::Style;

managed::Ref<GUI::NowSource> GUI::s_NowSource;

managed::Ref<GUI::NowSource> GUI::get_nowSource() { return s_NowSource; }
void GUI::set_nowSource(managed::Ref<NowSource> value) { s_NowSource = std::move(value); }
managed::DateTime GUI::Now() { return s_NowSource ? s_NowSource->Invoke() : SystemClock::get_now(); }

// Named, not anonymous: jumbo batches put this file beside the other GUI files.
namespace scrollbar {

// Callers dereference the result unchecked, so a missing skin has to raise here.
Ref<GUISkin> CurrentSkin()
{
    Ref<GUISkin> skin = GUI::get_skin();
    if (!skin)
        managed::Raise(managed::New<managed::NullReferenceException>("The GUI has no skin."));
    return skin;
}

// The style form's companions: the skin's styles named style's name + suffix (the error style when missing).
Style Companion(const Ref<GUISkin>& skin, const Style& style, const char16_t* suffix)
{
    // A style named "horizontalScrollbar" with the suffix "leftbutton" asks for
    // "horizontalScrollbarleftbutton", which still finds the built-in style because skin lookups
    // ignore case. A null name leaves the suffix alone as the name.
    const Ref<managed::String> name = style->get_name();
    std::u16string text = name ? name->GetChars() : std::u16string();
    text += suffix;
    return skin->GetStyle(managed::String::FromUtf16(text));
}

} // namespace scrollbar

namespace scrollbar {

// A slider with no thumb size, under its own control ID.
float PlainSlider(Rect position, float value, float start, float end, Style slider, Style thumb, bool horiz)
{
    GUIUtility::CheckOnGUI();
    // Slider takes the ID from its caller, so it is obtained here; Scroller likewise obtains its
    // own.
    const int32_t id = GUIUtility::GetControlID(GUI::s_SliderHint, 0, position);
    return GUI::Slider(position, value, 0.0f, start, end, std::move(slider), std::move(thumb), horiz, id);
}

} // namespace scrollbar

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
{
    Ref<GUISkin> skin = scrollbar::CurrentSkin();
    return scrollbar::PlainSlider(position, value, leftValue, rightValue, skin->get_horizontalSlider(),
                                  skin->get_horizontalSliderThumb(), true);
}
float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Style slider, Style thumb)
{
    return scrollbar::PlainSlider(position, value, leftValue, rightValue, slider, thumb, true);
}
float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue)
{
    Ref<GUISkin> skin = scrollbar::CurrentSkin();
    return scrollbar::PlainSlider(position, value, topValue, bottomValue, skin->get_verticalSlider(),
                                  skin->get_verticalSliderThumb(), false);
}
float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue, Style slider, Style thumb)
{
    return scrollbar::PlainSlider(position, value, topValue, bottomValue, slider, thumb, false);
}

float GUI::Slider(Rect position, float value, float size, float start, float end, Style slider, Style thumb,
                  bool horiz, int32_t id)
{
    GUIUtility::CheckOnGUI();
    return SliderHandler(position, value, size, start, end, std::move(slider), std::move(thumb), horiz, id).Handle();
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
{
    Ref<GUISkin> skin = scrollbar::CurrentSkin();
    return Scroller(position, value, size, leftValue, rightValue, skin->get_horizontalScrollbar(),
                    skin->get_horizontalScrollbarThumb(), skin->get_horizontalScrollbarLeftButton(),
                    skin->get_horizontalScrollbarRightButton(), true);
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               Style style)
{
    Ref<GUISkin> skin = scrollbar::CurrentSkin();
    // Must precede Companion, which reads the style's name without a null check.
    RequireControlArgument(style.Get(), "style");
    return Scroller(position, value, size, leftValue, rightValue, style, scrollbar::Companion(skin, style, u"thumb"),
                    scrollbar::Companion(skin, style, u"leftbutton"), scrollbar::Companion(skin, style, u"rightbutton"),
                    true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
{
    Ref<GUISkin> skin = scrollbar::CurrentSkin();
    return Scroller(position, value, size, topValue, bottomValue, skin->get_verticalScrollbar(),
                    skin->get_verticalScrollbarThumb(), skin->get_verticalScrollbarUpButton(),
                    skin->get_verticalScrollbarDownButton(), false);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, Style style)
{
    Ref<GUISkin> skin = scrollbar::CurrentSkin();
    RequireControlArgument(style.Get(), "style");
    return Scroller(position, value, size, topValue, bottomValue, style, scrollbar::Companion(skin, style, u"thumb"),
                    scrollbar::Companion(skin, style, u"upbutton"), scrollbar::Companion(skin, style, u"downbutton"),
                    false);
}

float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, Style slider,
                    Style thumb, Style leftButton, Style rightButton, bool horiz)
{
    GUIUtility::CheckOnGUI();
    RequireControlArgument(leftButton.Get(), "leftButton");
    RequireControlArgument(rightButton.Get(), "rightButton");
    // One ID serves the track and both arrows, and ScrollerRepeatButton uses it to tell which
    // scrollbar is held.
    const int32_t id = GUIUtility::GetControlID(s_SliderHint, 2, position);
    Rect track, minButton, maxButton;
    if (horiz)
    {
        // With x 10, width 200 and arrows 15 wide, the track starts at 25 and is 170 wide, and the
        // right arrow starts at 195. An arrow whose fixed width is 0 takes nothing from the track.
        const float left = leftButton->get_fixedWidth();
        const float right = rightButton->get_fixedWidth();
        track = Rect(position.x + left, position.y, position.width - left - right, position.height);
        minButton = Rect(position.x, position.y, left, position.height);
        maxButton = Rect(position.x + position.width - right, position.y, right, position.height);
    }
    else
    {
        // In the vertical layout leftButton is the top arrow and rightButton the bottom one.
        const float top = leftButton->get_fixedHeight();
        const float bottom = rightButton->get_fixedHeight();
        track = Rect(position.x, position.y + top, position.width, position.height - top - bottom);
        minButton = Rect(position.x, position.y, position.width, top);
        maxButton = Rect(position.x, position.y + position.height - bottom, position.width, bottom);
    }
    value = Slider(track, value, size, leftValue, rightValue, slider, thumb, horiz, id);

    Ref<Event> event = Event::get_current();
    // Sampled before the arrows run, because they may turn this same event into a used one and its
    // original type would be lost.
    const bool wasMouseUp = event && event->get_type() == EventType::mouseUp;
    // Makes the first arrow move the value towards leftValue whichever end is larger: for 0 to 100
    // it subtracts the step, for 100 to 0 it adds it.
    const float sign = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollerRepeatButton(id, minButton, leftButton))
        value -= s_ScrollStepSize * sign;
    if (ScrollerRepeatButton(id, maxButton, rightButton))
        value += s_ScrollStepSize * sign;
    // A release the arrows used ends the hold: the next press is a first click again.
    if (wasMouseUp && event->get_type() == EventType::used)
        s_ScrollControlID = 0;
    // The size is taken off the larger end: with size 20, both 0 to 100 and 100 to 0 confine the
    // value to 0 through 80.
    if (leftValue < rightValue)
        return Mathf::Clamp(value, leftValue, rightValue - size);
    return Mathf::Clamp(value, rightValue, leftValue - size);
}

// Returns true on the calls where a held arrow should move the value. With calls at 0, 100, 250,
// 260 and 300 ms into a hold, steps fall at 0, 250 and 300, since the step at 250 makes the next
// one due at 280.
bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, Style style)
{
    bool result = false;
    if (DoRepeatButton(rect, GUIContent::none, style, 2))
    {
        // Both arrows of a scrollbar pass the same ID, so moving from one to the other within a
        // hold carries on the repeat timing.
        const bool firstClick = s_ScrollControlID != scrollerID;
        s_ScrollControlID = scrollerID;
        const managed::DateTime now = Now();
        if (firstClick)
        {
            result = true;
            s_ScrollRepeatTime = AddMilliseconds(now, 250);
        }
        else if (now.ticks >= s_ScrollRepeatTime.ticks)
        {
            result = true;
            // Counted from now, not from the due time just passed, so a slow frame yields one step
            // instead of a burst.
            s_ScrollRepeatTime = AddMilliseconds(now, 30);
        }
        Ref<Event> event = Event::get_current();
        if (event && event->get_type() == EventType::repaint)
            InternalRepaintEditorWindow();
    }
    return result;
}

} // namespace VelmoEngine
