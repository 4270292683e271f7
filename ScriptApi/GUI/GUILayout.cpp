/*
 * Runs controls inside an automatic layout: GUILayoutUtility gives a rectangle, and the matching
 * GUI control runs in it. Areas, scroll views and windows fill in their group's size and flags
 * only in the layout event; the other events work with the rectangles the groups then hold. Begin
 * and End calls have to be paired, since they open and close groups on the current layout cache's
 * stack, and the top group decides how the next space is laid out. A layout window carries its
 * function, options and style in a proxy until the window list runs it.
 */
#include "ScriptApi/GUI/GUILayout.h"
#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIScrollGroup.h"
#include "ScriptApi/GUI/GUIUtility.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;

namespace {

// Boxed because an option's value is a float for the sizes but an integer for the stretch weights.
Ref<GUILayoutOption> MakeOption(LayoutOptionKind kind, float value)
{
    return GUILayoutOption::Create(kind, managed::Box(value));
}

// The flag is boxed as an int32_t 1 or 0, not as a bool; FlexibleSpace later puts an int32_t 10000
// in the same place. Callers must pass an exact float or bool, as an int would fit both overloads
// equally and not compile.
Ref<GUILayoutOption> MakeOption(LayoutOptionKind kind, bool expand)
{
    return GUILayoutOption::Create(kind, managed::Box(int32_t(expand ? 1 : 0)));
}

} // namespace

Ref<GUILayoutOption> GUILayout::Width(float width) { return MakeOption(LayoutOptionKind::FixedWidth, width); }
Ref<GUILayoutOption> GUILayout::MinWidth(float minWidth) { return MakeOption(LayoutOptionKind::MinWidth, minWidth); }
Ref<GUILayoutOption> GUILayout::MaxWidth(float maxWidth) { return MakeOption(LayoutOptionKind::MaxWidth, maxWidth); }
Ref<GUILayoutOption> GUILayout::Height(float height) { return MakeOption(LayoutOptionKind::FixedHeight, height); }
Ref<GUILayoutOption> GUILayout::MinHeight(float minHeight) { return MakeOption(LayoutOptionKind::MinHeight, minHeight); }
Ref<GUILayoutOption> GUILayout::MaxHeight(float maxHeight) { return MakeOption(LayoutOptionKind::MaxHeight, maxHeight); }
Ref<GUILayoutOption> GUILayout::StretchWidth(bool expand) { return MakeOption(LayoutOptionKind::StretchWidth, expand); }
Ref<GUILayoutOption> GUILayout::StretchHeight(bool expand) { return MakeOption(LayoutOptionKind::StretchHeight, expand); }
Ref<GUILayoutOption> GUILayout::ExpandWidth(bool expand) { return StretchWidth(expand); }
Ref<GUILayoutOption> GUILayout::ExpandHeight(bool expand) { return StretchHeight(expand); }

namespace {

Ref<GUISkin> Skin()
{
    return GUI::get_skin();
}

// Without a current event this is false, so callers skip their layout set-up.
bool IsLayoutEvent()
{
    const Ref<Event> event = Event::get_current();
    return event && event->get_type() == EventType::layout;
}

// Returns the shared text temporary, so a second Temp call also changes the text of a content
// still held from the first.
Ref<GUIContent> Temp(const Ref<String>& text)
{
    return GUIContent::TempText(text);
}

constexpr int32_t kKeyboardFocus = 1;

} // namespace

// The pattern of the simple controls: one content and one style serve both measuring and drawing,
// so the rectangle fits what is shown. GetRect is an argument of the GUI call and therefore runs
// before it.
void GUILayout::Label(Ref<String> text, Ref<OptionArray> options)
{
    const Ref<GUIContent> content = Temp(text);
    const Ref<GUIStyle> style = Skin()->get_label();
    GUI::Label(GUILayoutUtility::GetRect(content, style, std::move(options)), content, style);
}

void GUILayout::Box(Ref<String> text, Ref<OptionArray> options)
{
    const Ref<GUIContent> content = Temp(text);
    const Ref<GUIStyle> style = Skin()->get_box();
    GUI::Box(GUILayoutUtility::GetRect(content, style, std::move(options)), content, style);
}

