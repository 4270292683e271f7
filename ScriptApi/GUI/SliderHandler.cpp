/*
 * Runs a slider or scrollbar in immediate mode: Handle is called for each GUI event and returns
 * the value the control should have after it, which the caller passes in again next time. Thumb
 * does the geometry, turning values into pixels and back along the slider's axis. What has to last
 * between events lives outside the handler: the hot control tells who holds the pointer,
 * SliderDragState keeps the grab point, and GUI's repeat side and time pace paging while the
 * button is held.
 */
#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <algorithm>
#include <string>
#include <utility>

namespace VelmoEngine {

using managed::Ref;

// Named, not anonymous: jumbo batches put this file beside the other GUI files.
namespace sliderhandler {

// Everything along the handler's axis: x and width when horizontal, y and height otherwise.
class Thumb
{
public:
    // Keeps a reference to the handler, so a Thumb must not outlive it; Handle makes one on its
    // stack for a single event.
    Thumb(const SliderHandler& handler, Vector2 pointer) : h(handler), m_Pointer(pointer) {}

    float Along(Vector2 v) const { return h.isHorizontal ? v.x : v.y; }
    float Start(const Rect& r) const { return h.isHorizontal ? r.x : r.y; }
    float Length(const Rect& r) const { return h.isHorizontal ? r.width : r.height; }

    float MinValue() const { return std::min(h.rangeStart, h.rangeEnd); }
    // The value marks the low edge of the visible page, so it has to stop one page before the end:
    // range 0 to 100 with page 20 gives 80.
    float MaxValue() const { return std::max(h.rangeStart, h.rangeEnd) - h.pageSize; }
    float Clamp(float v) const
    {
        if (v < MinValue())
            v = MinValue();
        if (v > MaxValue())
            v = MaxValue();
        return v;
    }
    float ClampedValue() const { return Clamp(h.givenValue); }

    // A fixed size of zero means none was set, and the thumb style's padding along the axis then
    // serves as the size.
    float ThumbSize() const
    {
        if (h.isHorizontal)
        {
            const float fixed = h.thumbStyle->get_fixedWidth();
            return fixed != 0.0f ? fixed : static_cast<float>(h.thumbStyle->get_padding()->get_horizontal());
        }
        const float fixed = h.thumbStyle->get_fixedHeight();
        return fixed != 0.0f ? fixed : static_cast<float>(h.thumbStyle->get_padding()->get_vertical());
    }

    // Pixels per value unit; negative for a reversed range, not finite for an empty one.
    float PixelsPerValue() const
    {
        Ref<RectOffset> padding = h.trackStyle->get_padding();
        const float paddingSum =
            static_cast<float>(h.isHorizontal ? padding->get_horizontal() : padding->get_vertical());
        // The thumb's own size is taken off because its start can only travel the rest. A track of
        // 220 with padding 5 and 5, a thumb of 10 and range 0 to 100 gives (220 - 10 - 10) / 100 =
        // 2 pixels per unit.
        return (Length(h.trackRect) - paddingSum - ThumbSize()) / (h.rangeEnd - h.rangeStart);
    }

    float PointerOffset() const { return Along(m_Pointer) - Start(h.trackRect); }

    Rect ThumbRect() const
    {
        Ref<RectOffset> p = h.trackStyle->get_padding();
        const float ppv = PixelsPerValue();
        const float size = ThumbSize();
        const float c = ClampedValue();
        const Rect& t = h.trackRect;
        const float left = static_cast<float>(p->get_left());
        const float top = static_cast<float>(p->get_top());
        const bool forward = h.rangeStart < h.rangeEnd;
        // In a reversed range the high edge of the page comes first on screen. For range 100 to 0,
        // page 20, value 30 and -2 pixels per unit, from is 30 + 20 - 100 = -50, which lands 100
        // pixels along, and the extent is 10 + 40 = 50. Both products come out positive because
        // the scale is negative too.
        const float from = forward ? c - h.rangeStart : c + h.pageSize - h.rangeStart;
        const float extent = forward ? h.pageSize * ppv + size : size - h.pageSize * ppv;
        if (h.isHorizontal)
        {
            if (forward)
            {
                const float height = t.height - static_cast<float>(p->get_vertical());
                return Rect(t.x + left + from * ppv, t.y + top, extent, height);
            }
            // The track's top and bottom padding do not apply to a reversed horizontal thumb.
            return Rect(t.x + left + from * ppv, t.y, extent, t.height);
        }
        return Rect(t.x + left, t.y + top + from * ppv, t.width - static_cast<float>(p->get_horizontal()), extent);
    }

