/*
 * Measures a tree of layout entries and then places them. CalcWidth and CalcHeight measure the
 * children first and gather their ranges into the group's own; ArrangeHorizontal and
 * ArrangeVertical then pass the granted size back down. Each axis must be measured before it is
 * arranged, because arranging reads the child totals, stretch count and own margin that measuring
 * leaves in the group. An Axis value picks the width or height fields, so one set of helpers
 * serves both directions. Afterwards NextEntry returns the children in the order they were added.
 */
#include "ScriptApi/GUI/GUILayoutGroup.h"

#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/GUILayoutUtility.h"
#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/Exception.h"

#include <algorithm>
#include <string>

// Every expression is evaluated in double and rounded to float where it is assigned or passed on.

namespace VelmoEngine {

using managed::Ref;

namespace {

// The lower bound is tested first, so it wins for small values even if the bounds are crossed: 5
// in 10-8 gives 10.
float ClampRange(double value, double lo, double hi)
{
    return float(value < lo ? lo : value > hi ? hi : value);
}

double LerpRange(double a, double b, double t)
{
    return a + (b - a) * (t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t);
}

// The layout engine's space style: its entries carry no margins and no spacing.
bool IsSpace(const LayoutEntry& entry)
{
    // Spaces are recognised by the identity of the style object, not by its contents; while no
    // space style exists, no entry counts as one.
    const GUIStyle* space = GUILayoutUtility::s_SpaceStyle.Get();
    return space && entry.m_Style.Get() == space;
}

// The two margins or paddings on one axis: left and right, or top and bottom.
struct Sides
{
    int32_t lead = 0, trail = 0;
};

// One axis of a group: the fields and accessors the width and height calculations share.
struct Axis
{
    bool horizontal;