bool GUILayout::Button(Ref<String> text, Ref<OptionArray> options)
{
    const Ref<GUIContent> content = Temp(text);
    const Ref<GUIStyle> style = Skin()->get_button();
    return GUI::Button(GUILayoutUtility::GetRect(content, style, std::move(options)), content, style);
}

// Shares the button style with Button, so both measure alike; only the GUI control that runs
// differs.
bool GUILayout::RepeatButton(Ref<String> text, Ref<OptionArray> options)
{
    const Ref<GUIContent> content = Temp(text);
    const Ref<GUIStyle> style = Skin()->get_button();
    return GUI::RepeatButton(GUILayoutUtility::GetRect(content, style, std::move(options)), content, style);
}

// The state is not kept here: the caller stores the result and passes it in again next time.
bool GUILayout::Toggle(bool value, Ref<String> text, Ref<OptionArray> options)
{
    const Ref<GUIContent> content = Temp(text);
    const Ref<GUIStyle> style = Skin()->get_toggle();
    return GUI::Toggle(GUILayoutUtility::GetRect(content, style, std::move(options)), value, content, style);
}

namespace {

// Returns the text itself when nothing is being composed. Otherwise it builds a new string with
// the composition at the end, counting a null text as empty: "ab" with "c" in progress gives
// "abc", null with "c" gives "c".
Ref<String> WithComposition(const Ref<String>& text)
{
    const Ref<String> composition = Input::get_compositionString();
    if (!composition || composition->GetLength() == 0)
        return text;
    return String::FromUtf16((text ? text->GetChars() : std::u16string()) + composition->GetChars());
}

// A focused field is measured with the text being composed appended, so it grows while the user composes.
Ref<String> DoLayoutTextField(const Ref<String>& text, int32_t maxLength, const Ref<GUIStyle>& style,
                              const Ref<GUILayoutOptionArray>& options)
{
    // The id is needed before the rectangle, because it tells whether this field has the keyboard
    // focus and so which text is measured.
    const int32_t id = GUIUtility::GetControlID(kKeyboardFocus);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    Ref<GUIContent> content =
        focused ? Temp(WithComposition(text)) : Temp(text);
    const Rect position = GUILayoutUtility::GetRect(content, style, options);
    // Puts the plain text back before the field runs. The result is read from this content below,
    // so leaving "abc" in it when the real text is "ab" would return an unfinished composition as
    // typed text.
    if (focused)
        content = Temp(text);
    GUI::DoTextField(position, id, content, false, maxLength, style, nullptr, u'\0');
    return content->get_text();
}

} // namespace

Ref<String> GUILayout::TextField(Ref<String> text, Ref<OptionArray> options)
{
    // The -1 stands where the overload with maxLength passes its limit.
    return DoLayoutTextField(text, -1, Skin()->get_textField(), options);
}

Ref<String> GUILayout::TextField(Ref<String> text, int32_t maxLength, Ref<OptionArray> options)
{
    return DoLayoutTextField(text, maxLength, Skin()->get_textField(), options);
}

Ref<String> GUILayout::TextField(Ref<String> text, Ref<GUIStyle> style, Ref<OptionArray> options)
{
    return DoLayoutTextField(text, -1, style, options);
}

// Measured from the text as it is, without the composition a focused text field adds. The
// temporary serves only the measuring; GUI::TextArea receives the string itself.
Ref<String> GUILayout::TextArea(Ref<String> text, Ref<OptionArray> options)
{
    const Ref<GUIStyle> style = Skin()->get_textArea();
    return GUI::TextArea(GUILayoutUtility::GetRect(Temp(text), style, std::move(options)), text, style);
}

Ref<String> GUILayout::PasswordField(Ref<String> password, char16_t maskChar, Ref<OptionArray> options)
{
    const Ref<GUIStyle> style = Skin()->get_textField();
    return GUI::PasswordField(GUILayoutUtility::GetRect(Temp(password), style, std::move(options)), password,
                              maskChar, style);
}