    // The thumb widened to at least 12 pixels each way, for grabbing a thin thumb.
    Rect ThumbSelectionRect() const
    {
        // Half of the missing size goes to each side, so the centre stays put: a width of 4 moves
        // x left by 4 and becomes 12.
        Rect r = ThumbRect();
        constexpr float kMinSize = 12.0f;
        if (r.width < kMinSize)
        {
            r.x -= (kMinSize - r.width) / 2.0f;
            r.width = kMinSize;
        }
        if (r.height < kMinSize)
        {
            r.y -= (kMinSize - r.height) / 2.0f;
            r.height = kMinSize;
        }
        return r;
    }

    // The value that centres the thumb on the pointer.
    float ValueForPointer() const
    {
        const float extent = Length(ThumbRect());
        // The result is not clamped; Handle anchors the drag at it and clamps only what it
        // returns. With page 0, thumb 10 and 2 pixels per unit from 0, a pointer 125 pixels into
        // the track gives (125 - 5) / 2 = 60.
        return (PointerOffset() - extent / 2.0f) / PixelsPerValue() + h.rangeStart - h.pageSize / 2.0f;
    }

    // A pointer on the thumb itself also gives 1 once it is past the thumb's start, so Handle
    // deals with thumb hits before it asks for the side.
    int32_t TroughSide() const { return Start(ThumbRect()) < Along(m_Pointer) ? 1 : -1; }

    bool SupportsPageMovements() const { return h.pageSize != 0.0f && GUI::get_usePageScrollbars(); }

    float PageValue() const
    {
        const Rect thumb = ThumbRect();
        // Taken relative to the track's start, as PointerOffset is, so the two can be compared.
        const float pageBound = Start(thumb) + Length(thumb) - Start(h.trackRect);
        const float sign = h.rangeEnd < h.rangeStart ? -1.0f : 1.0f;
        // Nine tenths of a page, so part of the old view stays visible: page 20 moves a value of
        // 30 to 48 or 12. The sign makes a click beyond the thumb move towards rangeEnd in
        // reversed ranges too.
        const float step = h.pageSize * sign * 0.9f;
        return Clamp(PointerOffset() > pageBound ? h.givenValue + step : h.givenValue - step);
    }

    // Looked up by control ID, since the handler itself does not keep the drag between events.
    Ref<SliderDragState> State() const { return GUIUtility::GetStateObject<SliderDragState>(h.controlID); }

