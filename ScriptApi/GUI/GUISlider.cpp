#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/Device/Device.h"

namespace VelmoEngine {

managed::Ref<GUI::NowSource> GUI::s_NowSource;

managed::Ref<GUI::NowSource> GUI::get_nowSource() { return s_NowSource; }
void GUI::set_nowSource(managed::Ref<NowSource> value) { s_NowSource = std::move(value); }
managed::DateTime GUI::Now() { return s_NowSource ? s_NowSource->Invoke() : SystemClock::get_now(); }

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue) { return value; }
float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Style slider, Style thumb)
{
    return value;
}
float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue) { return value; }
float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue, Style slider, Style thumb)
{
    return value;
}
float GUI::Slider(Rect position, float value, float size, float start, float end, Style slider, Style thumb,
                  bool horiz, int32_t id)
{
    return value;
}
float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
{
    return value;
}
float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               Style style)
{
    return value;
}
float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
{
    return value;
}
float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, Style style)
{
    return value;
}
float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, Style slider,
                    Style thumb, Style leftButton, Style rightButton, bool horiz)
{
    return value;
}
bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, Style style) { return false; }

} // namespace VelmoEngine