// Makes a gap by reserving a rectangle and dropping it. The size goes in both as content size and
// as a fixed option on the group's axis, with 0 across it: Space(10) asks for 0 by 10 with
// Height(10) in a vertical group, and for 10 by 0 with Width(10) in a horizontal one.
void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    const Ref<GUIStyle> space = GUILayoutUtility::get_spaceStyle();
    if (GUILayoutUtility::GetCurrent().topGroup->isVertical)
        GUILayoutUtility::GetRect(0.0f, pixels, space, OptionArray::Create({Height(pixels)}));
    else
        GUILayoutUtility::GetRect(pixels, 0.0f, space, OptionArray::Create({Width(pixels)}));
}

// The stretching axis follows the group open at the time of the call: height in a vertical group,
// width in a horizontal one. The rectangle asks for no size of its own, only for spare room.
void GUILayout::FlexibleSpace()
{
    GUIUtility::CheckOnGUI();
    const bool vertical = GUILayoutUtility::GetCurrent().topGroup->isVertical;
    const Ref<GUILayoutOption> option = vertical ? StretchHeight(true) : StretchWidth(true);
    // Weight 10000 against the usual 1: the space takes almost all the spare room.
    option->value = managed::Box(int32_t(10000));
    GUILayoutUtility::GetRect(0.0f, 0.0f, GUILayoutUtility::get_spaceStyle(), OptionArray::Create({option}));
}

namespace {

// Common part of horizontal and vertical groups. The direction has to be set before the caller
// adds children, since Space and FlexibleSpace read it from the top group.
void BeginStackedGroup(bool vertical, const Ref<GUIContent>& content, const Ref<GUIStyle>& style,
                       Ref<GUILayoutOptionArray> options, bool drawsBox)
{
    const Ref<LayoutGroup> group =
        GUILayoutUtility::BeginLayoutGroup(style, std::move(options), managed::TypeOf<LayoutGroup>());
    group->isVertical = vertical;
    // Runs ahead of the group's children, so that they draw over the box. It covers the whole
    // group and reserves no rectangle of its own.
    if (drawsBox)
        GUI::Box(group->rect, content, style);
}

} // namespace

void GUILayout::BeginHorizontal(Ref<OptionArray> options)
{
    BeginHorizontal(GUIContent::none, GUIStyle::get_none(), std::move(options));
}

void GUILayout::BeginHorizontal(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<OptionArray> options)
{
    BeginStackedGroup(false, content, style, std::move(options),
                      style != GUIStyle::get_none() || content != GUIContent::none);
}

// Makes the same call as EndVertical and passes no direction on, so matching each End to its Begin
// is up to the caller.
void GUILayout::EndHorizontal()
{
    GUILayoutUtility::EndLayoutGroup();
}

void GUILayout::BeginVertical(Ref<OptionArray> options)
{
    BeginVertical(GUIContent::none, GUIStyle::get_none(), std::move(options));
}

// Unlike a horizontal group, content alone draws no box.
void GUILayout::BeginVertical(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<OptionArray> options)
{
    BeginStackedGroup(true, content, style, std::move(options), style != GUIStyle::get_none());
}

void GUILayout::EndVertical()
{
    GUILayoutUtility::EndLayoutGroup();
}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::none, GUIStyle::get_none());
}

// Opens two things that EndArea closes again: a layout group that places the controls and a GUI
// group that clips them. The layout group takes screenRect only in the layout event, so a
// rectangle changed in a later event has no effect until the next layout.
void GUILayout::BeginArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const Ref<LayoutGroup> group = GUILayoutUtility::BeginLayoutArea(style, managed::TypeOf<LayoutGroup>());
    if (IsLayoutEvent())
    {
        // The layout keeps this size and takes the position from rect.
        group->resetsCoordinates = true;
        // Equal minimum and maximum leave the layout no range: a screenRect 100 wide and 50 high
        // pins the group to 100 by 50.
        group->minWidth = group->maxWidth = screenRect.width;
        group->minHeight = group->maxHeight = screenRect.height;
        // Only the upper left corner comes from screenRect. The far edges are the ones the group
        // already had, so the width and height of this rect are not the area's size.
        group->rect = Rect::MinMaxRect(screenRect.x, screenRect.y, group->rect.x + group->rect.width,
                                       group->rect.y + group->rect.height);
    }
    GUI::BeginGroup(group->rect, content, style);
}

