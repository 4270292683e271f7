#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <utility>

namespace VelmoEngine {

SliderHandler::SliderHandler(Rect trackRect, float givenValue, float pageSize, float rangeStart, float rangeEnd,
                             managed::Ref<GUIStyle> trackStyle, managed::Ref<GUIStyle> thumbStyle, bool isHorizontal,
                             int32_t controlID)
    : trackRect(trackRect), givenValue(givenValue), pageSize(pageSize), rangeStart(rangeStart), rangeEnd(rangeEnd),
      trackStyle(std::move(trackStyle)), thumbStyle(std::move(thumbStyle)), isHorizontal(isHorizontal),
      controlID(controlID)
{
}

float SliderHandler::Handle() { return givenValue; }

void DeclareGUIControlClasses(managed::Image& image)
{
    managed::ClassBuilder<SliderDragState>(image, kNs, "SliderDragState").Members();
    managed::ClassBuilder<SliderHandler>(image, kNs, "SliderHandler").Members();
}

void ReleaseGUIControlStatics() { GUI::s_NowSource = nullptr; }

} // namespace VelmoEngine
