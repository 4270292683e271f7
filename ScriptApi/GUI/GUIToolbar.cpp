/*
 * Lays out, draws and handles rows and grids of buttons of which one is selected. The overloads
 * turn texts or images into contents, settle the styles and end in DoButtonGrid; a toolbar is a
 * grid with as many columns as buttons. DoButtonGrid takes a control ID, sizes the cells and acts
 * on the current event. One rectangle calculation serves both hit testing and drawing, so the two
 * agree. A press makes the grid hot, and the release that ends it returns the new index; otherwise
 * the caller gets its own selection back.
 */
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"

#include <algorithm>
#include <string>

namespace VelmoEngine {

using managed::Ref;
using Str = GUI::Str;
using Style = GUI::Style;

// Named, not anonymous: jumbo batches put this file beside the other GUI files.
namespace buttongrid {

// With no current skin this falls back to GUIStyle's none style instead of reading the button
// style through a null reference.
Style SkinButton()
{
    Ref<GUISkin> skin = GUI::get_skin();
    return skin ? skin->get_button() : GUIStyle::get_none();
}

int32_t MarginLeft(const Style& style) { return style->get_margin()->get_left(); }
int32_t MarginRight(const Style& style) { return style->get_margin()->get_right(); }
// Neighbouring rows share one gap, the larger of the two margins: top 4 and bottom 6 give 6, not
// 10.
int32_t VerticalSpacing(const Style& style)
{
    Ref<RectOffset> margin = style->get_margin();
    return std::max(margin->get_top(), margin->get_bottom());
}

// A null name counts as empty, leaving just the suffix. A style named "button" with the suffix
// "left" gives "buttonleft".
Str Suffixed(const Str& name, const char16_t* suffix)
{
    std::u16string text = name ? name->GetChars() : std::u16string();
    text += suffix;
    return managed::String::FromUtf16(text);
}

} // namespace buttongrid

int32_t GUI::Toolbar(Rect position, int32_t selected, Texts texts)
{
    return Toolbar(position, selected, GUIContent::TempArray(texts), buttongrid::SkinButton());
}
int32_t GUI::Toolbar(Rect position, int32_t selected, Images images)
{
    return Toolbar(position, selected, GUIContent::TempArray(images), buttongrid::SkinButton());
}
int32_t GUI::Toolbar(Rect position, int32_t selected, Contents contents)
{
    return Toolbar(position, selected, contents, buttongrid::SkinButton());
}
int32_t GUI::Toolbar(Rect position, int32_t selected, Texts texts, Style style)
{
    return Toolbar(position, selected, GUIContent::TempArray(texts), style);
}
int32_t GUI::Toolbar(Rect position, int32_t selected, Images images, Style style)
{
    return Toolbar(position, selected, GUIContent::TempArray(images), style);
}

// FindStyles takes style by reference and fills in a null one, so the style handed to DoButtonGrid
// below is the resolved one.
int32_t GUI::Toolbar(Rect position, int32_t selected, Contents contents, Style style)
{
    Style firstStyle, midStyle, lastStyle;
    // The first and last suffixes are the arrow keys' names.
    FindStyles(style, firstStyle, midStyle, lastStyle, managed::String::FromUtf8("left"),
               managed::String::FromUtf8("mid"), managed::String::FromUtf8("right"));
    // Must come before the call below, which reads the array's length while building its
    // arguments; DoButtonGrid's own check would be too late.
    RequireControlArgument(contents.Get(), "contents");
    return DoButtonGrid(position, selected, contents, contents->GetLength(), style, firstStyle, midStyle, lastStyle);
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, Texts texts, int32_t xCount)
{
    // The null style is replaced by the skin's button in the overload that takes contents and
    // style.
    return SelectionGrid(position, selected, GUIContent::TempArray(texts), xCount, nullptr);
}
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Images images, int32_t xCount)
{
    return SelectionGrid(position, selected, GUIContent::TempArray(images), xCount, nullptr);
}
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Contents contents, int32_t xCount)
{
    return SelectionGrid(position, selected, contents, xCount, nullptr);
}
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Texts texts, int32_t xCount, Style style)
{
    return SelectionGrid(position, selected, GUIContent::TempArray(texts), xCount, style);
}
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Images images, int32_t xCount, Style style)
{
    return SelectionGrid(position, selected, GUIContent::TempArray(images), xCount, style);
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, Contents contents, int32_t xCount, Style style)
{
    if (!style)
        style = buttongrid::SkinButton();
    // A grid has no special end styles: the one style fills all four roles, so each gap comes from
    // its margins alone.
    return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
}

