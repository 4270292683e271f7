// The rich-text label's pointer, wheel and key handling, link clicks and scroll momentum.

#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

namespace richtextinput {

// A press starts a drag once the pointer is this far (pixels) from where it went down or entered.
constexpr float kDragThreshold = 5.0f;
// A release still clicks a link after at most this much scrolling (pixels) since the press.
constexpr float kClickSlop = 2.0f;
// Compared with the length of the per-update momentum; at or below it the glide no longer moves
// the content.
constexpr float kMomentumStop = 0.1f;
// Share of the momentum kept per update before the frame time is subtracted. At 1/60 second the
// factor is about 0.933, so a momentum of 10 falls below the stop limit after 67 updates, having
// scrolled nearly 150 pixels.
constexpr float kMomentumDecay = 0.95f;

// Screen pixels to UI pixels per axis; without a root or main camera a drag moves by screen pixels.
inline VelmoEngine::Vector2 ScreenToUiFactor(const managed::Ref<dfGUIManager>& manager)
{
    if (!manager)
        return VelmoEngine::Vector2(1.0f, 1.0f);
    const managed::Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (!camera)
        return VelmoEngine::Vector2(1.0f, 1.0f);
    // A UI screen 1920 wide shown by a camera 960 pixels wide gives a factor of 2, so a 10-pixel
    // drag scrolls 20 UI pixels and the content keeps up with the pointer.
    const VelmoEngine::Vector2 screen = manager->GetScreenSize();
    return VelmoEngine::Vector2(screen.x / camera->get_pixelWidth(), screen.y / camera->get_pixelHeight());
}

} // namespace richtextinput

// Moves the pointer into content coordinates before asking the box tree: a hit at (10, 20) with a
// scroll position of (0, 100) tests (10, 120).
managed::Ref<dfMarkupTag> dfRichTextLabel::HitTestTag(managed::Ref<dfMouseEventArgs> args)
{
    if (!viewportBox)
        return nullptr;
    const VelmoEngine::Vector2 hit = GetHitPosition(args);
    const managed::Ref<dfMarkupBox> box =
        viewportBox->HitTest(VelmoEngine::Vector2(hit.x + scrollPosition.x, hit.y + scrollPosition.y));
    if (!box)
        return nullptr;
    // The box's element may be plain text or another non-tag, so the walk climbs its parents to
    // the nearest tag. A box without an element skips the loop and gives null.
    for (managed::Ref<dfMarkupElement> element = box->Element; element; element = element->Parent)
        if (managed::Ref<dfMarkupTag> tag = managed::As<dfMarkupTag>(element))
            return tag;
    return nullptr;
}

void dfRichTextLabel::OnMouseEnter(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseEnter(args);
    // A touch can slide in without a press on this label, so the drag threshold needs a starting
    // point from the moment of entry.
    touchStartPosition = args->get_Position();
}

void dfRichTextLabel::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseDown(args);
    // Found before anything scrolls, so it is the tag the user saw under the pointer.
    mouseDownTag = HitTestTag(args);
    mouseDownScrollPosition = scrollPosition;
    // Pressing catches a gliding label; otherwise the old momentum would resume on release.
    scrollMomentum = VelmoEngine::Vector2(0.0f, 0.0f);
    touchStartPosition = args->get_Position();
    isMouseDown = true;
}

void dfRichTextLabel::OnDragEnd(managed::Ref<dfDragEventArgs> args)
{
    dfControl::OnDragEnd(args);
    isMouseDown = false;
}

void dfRichTextLabel::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseMove(args);
    // Touch moves scroll without a recorded press, while a mouse has to be held down.
    if (!allowScrolling || !(managed::Is<dfTouchEventArgs>(args) || isMouseDown))
        return;
    // The recorded position stays: once the threshold is passed every further move scrolls.
    if (VelmoEngine::Vector2::Distance(args->get_Position(), touchStartPosition) <= richtextinput::kDragThreshold)
        return;
    const VelmoEngine::Vector2 move = args->get_MoveDelta();
    const VelmoEngine::Vector2 factor = richtextinput::ScreenToUiFactor(GetManager());
    // The content follows the pointer: moving right lowers x, and moving up, a positive move.y,
    // raises y. With factors of 1, a move of (10, 6) gives a delta of (-10, 6).
    const VelmoEngine::Vector2 delta(-move.x * factor.x, move.y * factor.y);
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x + delta.x, scrollPosition.y + delta.y));
    // Averages the old momentum with the newest delta, which smooths uneven moves. A steady delta
    // of 8 builds up as 4, 6, 7 and approaches 8, so the glide starts near the drag's recent
    // speed.
    scrollMomentum = VelmoEngine::Vector2((scrollMomentum.x + delta.x) * 0.5f, (scrollMomentum.y + delta.y) * 0.5f);
}