// Takes the area's group off the layout stack, then ends the GUI group. A used event returns
// before either step.
void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    const Ref<Event> event = Event::get_current();
    if (event && event->get_type() == EventType::used)
        return;
    // Held by reference, because the new topGroup has to be stored in the cache itself.
    GUILayoutUtility::LayoutCache& cache = GUILayoutUtility::GetCurrent();
    cache.groupStack->Pop();
    // topGroup mirrors the top of the stack, so it is refreshed after the pop. Peek needs an entry
    // left beneath the area's group.
    cache.topGroup = managed::Cast<LayoutGroup>(cache.groupStack->Peek());
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, Ref<OptionArray> options)
{
    const Ref<GUISkin> skin = Skin();
    return BeginScrollView(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                           skin->get_scrollView(), std::move(options));
}

// Opens a scroll group in the layout and a GUI scroll view on its rectangle; EndScrollView closes
// both. The scroll position is not remembered here, so the caller passes the returned one in
// again.
Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar,
                                   Ref<GUIStyle> background, Ref<OptionArray> options)
{
    GUIUtility::CheckOnGUI();
    // Every style before the group begins, so a missing one leaves no group open.
    RequireControlArgument(horizontalScrollbar.Get(), "horizontalScrollbar");
    RequireControlArgument(verticalScrollbar.Get(), "verticalScrollbar");
    RequireControlArgument(background.Get(), "background");
    // The options come after the stretch weights below, so a size option can end the stretching.
    const Ref<ScrollLayoutGroup> group = managed::Cast<ScrollLayoutGroup>(
        GUILayoutUtility::BeginLayoutGroup(background, nullptr, managed::TypeOf<ScrollLayoutGroup>()));
    // The other events skip this and use the group as the layout left it.
    if (IsLayoutEvent())
    {
        group->resetsCoordinates = true;
        group->isVertical = true;
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->verticalScrollbar = verticalScrollbar;
        group->horizontalScrollbar = horizontalScrollbar;
        // A bar that is always shown counts as needed from the start, whatever the content's size.
        group->needsVerticalScrollbar = alwaysShowVertical;
        group->alwaysShowHorizontal = group->needsHorizontalScrollbar = alwaysShowHorizontal;
        group->ApplyOptions(std::move(options));
    }
    // The first rectangle is the visible part, the second the whole content, starting at 0, 0.
    // Bars aside, a group 200 by 100 with a client size of 200 by 300 leaves 300 - 100 = 200 to
    // scroll vertically.
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0.0f, 0.0f, group->clientWidth, group->clientHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                background);
}

void GUILayout::EndScrollView() { EndScrollView(true); }

// The layout group is closed first, the GUI scroll view second; the wheel flag matters only to the
// second.
void GUILayout::EndScrollView(bool handleScrollWheel)
{
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndScrollView(handleScrollWheel);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<WindowFunction> windowFunction, Ref<String> text,
                       Ref<OptionArray> options)
{
    return DoWindow(id, screenRect, std::move(windowFunction), Temp(text), Skin()->get_window(), std::move(options));
}

// Makes a new proxy at each call, so the window function works with this call's rectangle, options
// and style. GUI::Window gets the proxy's bound method in place of the caller's function, which
// the proxy invokes in turn.
Rect GUILayout::DoWindow(int32_t id, Rect screenRect, Ref<WindowFunction> windowFunction, Ref<GUIContent> content,
                         Ref<GUIStyle> style, Ref<OptionArray> options)
{
    GUIUtility::CheckOnGUI();
    const Ref<LayoutWindowProxy> proxy =
        LayoutWindowProxy::Create(std::move(windowFunction), screenRect, content, std::move(options), style);
    // The window's own size is its layout's starting range: it keeps it unless its content needs more.
    return GUI::Window(id, screenRect, WindowFunction::Bind<&LayoutWindowProxy::DoWindow>(proxy), content, style);
}