// Finds the end and middle styles by name in the current skin, as the style's name plus a suffix.
// A missing middle style falls back to style, and a missing first or last one to the middle style.
// A skin that has only "buttonmid" therefore uses it for the whole row.
void GUI::FindStyles(Style& style, Style& firstStyle, Style& midStyle, Style& lastStyle, Str firstSuffix,
                     Str midSuffix, Str lastSuffix)
{
    if (!style)
        style = buttongrid::SkinButton();
    Ref<GUISkin> skin = get_skin();
    const Str base = style->get_name();
    const auto find = [&](const Str& suffix) -> Style {
        // Without a skin every lookup gives null, and all three results end up as style.
        if (!skin)
            return nullptr;
        const std::u16string suffixText = suffix ? suffix->GetChars() : std::u16string();
        return skin->FindStyle(buttongrid::Suffixed(base, suffixText.c_str()));
    };
    // The middle style is settled first because the first and last ones fall back to it.
    midStyle = find(midSuffix);
    if (!midStyle)
        midStyle = style;
    firstStyle = find(firstSuffix);
    if (!firstStyle)
        firstStyle = midStyle;
    lastStyle = find(lastSuffix);
    if (!lastStyle)
        lastStyle = midStyle;
}

// Adds up the gaps of one row, each being the larger of the two margins that meet there. With four
// columns, a first right margin of 4, middle margins of 2 left and 3 right and a last left margin
// of 5, the sum is 4 + 5 + 3 = 12.
int32_t GUI::CalcTotalHorizSpacing(int32_t xCount, Style style, Style firstStyle, Style midStyle, Style lastStyle)
{
    (void)style;
    if (xCount < 2)
        return 0;
    // Two columns have a single gap, where the first and last buttons meet, so the middle style
    // plays no part.
    if (xCount == 2)
        return std::max(buttongrid::MarginRight(firstStyle), buttongrid::MarginLeft(lastStyle));
    const int32_t midLeft = buttongrid::MarginLeft(midStyle);
    const int32_t midRight = buttongrid::MarginRight(midStyle);
    // The outer two gaps come first; xCount - 3 gaps remain between middle buttons, which is none
    // for three columns.
    return std::max(buttongrid::MarginRight(firstStyle), midLeft) +
           std::max(midRight, buttongrid::MarginLeft(lastStyle)) +
           std::max(midLeft, midRight) * (xCount - 3);
}

// Places the cells from left to right and top to bottom, one rectangle per button in index order.
// A count of zero or less gives an empty array.
GUI::Rects GUI::CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth, float elemHeight,
                          Style style, Style firstStyle, Style midStyle, Style lastStyle, bool addBorders)
{
    Rects rects = managed::Array<Rect>::Create(std::max(count, 0));
    if (count <= 0)
        return rects;
    // Every gap takes the first button's right margin, whichever button was just placed.
    const Style& leftStyle = count > 1 ? firstStyle : style;
    // A lone button is drawn with style itself, so its margin is taken from there too.
    Ref<RectOffset> leftMargin = leftStyle->get_margin();
    const int32_t leftRight = leftMargin->get_right();
    const int32_t midGap = std::max(leftRight, buttongrid::MarginLeft(midStyle));
    const int32_t lastGap = std::max(leftRight, buttongrid::MarginLeft(lastStyle));
    const int32_t rowGap = buttongrid::VerticalSpacing(style);
    float x = position.x;
    float y = position.y;
    int32_t column = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Rect r(x, y, elemWidth, elemHeight);
        if (addBorders)
            r = leftMargin->Add(r);
        // Both edges are rounded and the width is the distance between them. An x of 10.4 with a
        // width of 20.3 ends at 30.7, giving x 10 and width 21. The width has to be worked out
        // before r.x is overwritten.
        r.width = Mathf::Round(r.x + r.width) - Mathf::Round(r.x);
        r.x = Mathf::Round(r.x);
        (*rects)[i] = r;
        // The running x stays unrounded, so rounding errors don't build up along the row. The gap
        // before the final button uses the last style's margin.
        x += elemWidth + static_cast<float>(i == count - 2 ? lastGap : midGap);
        // Wraps after xCount cells: five buttons in two columns fill rows of 2, 2 and 1.
        if (++column >= xCount)
        {
            column = 0;
            y += elemHeight + static_cast<float>(rowGap);
            x = position.x;
        }
    }
    return rects;
}