    float& Min(LayoutEntry& e) const { return horizontal ? e.minWidth : e.minHeight; }
    float& Max(LayoutEntry& e) const { return horizontal ? e.maxWidth : e.maxHeight; }
    int32_t& Stretch(LayoutEntry& e) const { return horizontal ? e.stretchWidth : e.stretchHeight; }
    float& ChildMin(LayoutGroup& g) const { return horizontal ? g.childMinWidth : g.childMinHeight; }
    float& ChildMax(LayoutGroup& g) const { return horizontal ? g.childMaxWidth : g.childMaxHeight; }
    int32_t& Stretchable(LayoutGroup& g) const { return horizontal ? g.stretchableCountX : g.stretchableCountY; }
    Sides Of(RectOffset& offset) const
    {
        return horizontal ? Sides{offset.get_left(), offset.get_right()} : Sides{offset.get_top(), offset.get_bottom()};
    }
    void SetOwnMargin(LayoutGroup& g, Sides sides) const
    {
        // Writes only this axis's two sides, so the width calculation leaves the top and bottom
        // margins untouched.
        if (horizontal)
            g.ownMargin->set_left(sides.lead), g.ownMargin->set_right(sides.trail);
        else
            g.ownMargin->set_top(sides.lead), g.ownMargin->set_bottom(sides.trail);
    }
    void Calc(LayoutEntry& e) const { horizontal ? e.CalcWidth() : e.CalcHeight(); }
    void Arrange(LayoutEntry& e, float at, float size) const
    {
        horizontal ? e.ArrangeHorizontal(at, size) : e.ArrangeVertical(at, size);
    }
    bool StyleStretches(GUIStyle& style) const
    {
        return horizontal ? style.get_stretchWidth() : style.get_stretchHeight();
    }
    float Fixed(GUIStyle& style) const { return horizontal ? style.get_fixedWidth() : style.get_fixedHeight(); }
};

// The children side by side along the axis: sizes add up, neighbouring margins collapse to the larger one.
Sides SumChildren(LayoutGroup& g, const Axis& axis)
{
    float& childMin = axis.ChildMin(g);
    float& childMax = axis.ChildMax(g);
    int32_t& stretchable = axis.Stretchable(g);
    int32_t lastMargin = 0;
    bool first = true;
    for (const Ref<LayoutEntry>& c : *g.entries)
    {
        // Measure before asking for the margin: a nested group without a style replaces its own
        // margin while it is being measured.
        axis.Calc(*c);
        const Sides m = axis.Of(*c->get_margin());
        if (!IsSpace(*c))
        {
            // The first real child adds no gap, as its leading margin is returned to the caller
            // instead. Two children of 50 with margins 4/4 and 6/6 and spacing 2 add up to 52,
            // then 110, and 108 once the surplus spacing is removed; the result carries margins 4
            // and 6.
            const int32_t gap = first ? 0 : std::max(lastMargin, m.lead);
            first = false;
            childMin = float(double(childMin) + double(axis.Min(*c)) + double(g.spacing) + double(gap));
            childMax = float(double(childMax) + double(axis.Max(*c)) + double(g.spacing) + double(gap));
            lastMargin = m.trail;
        }
        else
        {
            // A space adds just its size and leaves lastMargin alone, so the margins of the
            // children on either side of it still collapse into one.
            childMin = float(double(childMin) + double(axis.Min(*c)));
            childMax = float(double(childMax) + double(axis.Max(*c)));
        }
        stretchable += axis.Stretch(*c);
    }
    // The loop added spacing after each real child, including the last, which has no neighbour to
    // be kept apart from.
    childMin = float(double(childMin) - double(g.spacing));
    childMax = float(double(childMax) - double(g.spacing));
    // Reading entry 0 needs a non-empty group; CalcAxis returns earlier for an empty one.
    return {axis.Of(*(*g.entries)[0]->get_margin()).lead, lastMargin};
}

// The children across the axis: the largest one decides; the smallest outer margins are handed outwards.
Sides WidestChild(LayoutGroup& g, const Axis& axis, bool withMargins)
{
    float& childMin = axis.ChildMin(g);
    float& childMax = axis.ChildMax(g);
    Sides margins;
    bool first = true;
    for (const Ref<LayoutEntry>& c : *g.entries)
    {
        axis.Calc(*c);
        const Sides m = axis.Of(*c->get_margin());
        if (!IsSpace(*c))
        {
            if (first)
                margins = m, first = false;
            else
                margins = {std::min(m.lead, margins.lead), std::min(m.trail, margins.trail)};
            // With margins, children of 100 (margins 4/4) and 90 (margins 10/10) need 108 and 110.
            // The larger, 110, less the smallest margins 4 and 4, leaves 102, and those margins go
            // back to the caller. Without margins the result is simply 100.
            const double outer = withMargins ? double(m.lead + m.trail) : 0.0;
            childMin = float(std::max(double(axis.Min(*c)) + outer, double(childMin)));
            childMax = float(std::max(double(axis.Max(*c)) + outer, double(childMax)));
        }
        // Spaces count here too, although they have no say in the extent or the margins.
        axis.Stretchable(g) += axis.Stretch(*c);
    }
    if (withMargins)
    {
        childMin = float(double(childMin) - double(margins.lead + margins.trail));
        childMax = float(double(childMax) - double(margins.lead + margins.trail));
    }
    return margins;
}

// Reads the group's option limits from min and max and writes the measured range over them. A
// second run would therefore take its own earlier maximum for a given limit and clear the stretch
// weight.
void CalcAxis(LayoutGroup& g, const Axis& axis, bool otherOptionGiven)
{
    GUIStyle& style = *g.m_Style;
    const Sides padding = axis.Of(*style.get_padding());
    float& min = axis.Min(g);
    float& max = axis.Max(g);
    int32_t& stretch = axis.Stretch(g);
    if (g.entries->GetCount() == 0)
    {
        // An empty group is exactly as large as its padding; limits set by options are
        // overwritten, and the stretch weight stays as it was.
        min = max = float(padding.lead + padding.trail);
        return;
    }
    // These totals are accumulated by the helpers, and their initial field values are 100, so they
    // must be cleared first.
    axis.ChildMin(g) = axis.ChildMax(g) = 0.0f;
    axis.Stretchable(g) = 0;
    // The width of a vertical group (and the height of a horizontal one) is its widest child's; the width
    // calculation keeps the children's margins in the extent, the height calculation does not.
    const bool stacked = g.isVertical != axis.horizontal;
    const Sides margins = stacked ? SumChildren(g, axis) : WidestChild(g, axis, axis.horizontal);

    int32_t leadPad = 0, trailPad = 0;
    // Padding and the children's outer margins overlap rather than add: padding 5 with margin 8
    // gives 8. A group with the empty style and no size option on the other axis adds nothing
    // inside and instead passes the margins out as its own, where the parent can collapse them
    // with those of its neighbours.
    if (&style != GUIStyle::get_none().Get() || otherOptionGiven)
    {
        leadPad = std::max(padding.lead, margins.lead);
        trailPad = std::max(padding.trail, margins.trail);
    }
    else
        axis.SetOwnMargin(g, margins);

    // An option can raise the minimum above what the children need but cannot push it below.
    min = float(std::max(double(min), double(axis.ChildMin(g)) + double(leadPad) + double(trailPad)));
    // Zero means no limit was given, so the children decide the maximum and pass their stretch
    // weights up. A positive minimum option also ends up in the other branch, because
    // ApplySizeOption has already raised the zero maximum to it.
    if (max == 0.0f)
    {
        stretch += axis.Stretchable(g) + (axis.StyleStretches(style) ? 1 : 0);
        max = float(double(axis.ChildMax(g)) + double(leadPad) + double(trailPad));
    }
    else
        stretch = 0;
    max = std::max(max, min);
    const float fixed = axis.Fixed(style);
    // A fixed size in the style comes last and overrides options and content alike.
    if (fixed != 0.0f)
    {
        min = max = fixed;
        stretch = 0;
    }
}

// Along the stacking axis: every child is interpolated between its minimum and maximum by one fraction, and
// only the room beyond all maxima goes to the stretching children, by weight. Positions and sizes round half to
// even.
void ShareAlong(LayoutGroup& g, const Axis& axis, float at, float size)
{
    GUIStyle& style = *g.m_Style;
    const int32_t count = g.entries->GetCount();
    // A group with the empty style uses its rectangle as is, since its outer margins were handed
    // to the parent.
    if (&style != GUIStyle::get_none().Get())
    {
        const Sides padding = axis.Of(*style.get_padding());
        int32_t lead = padding.lead, trail = padding.trail;
        if (count > 0)
        {
            lead = std::max(lead, axis.Of(*(*g.entries)[0]->get_margin()).lead);
            trail = std::max(trail, axis.Of(*(*g.entries)[count - 1]->get_margin()).trail);
        }
        at = float(double(at) + double(lead));
        size = float(double(size) - double(trail + lead));
    }
    const float avail = float(double(size) - double(g.spacing) * double(count - 1));
    const double childMin = axis.ChildMin(g), childMax = axis.ChildMax(g);
    float t = 0.0f;
    // Equal totals leave nothing to interpolate and would divide by zero, so t stays 0 and each
    // child starts from its minimum.
    if (childMin != childMax)
        t = ClampRange((double(avail) - childMin) / (childMax - childMin), 0.0, 1.0);
    float extra = 0.0f;
    const int32_t stretchable = axis.Stretchable(g);
    // With 260 available, a total maximum of 200 and a stretch count of 3, extra is 20 per unit,
    // so a child of weight 2 grows by 40 beyond its maximum.
    if (avail > childMax && stretchable > 0)
        extra = float((double(avail) - childMax) / double(stretchable));
    int32_t lastMargin = 0;
    bool first = true;
    for (const Ref<LayoutEntry>& c : *g.entries)
    {
        const float cw = float(LerpRange(axis.Min(*c), axis.Max(*c), t) + double(extra) * double(axis.Stretch(*c)));
        if (!IsSpace(*c))
        {
            const Sides m = axis.Of(*c->get_margin());
            // The first real child gets no margin here; lead or the parent has already placed it.
            const int32_t lm = first ? 0 : m.lead;
            first = false;
            at = float(double(at) + double(std::max(lastMargin, lm)));
            lastMargin = m.trail;
        }
        // Only the values handed to the child are rounded. The running position keeps its
        // fraction, so errors do not build up: three children of 33.4 without gaps start at 0, 33
        // and 67.
        axis.Arrange(*c, Mathf::Round(at), Mathf::Round(cw));
        at = float(double(at) + double(cw) + double(g.spacing));
    }
}

// Across the stacking axis: each child gets the group's extent less margins (or padding), clamped to its range
// unless it stretches. No rounding.
void FillAcross(LayoutGroup& g, const Axis& axis, float at, float size)
{
    GUIStyle& style = *g.m_Style;
    const bool styled = &style != GUIStyle::get_none().Get();
    const Sides padding = axis.Of(*style.get_padding());
    const Sides own = axis.Of(*g.ownMargin);
    // Widening the area by the group's own margins lets each child apply its full margin. With the
    // group at 10, size 100 and own margins 4/4, a child with margins 4/4 gets 10 and 100, and one
    // with 10/10 gets 16 and 88.
    const float base = float(double(at) - double(own.lead));
    const float extent = float(double(size) + double(own.lead + own.trail));
    for (const Ref<LayoutEntry>& c : *g.entries)
    {
        const Sides m = axis.Of(*c->get_margin());
        float cx, cw;
        if (styled)
        {
            const int32_t l = std::max(m.lead, padding.lead), r = std::max(m.trail, padding.trail);
            cx = float(double(at) + double(l));
            cw = float(double(size) - double(r) - double(l));
        }
        else
        {
            cx = float(double(base) + double(m.lead));
            cw = float(double(extent) - double(m.lead + m.trail));
        }
        // A stretching child takes the whole extent, even beyond its maximum. Any other is held to
        // its range, so a large minimum can make it stick out of the group.
        if (axis.Stretch(*c) != 0)
            axis.Arrange(*c, cx, cw);
        else
            axis.Arrange(*c, cx, ClampRange(cw, axis.Min(*c), axis.Max(*c)));
    }
}

constexpr Axis kHorizontal{true};
constexpr Axis kVertical{false};

} // namespace

void LayoutGroup::Ctor()
{
    // Both objects must exist before the base Ctor runs, because the style assignment in it writes
    // into ownMargin.
    entries = managed::New<EntryList>();
    ownMargin = RectOffset::Create();
    // The style assignment runs this class's ApplyStyle, so the group starts with the empty style's margin.
    LayoutEntry::Ctor(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
}

Ref<LayoutGroup> LayoutGroup::Create()
{
    Ref<LayoutGroup> group = managed::New<LayoutGroup>();
    // Ctor is an ordinary method called on a finished object, which is why its virtual calls reach
    // LayoutGroup's overrides; from a C++ constructor of LayoutEntry they would not.
    group->Ctor();
    return group;
}

void LayoutGroup::Add(Ref<LayoutEntry> entry)
{
    entries->Add(std::move(entry));
}

Ref<LayoutEntry> LayoutGroup::NextEntry()
{
    // The cursor moves only when a child is returned, so the failure below reports the index that
    // was asked for, counted from 0.
    if (cursor < entries->GetCount())
        return (*entries)[cursor++];
    const Ref<Event> event = Event::get_current();
    const std::string type = event ? std::to_string(int32_t(event->get_rawType())) : std::string("none");
    managed::Throw(managed::New<managed::ArgumentException>((
        "Getting control " + std::to_string(cursor) + "'s position in a group with only " +
        std::to_string(entries->GetCount()) + " controls when doing event " + type +
        ": more layout requests than in the layout event")));
}

void LayoutGroup::CalcWidth()
{
    CalcAxis(*this, kHorizontal, heightOptionGiven);
}

void LayoutGroup::CalcHeight()
{
    CalcAxis(*this, kVertical, widthOptionGiven);
}

void LayoutGroup::ArrangeHorizontal(float x, float width)
{
    // The rectangle records the position given by the parent; only the children's coordinates
    // restart at 0 when resetsCoordinates is set.
    LayoutEntry::ArrangeHorizontal(x, width);
    if (resetsCoordinates)
        x = 0.0f;
    // For a vertical group the width runs across the stack, so each child is fitted to it
    // separately instead of sharing it.
    if (isVertical)
        FillAcross(*this, kHorizontal, x, width);
    else
        ShareAlong(*this, kHorizontal, x, width);
}

void LayoutGroup::ArrangeVertical(float y, float height)
{
    LayoutEntry::ArrangeVertical(y, height);
    if (entries->GetCount() == 0)
        return;
    if (resetsCoordinates)
        y = 0.0f;
    if (isVertical)
        ShareAlong(*this, kVertical, y, height);
    else
        FillAcross(*this, kVertical, y, height);
}

void LayoutGroup::ApplyStyle(Ref<GUIStyle> groupStyle)
{
    // The base call comes first because it rejects a null style before the margin is read.
    LayoutEntry::ApplyStyle(groupStyle);
    // The values, not the object: the group's margin changes without touching the style.
    const Ref<RectOffset> margin = groupStyle->get_margin();
    // Measuring may later replace these values, so assigning a style after that brings the style's
    // margins back.
    ownMargin->set_left(margin->get_left());
    ownMargin->set_right(margin->get_right());
    ownMargin->set_top(margin->get_top());
    ownMargin->set_bottom(margin->get_bottom());
}

void LayoutGroup::ApplyOptions(Ref<GUILayoutOptionArray> options)
{
    if (!options)
        return;
    // The base class handles sizes and stretching and ignores the spacing option. The loop below
    // records which axes had a size option, for CalcAxis, and picks up the spacing.
    LayoutEntry::ApplyOptions(options);
    for (const Ref<GUILayoutOption>& option : *options)
    {
        if (!option)
            managed::RaiseNullReference();
        switch (option->kind)
        {
        case LayoutOptionKind::FixedWidth:
        case LayoutOptionKind::MinWidth:
        case LayoutOptionKind::MaxWidth:
            widthOptionGiven = true;
            break;
        case LayoutOptionKind::FixedHeight:
        case LayoutOptionKind::MinHeight:
        case LayoutOptionKind::MaxHeight:
            heightOptionGiven = true;
            break;
        case LayoutOptionKind::Spacing:
            spacing = float(managed::UnboxChecked<int32_t>(option->value));
            break;
        default:
            break;
        }
    }
}

Ref<managed::String> LayoutGroup::ToString()
{
    const std::string indent(size_t(indentLevel > 0 ? indentLevel : 0), ' ');
    char childHeight[32];
    // This is the total from the last height calculation; it reads 100 until one has run with
    // children present.
    std::snprintf(childHeight, sizeof childHeight, "%g", double(childMinHeight));
    std::string text = indent + DescribeEntry() + " children h: " + childHeight + " {\n";
    // The children read the shared level in their own ToString, so nested groups step in by 4 more
    // each time. The indent taken beforehand lines the closing brace up with this group's first
    // line.
    indentLevel += 4;
    for (const Ref<LayoutEntry>& c : *entries)
        text += c->ToString()->ToUtf8() + "\n";
    indentLevel -= 4;
    return managed::String::FromUtf8(text + indent + "}");
}

} // namespace VelmoEngine