Ref<GUILayout::LayoutWindowProxy> GUILayout::LayoutWindowProxy::Create(Ref<WindowFunction> function, Rect rect,
                                                                       Ref<GUIContent> content,
                                                                       Ref<OptionArray> windowOptions,
                                                                       Ref<GUIStyle> windowStyle)
{
    (void)content;
    Ref<LayoutWindowProxy> proxy = managed::New<LayoutWindowProxy>();
    proxy->windowFunction = std::move(function);
    proxy->screenRect = rect;
    proxy->options = std::move(windowOptions);
    proxy->style = std::move(windowStyle);
    return proxy;
}

// The window list runs this after selecting the window's layout cache.
void GUILayout::LayoutWindowProxy::DoWindow(int32_t windowID)
{
    // With the window's cache selected, topGroup is the window's root group. It is dereferenced at
    // once, so that selection is a precondition.
    LayoutGroup& root = *GUILayoutUtility::GetCurrent().topGroup;
    // The layout event sets the root up before the caller's function adds controls to it. The
    // other events rewind it with ResetCursor, so that controls meet their entries again in the
    // same order; the function therefore has to issue the same controls in both.
    if (IsLayoutEvent())
    {
        root.resetsCoordinates = true;
        root.rect = screenRect;
        if (options)
            root.ApplyOptions(options);
        root.isWindow = true;
        root.windowID = windowID;
        root.set_style(style);
    }
    else
        root.ResetCursor();
    // A null function is accepted: the root is still set up, but no content runs.
    if (windowFunction)
        windowFunction->Invoke(windowID);
}

// Registers the layout classes under their script names, which are literals and differ in places
// from the C++ names: LayoutEntry is GUILayoutEntry, WordWrapLayoutEntry is GUIWordWrapSizer.
void DeclareGUILayoutClasses(managed::Image& image)
{
    // The enumerators are listed by hand, so a new kind needs its own line here. The Align kinds,
    // EqualSize and Spacing have no factory in GUILayout.
    ClassBuilder<LayoutOptionKind>(image, kNs, "GUILayoutOption+LayoutOptionKind")
        .EnumValue("FixedWidth", LayoutOptionKind::FixedWidth)
        .EnumValue("FixedHeight", LayoutOptionKind::FixedHeight)
        .EnumValue("MinWidth", LayoutOptionKind::MinWidth)
        .EnumValue("MaxWidth", LayoutOptionKind::MaxWidth)
        .EnumValue("MinHeight", LayoutOptionKind::MinHeight)
        .EnumValue("MaxHeight", LayoutOptionKind::MaxHeight)
        .EnumValue("StretchWidth", LayoutOptionKind::StretchWidth)
        .EnumValue("StretchHeight", LayoutOptionKind::StretchHeight)
        .EnumValue("AlignStart", LayoutOptionKind::AlignStart)
        .EnumValue("AlignMiddle", LayoutOptionKind::AlignMiddle)
        .EnumValue("AlignEnd", LayoutOptionKind::AlignEnd)
        .EnumValue("AlignJustify", LayoutOptionKind::AlignJustify)
        .EnumValue("EqualSize", LayoutOptionKind::EqualSize)
        .EnumValue("Spacing", LayoutOptionKind::Spacing);
    ClassBuilder<GUILayoutOption>(image, kNs, "GUILayoutOption", managed::kClassSealed).Members();
    // The base entry comes before the two classes that name it as parent.
    ClassBuilder<LayoutEntry>(image, kNs, "GUILayoutEntry").Members();
    ClassBuilder<LayoutGroup>(image, kNs, "GUILayoutGroup").Parent<LayoutEntry>().Members();
    ClassBuilder<WordWrapLayoutEntry>(image, kNs, "GUIWordWrapSizer").Parent<LayoutEntry>().Members();
    ClassBuilder<GUILayoutUtility::LayoutCache>(image, kNs, "GUILayoutUtility+LayoutCache", managed::kClassSealed)
        .Members();
    ClassBuilder<GUILayoutUtility>(image, kNs, "GUILayoutUtility").Members();
    ClassBuilder<GUILayout::LayoutWindowProxy>(image, kNs, "GUILayout+LayoutWindowProxy", managed::kClassSealed)
        .Members();
    ClassBuilder<GUILayout>(image, kNs, "GUILayout").Members();
}

} // namespace VelmoEngine