    void StartDrag(float value) const
    {
        Ref<SliderDragState> state = State();
        // Offset and value are stored as a pair; mouseDrag works out each new value from both.
        state->grabOffset = PointerOffset();
        state->grabValue = value;
        state->dragging = true;
    }

private:
    const SliderHandler& h;
    Vector2 m_Pointer;
};

} // namespace sliderhandler

void RequireControlArgument(const managed::Object* argument, const char* name)
{
    if (argument == nullptr)
    {
        const std::string message = std::string("Value cannot be null.\nParameter name: ") + name;
        managed::Raise(managed::New<managed::ArgumentNullException>(message));
    }
}

SliderHandler::SliderHandler(Rect trackRect, float givenValue, float pageSize, float rangeStart, float rangeEnd,
                             Ref<GUIStyle> trackStyle, Ref<GUIStyle> thumbStyle, bool isHorizontal, int32_t controlID)
    : trackRect(trackRect), givenValue(givenValue), pageSize(pageSize), rangeStart(rangeStart), rangeEnd(rangeEnd),
      trackStyle(std::move(trackStyle)), thumbStyle(std::move(thumbStyle)), isHorizontal(isHorizontal),
      controlID(controlID)
{
}

float SliderHandler::Handle()
{
    // The geometry reads both styles, so without either one the value goes back unchanged.
    if (!trackStyle || !thumbStyle)
        return givenValue;
    Ref<Event> event = Event::get_current();
    if (!event)
        return givenValue;
    const Vector2 pointer = event->get_mousePosition();
    const sliderhandler::Thumb thumb(*this, pointer);
    const bool emptyRange = rangeStart == rangeEnd;

    switch (event->GetTypeForControl(controlID))
    {
    case EventType::mouseDown:
    {
        // An empty range would make PixelsPerValue divide by zero, so a click on it is left
        // unused.
        if (!trackRect.Contains(pointer) || emptyRange)
            return givenValue;
        // Zero means no paging is under way. TroughSide is 1 or -1, so the repaint branch cannot
        // page while the side is 0; a side left over from an earlier click would also make it drop
        // the hot control as soon as the pointer is over the thumb, ending a drag.
        GUI::set_scrollRepeatSide(0);
        GUIUtility::set_hotControl(controlID);
        event->Use();
        // Grabbing the thumb never moves it.
        if (thumb.ThumbSelectionRect().Contains(pointer))
        {
            // The drag starts from the clamped value, where the thumb is drawn, even if the given
            // value lies outside the range.
            thumb.StartDrag(thumb.ClampedValue());
            return givenValue;
        }
        GUI::set_changed(true);
        if (thumb.SupportsPageMovements())
        {
            // The state object may still hold an earlier drag, and with dragging set the next
            // mouseDrag would apply its old grab point.
            thumb.State()->dragging = false;
            // The first repeat waits 250 ms, so a short click turns one page; the repaint branch
            // then repeats after 30 ms.
            GUI::set_scrollRepeatTime(AddMilliseconds(GUI::Now(), 250));
            GUI::set_scrollRepeatSide(thumb.TroughSide());
            return thumb.PageValue();
        }
        const float value = thumb.ValueForPointer();
        thumb.StartDrag(value);
        return thumb.Clamp(value);
    }
    case EventType::mouseDrag:
    {
        if (GUIUtility::get_hotControl() != controlID)
            return givenValue;
        Ref<SliderDragState> state = thumb.State();
        if (!state->dragging)
            return givenValue;  // a held page click does not drag
        GUI::set_changed(true);
        event->Use();
        // Measured from the grab point and not from the previous event, so rounding does not add
        // up and a pointer that overshot the end must come back before the thumb moves. Grabbed at
        // value 30 and offset 70, a pointer now at 90 with 2 pixels per unit gives 40.
        return thumb.Clamp(state->grabValue + (thumb.PointerOffset() - state->grabOffset) / thumb.PixelsPerValue());
    }
    case EventType::mouseUp:
        if (GUIUtility::get_hotControl() == controlID)
        {
            event->Use();
            // Only the holder lets go, so a release meant for another control leaves that
            // control's hold alone.
            GUIUtility::set_hotControl(0);
        }
        return givenValue;
    case EventType::repaint:
    {
        // The track is drawn first so that the thumb lies on top of it.
        trackStyle->Draw(trackRect, GUIContent::none, controlID);
        // An empty range has no finite thumb rectangle: no thumb is drawn.
        if (!emptyRange)
            thumbStyle->Draw(thumb.ThumbRect(), GUIContent::none, controlID);
        // Past this point the repaint serves as the clock for a trough click that is still held;
        // other controls and a pointer off the track stop here.
        if (GUIUtility::get_hotControl() != controlID || !trackRect.Contains(pointer) || emptyRange)
            return givenValue;
        if (thumb.ThumbRect().Contains(pointer))
        {
            // Paging from the trough stops once the thumb has reached the pointer.
            if (GUI::get_scrollRepeatSide() != 0)
                GUIUtility::set_hotControl(0);
            return givenValue;
        }
        // Comes before the time check, so it also runs on passes that are still waiting for the
        // next page.
        GUI::InternalRepaintEditorWindow();
        const managed::DateTime now = GUI::Now();
        if (now.ticks < GUI::get_scrollRepeatTime().ticks)
            return givenValue;
        // The pointer crossed to the other side of the thumb: paused, still held.
        if (thumb.TroughSide() != GUI::get_scrollRepeatSide())
            return givenValue;
        // Counted from now and not from the time that was due, so a late repaint turns one page
        // instead of catching up on several.
        GUI::set_scrollRepeatTime(AddMilliseconds(now, 30));
        if (thumb.SupportsPageMovements())
        {
            thumb.State()->dragging = false;
            GUI::set_changed(true);
            // Steps from the given value, so paging advances only if the caller passed back the
            // previous result.
            return thumb.PageValue();
        }
        return thumb.ClampedValue();
    }
    default:
        return givenValue;
    }
}

void DeclareGUIControlClasses(managed::Image& image)
{
    managed::ClassBuilder<SliderDragState>(image, kNs, "SliderDragState").Members();
    managed::ClassBuilder<SliderHandler>(image, kNs, "SliderHandler").Members();
}

void ReleaseGUIControlStatics() { GUI::s_NowSource = nullptr; }

} // namespace VelmoEngine
