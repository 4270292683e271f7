#pragma once

// The per-event logic of one slider or scrollbar thumb: drawing the track and thumb, thumb drags, track jumps and
// page steps. The sliders and scrollbars make one for every event and take Handle's value.

#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/DateTime.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// The scroll repeat's next time: time plus milliseconds.
inline managed::DateTime AddMilliseconds(const managed::DateTime& time, int64_t milliseconds)
{
    return managed::DateTime(time.ticks + milliseconds * (managed::DateTime::kTicksPerSecond / 1000), time.kind);
}

// The GUI's controls draw and measure through their styles: a missing one (or a missing array) raises
// ArgumentNullException naming the parameter, as managed code would fail on it.
void RequireControlArgument(const managed::Object* argument, const char* name);

// A thumb drag's start, kept per control ID in the state-object cache.
class SliderDragState : public managed::Object
{
    VELMO_MEMBERS(SliderDragState)
    VELMO_FIELDS(managed::kFieldPublic, grabOffset, grabValue, dragging)

public:
    float grabOffset = 0.0f;  // the pointer along the axis, from the track's origin, when the drag began
    float grabValue = 0.0f;   // the value when the drag began
    bool dragging = false;
};

struct SliderHandler
{
    VELMO_MEMBERS(SliderHandler)
    VELMO_FIELDS(0, trackRect, givenValue, pageSize, rangeStart, rangeEnd, trackStyle, thumbStyle, isHorizontal,
                 controlID)
    VELMO_METHODS(Handle)

    Rect trackRect;
    float givenValue = 0.0f;
    float pageSize = 0.0f;  // the thumb's extent in value units: 0 for a slider
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;  // below rangeStart for a reversed range
    managed::Ref<GUIStyle> trackStyle;
    managed::Ref<GUIStyle> thumbStyle;
    bool isHorizontal = true;
    int32_t controlID = 0;

    SliderHandler() = default;
    SliderHandler(Rect trackRect, float givenValue, float pageSize, float rangeStart, float rangeEnd,
                  managed::Ref<GUIStyle> trackStyle, managed::Ref<GUIStyle> thumbStyle, bool isHorizontal,
                  int32_t controlID);

    // The control's value after the current event.
    float Handle();
};

} // namespace VelmoEngine