void dfRichTextLabel::OnMouseUp(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseUp(args);
    isMouseDown = false;
    const VelmoEngine::Vector2 moved(scrollPosition.x - mouseDownScrollPosition.x,
                                     scrollPosition.y - mouseDownScrollPosition.y);
    // A click needs both little scrolling and the same tag at press and release. Two null tags
    // also compare equal, but then no anchor is found below and nothing is raised.
    if (moved.get_magnitude() <= richtextinput::kClickSlop && HitTestTag(args).Get() == mouseDownTag.Get())
    {
        // Climbs from the pressed tag so that a click on a tag nested inside a link still counts
        // for the link.
        managed::Ref<dfMarkupElement> element = mouseDownTag;
        while (element && !managed::Is<dfMarkupTagAnchor>(element))
            element = element->Parent;
        if (managed::Ref<dfMarkupTagAnchor> anchor = managed::As<dfMarkupTagAnchor>(element))
        {
            SignalMessage(KitTexts::kOnLinkClicked, {managed::Value::FromObject(anchor)});
            LinkClicked.Raise(managed::Ref<dfRichTextLabel>(this), anchor);
        }
    }
    // Cleared after the handlers have run, so the label does not keep a tag alive beyond the
    // click.
    mouseDownTag.Reset();
    mouseDownScrollPosition = scrollPosition;
}

void dfRichTextLabel::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    if (!args->get_Used() && allowScrolling)
    {
        // Without a scroll bar and with a font size of 16, one wheel unit moves 48 pixels, or 16
        // when momentum carries on from there.
        const float step = vertScrollbar ? vertScrollbar->get_LineStep()
                                         : static_cast<float>(fontSize) * (useScrollMomentum ? 1.0f : 3.0f);
        const float amount = step * args->get_WheelDelta();
        // A positive wheel delta lowers y and so moves towards the top.
        set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, scrollPosition.y - amount));
        // Replaces the momentum instead of averaging it, so a turn of the wheel also ends sideways
        // gliding.
        scrollMomentum = VelmoEngine::Vector2(0.0f, -amount);
        // Marked before the message and the base handler, so both see the event as already used.
        args->Use();
        SignalMessage(KitTexts::kOnMouseWheel, {managed::Value::FromObject(args)});
    }
    dfControl::OnMouseWheel(args);
}

void dfRichTextLabel::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    if (!args->get_Used())
    {
        const float step = static_cast<float>(fontSize);
        VelmoEngine::Vector2 delta(0.0f, 0.0f);
        switch (args->get_KeyCode())
        {
        case dfInputManager::kKeyLeft: delta = VelmoEngine::Vector2(-step, 0.0f); break;
        case dfInputManager::kKeyRight: delta = VelmoEngine::Vector2(step, 0.0f); break;
        case dfInputManager::kKeyUp: delta = VelmoEngine::Vector2(0.0f, -step); break;
        case dfInputManager::kKeyDown: delta = VelmoEngine::Vector2(0.0f, step); break;
        default: break;
        }
        // Other keys leave the delta at zero and the event unused, so the base handler can still
        // act on them.
        if (delta.x != 0.0f || delta.y != 0.0f)
        {
            set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x + delta.x, scrollPosition.y + delta.y));
            args->Use();
        }
    }
    dfControl::OnKeyDown(args);
}

void dfRichTextLabel::Update()
{
    dfControl::Update();
    // A held pointer pauses the glide without clearing the momentum, which lets a drag build it up
    // and the release set it free.
    if (!useScrollMomentum || isMouseDown || scrollMomentum.get_magnitude() <= richtextinput::kMomentumStop)
        return;
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x + scrollMomentum.x, scrollPosition.y + scrollMomentum.y));
    // A long frame stops the glide instead of reversing or growing it.
    const float decay = richtextinput::kMomentumDecay - VelmoEngine::Time::get_deltaTime();
    const float factor = decay > 0.0f ? decay : 0.0f;
    // Applied after the scroll, so the first step of a glide uses the full momentum. It shrinks
    // both axes alike and keeps the direction.
    scrollMomentum = VelmoEngine::Vector2(scrollMomentum.x * factor, scrollMomentum.y * factor);
}

} // namespace GuiKit