// Returns the index of the first rectangle that contains the point. Failing that, it returns the
// nearest one if findNearest is set, else -1. A null or empty array gives -1 as well.
int32_t GUI::GetButtonGridMouseSelection(Rects buttonRects, Vector2 mousePos, bool findNearest)
{
    if (!buttonRects)
        return -1;
    const int32_t count = buttonRects->GetLength();
    for (int32_t i = 0; i < count; ++i)
        if ((*buttonRects)[i].Contains(mousePos))
            return i;
    if (!findNearest)
        return -1;
    int32_t nearest = -1;
    // This limit is a squared distance, so a rectangle is considered only when it is closer than
    // about 3162 units.
    float best = 10000000.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect& r = (*buttonRects)[i];
        // The closest point of the rectangle is the pointer clamped to its edges: x 50 against 10
        // to 30 gives 30, so dx is 20. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp does not allow.
        const Vector2 closest(std::clamp(mousePos.x, r.get_xMin(), std::max(r.get_xMin(), r.get_xMax())),
                              std::clamp(mousePos.y, r.get_yMin(), std::max(r.get_yMin(), r.get_yMax())));
        const float dx = mousePos.x - closest.x;
        const float dy = mousePos.y - closest.y;
        const float d = dx * dx + dy * dy;
        if (d < best)  // strict: ties go to the lower index
        {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

int32_t GUI::DoButtonGrid(Rect position, int32_t selected, Contents contents, int32_t xCount, Style style,
                          Style firstStyle, Style midStyle, Style lastStyle)
{
    GUIUtility::CheckOnGUI();
    RequireControlArgument(contents.Get(), "contents");
    const int32_t count = contents->GetLength();
    // Tested before xCount because an empty toolbar passes its length, 0, as the column count and
    // would otherwise log the warning below.
    if (count == 0)
        return selected;
    // Also keeps the row calculation below from dividing by zero.
    if (xCount <= 0)
    {
        Debug::LogWarning(managed::String::FromUtf8("A button grid needs at least one button per row (xCount was " +
                                                    std::to_string(xCount) + "); the selection is left as it is."));
        return selected;
    }
    RequireControlArgument(style.Get(), "style");
    RequireControlArgument(firstStyle.Get(), "firstStyle");
    RequireControlArgument(midStyle.Get(), "midStyle");
    RequireControlArgument(lastStyle.Get(), "lastStyle");
    // The ID is requested before the event is looked at, so every kind of event asks for it in the
    // same way.
    const int32_t id = GUIUtility::GetControlID(s_ButtonGridHint, 0, position);
    // Rounds up so that a partly filled last row counts: 7 buttons in 3 columns give 2 + 1 = 3
    // rows.
    const int32_t rows = count / xCount + (count % xCount != 0 ? 1 : 0);
    const float totalHorizSpacing =
        static_cast<float>(CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle));
    const float totalVerticalSpacing = static_cast<float>(buttongrid::VerticalSpacing(style) * (rows - 1));
    // The cells share what the gaps leave over: a width of 312 with 12 of spacing and 4 columns
    // gives 75 each.
    float elemWidth = (position.width - totalHorizSpacing) / static_cast<float>(xCount);
    float elemHeight = (position.height - totalVerticalSpacing) / static_cast<float>(rows);
    // A fixed size of 0 means none is set. Any other value replaces the computed one, so the cells
    // may then fill less or more than position.
    if (style->get_fixedWidth() != 0.0f)
        elemWidth = style->get_fixedWidth();
    if (style->get_fixedHeight() != 0.0f)
        elemHeight = style->get_fixedHeight();
    // Cell sizes are captured, so only the origin of the area matters: position for mouse events,
    // zero inside the repaint clip.
    const auto rectsIn = [&](const Rect& area) {
        return CalcMouseRects(area, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle,
                              false);
    };

    Ref<Event> event = Event::get_current();
    if (!event)
        return selected;
    switch (event->GetTypeForControl(id))
    {
    case EventType::mouseDown:
        // The nearest button is accepted, so a press in a gap between buttons also makes the grid
        // hot.
        if (position.Contains(event->get_mousePosition()) &&
            GetButtonGridMouseSelection(rectsIn(position), event->get_mousePosition(), true) != -1)
        {
            GUIUtility::set_hotControl(id);
            event->Use();
        }
        break;
    case EventType::mouseDrag:
        if (GUIUtility::get_hotControl() == id)
            event->Use();
        break;
    case EventType::mouseUp:
        // Only the grid that took the press reacts. The change flag is set even when the release
        // lands on the button already selected.
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            event->Use();
            set_changed(true);
            // The nearest button, so a release anywhere selects one.
            return GetButtonGridMouseSelection(rectsIn(position), event->get_mousePosition(), true);
        }
        break;
    case EventType::repaint:
    {
        GUIClip::Push(position, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
        const Rect local(0.0f, 0.0f, position.width, position.height);
        const Rects rects = rectsIn(local);
        const int32_t hot = GUIUtility::get_hotControl();
        // Read after the clip is pushed, because it is compared with rectangles that start at 0,
        // 0.
        const Vector2 pointer = event->get_mousePosition();
        // While this grid is hot the nearest button counts as hovered, matching the one a release
        // would select.
        const int32_t hover = GetButtonGridMouseSelection(rects, pointer, id == hot);
        if (local.Contains(pointer))
            GUIUtility::set_mouseUsed(true);
        const bool enabled = get_enabled();
        // True for the hovered button when this grid is hot, or when it is enabled and no control
        // is hot. Another control's drag therefore lights nothing here.
        const auto isHover = [&](int32_t i) { return i == hover && (enabled || id == hot) && (id == hot || hot == 0); };
        Style selectedStyle;
        for (int32_t i = 0; i < count; ++i)
        {
            // The role follows the index in the whole array, not the column. The later tests
            // override the earlier ones, so a single button ends up with style.
            Style s = i == 0 ? firstStyle : midStyle;
            if (i == count - 1)
                s = lastStyle;
            if (count == 1)
                s = style;
            if (i == selected)
            {
                // Held back and drawn after the loop, so the selected button lies over its
                // neighbours where they overlap.
                selectedStyle = s;
                continue;
            }
            s->Draw((*rects)[i], (*contents)[i], isHover(i), id == hot && enabled, false, false);
        }
        // An index outside the array, such as -1, shows no button as selected; selectedStyle is
        // set only when the index is in range.
        if (selected >= 0 && selected < count)
            selectedStyle->Draw((*rects)[selected], (*contents)[selected], isHover(selected), id == hot, true, false);
        // Depends on the hover index alone, so a disabled grid sets its tooltip too.
        if (hover >= 0)
        {
            const Ref<GUIContent>& content = (*contents)[hover];
            set_tooltip(content ? content->m_Tooltip : nullptr);
        }
        // Balances the Push above; a return added inside this case would have to pop first.
        GUIClip::Pop();
        break;
    }
    default:
        break;
    }
    return selected;
}

} // namespace VelmoEngine
