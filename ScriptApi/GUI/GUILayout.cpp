#include "ScriptApi/GUI/GUILayout.h"

#include "ScriptApi/GUI/GUILayoutCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {

Ref<GUILayoutOption> MakeOption(LayoutOptionKind kind, float value)
{
    return GUILayoutOption::Create(kind, managed::Box(value));
}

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

void GUILayout::Label(Ref<String> text, Ref<OptionArray> options) { (void)text, (void)options; }
void GUILayout::Box(Ref<String> text, Ref<OptionArray> options) { (void)text, (void)options; }

bool GUILayout::Button(Ref<String> text, Ref<OptionArray> options)
{
    return ec::GUILayout_DoButton(text.Get(), options.Get());
}

bool GUILayout::RepeatButton(Ref<String> text, Ref<OptionArray> options)
{
    (void)text, (void)options;
    return false;
}

bool GUILayout::Toggle(bool value, Ref<String> text, Ref<OptionArray> options)
{
    (void)text, (void)options;
    return value;
}

Ref<String> GUILayout::TextField(Ref<String> text, Ref<OptionArray> options)
{
    (void)options;
    return text;
}

Ref<String> GUILayout::TextField(Ref<String> text, int32_t maxLength, Ref<OptionArray> options)
{
    (void)maxLength, (void)options;
    return text;
}

Ref<String> GUILayout::TextField(Ref<String> text, Ref<GUIStyle> style, Ref<OptionArray> options)
{
    (void)style, (void)options;
    return text;
}

Ref<String> GUILayout::TextArea(Ref<String> text, Ref<OptionArray> options)
{
    (void)options;
    return text;
}

Ref<String> GUILayout::PasswordField(Ref<String> password, char16_t maskChar, Ref<OptionArray> options)
{
    (void)maskChar, (void)options;
    return password;
}

void GUILayout::Space(float pixels) { (void)pixels; }
void GUILayout::FlexibleSpace() {}

void GUILayout::BeginHorizontal(Ref<OptionArray> options)
{
    BeginHorizontal(GUIContent::none, GUIStyle::get_none(), std::move(options));
}

void GUILayout::BeginHorizontal(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<OptionArray> options)
{
    (void)content, (void)style, (void)options;
}

void GUILayout::EndHorizontal() {}

void GUILayout::BeginVertical(Ref<OptionArray> options)
{
    BeginVertical(GUIContent::none, GUIStyle::get_none(), std::move(options));
}

void GUILayout::BeginVertical(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<OptionArray> options)
{
    (void)content, (void)style, (void)options;
}

void GUILayout::EndVertical() {}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::none, GUIStyle::get_none());
}

void GUILayout::BeginArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    (void)screenRect, (void)content, (void)style;
}

void GUILayout::EndArea() {}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<WindowFunction> windowFunction, Ref<String> text,
                       Ref<OptionArray> options)
{
    (void)id, (void)windowFunction, (void)text, (void)options;
    return screenRect;
}

Rect GUILayout::DoWindow(int32_t id, Rect screenRect, Ref<WindowFunction> windowFunction, Ref<GUIContent> content,
                         Ref<GUIStyle> style, Ref<OptionArray> options)
{
    (void)id, (void)windowFunction, (void)content, (void)style, (void)options;
    return screenRect;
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

void GUILayout::LayoutWindowProxy::DoWindow(int32_t windowID) { (void)windowID; }

void DeclareGUILayoutClasses(managed::Image& image)
{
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
