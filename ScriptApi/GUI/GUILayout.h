#pragma once

// Controls placed by the automatic layout: each asks GUILayoutUtility for a rectangle fitting its content and
// style, then runs the fixed-position control of GUI with it. Also the groups, areas, spaces, layout windows and
// the options' factories.

#include "ScriptApi/GUI/GUILayoutEntry.h"
#include "ScriptApi/GUI/GUILayoutGroup.h"
#include "ScriptApi/GUI/GUILayoutOption.h"
#include "ScriptApi/GUI/GUILayoutUtility.h"
#include "ScriptApi/GUI/GUIWordWrapSizer.h"
#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUILayout : public managed::Object
{
public:
    using OptionArray = GUILayoutOptionArray;
    using WindowFunction = managed::Func<void(int32_t)>;

    // What a layout window needs between the window call and its window function's run.
    class LayoutWindowProxy : public managed::Object
    {
        VELMO_MEMBERS(LayoutWindowProxy)
        VELMO_FIELDS(0, windowFunction, options, style, screenRect)
        VELMO_METHODS(DoWindow)

    public:
        managed::Ref<WindowFunction> windowFunction;
        managed::Ref<OptionArray> options;
        managed::Ref<GUIStyle> style;
        Rect screenRect;

        static managed::Ref<LayoutWindowProxy> Create(managed::Ref<WindowFunction> function, Rect rect,
                                                      managed::Ref<GUIContent> content,
                                                      managed::Ref<OptionArray> windowOptions,
                                                      managed::Ref<GUIStyle> windowStyle);
        // The window function the window list runs: sets the window's root group up, then the caller's function.
        void DoWindow(int32_t windowID);
    };

private:
    VELMO_MEMBERS(GUILayout)
    VELMO_METHODS(Width, MinWidth, MaxWidth, Height, MinHeight, MaxHeight, StretchWidth, StretchHeight, ExpandWidth,
                  ExpandHeight)
    VELMO_METHODS(Label, Box, Button, RepeatButton, Toggle, TextArea, PasswordField)
    VELMO_OVERLOADS(TextField, managed::Ref<managed::String>(managed::Ref<managed::String>, managed::Ref<OptionArray>),
                    managed::Ref<managed::String>(managed::Ref<managed::String>, int32_t, managed::Ref<OptionArray>),
                    managed::Ref<managed::String>(managed::Ref<managed::String>, managed::Ref<GUIStyle>,
                                                  managed::Ref<OptionArray>))
    VELMO_METHODS(Space, FlexibleSpace)
    VELMO_OVERLOADS(BeginHorizontal, void(managed::Ref<OptionArray>),
                    void(managed::Ref<GUIContent>, managed::Ref<GUIStyle>, managed::Ref<OptionArray>))
    VELMO_METHODS(EndHorizontal)
    VELMO_OVERLOADS(BeginVertical, void(managed::Ref<OptionArray>),
                    void(managed::Ref<GUIContent>, managed::Ref<GUIStyle>, managed::Ref<OptionArray>))
    VELMO_METHODS(EndVertical)
    VELMO_OVERLOADS(BeginArea, void(Rect), void(Rect, managed::Ref<GUIContent>, managed::Ref<GUIStyle>))
    VELMO_METHODS(EndArea, Window, DoWindow)
    VELMO_OVERLOADS(BeginScrollView, Vector2(Vector2, managed::Ref<OptionArray>),
                    Vector2(Vector2, bool, bool, managed::Ref<GUIStyle>, managed::Ref<GUIStyle>,
                            managed::Ref<GUIStyle>, managed::Ref<OptionArray>))
    VELMO_OVERLOADS(EndScrollView, void(), void(bool))

public:
    // The options' factories; StretchWidth and StretchHeight hold 1 or 0. ExpandWidth and ExpandHeight are their
    // other names.
    static managed::Ref<GUILayoutOption> Width(float width);
    static managed::Ref<GUILayoutOption> MinWidth(float minWidth);
    static managed::Ref<GUILayoutOption> MaxWidth(float maxWidth);
    static managed::Ref<GUILayoutOption> Height(float height);
    static managed::Ref<GUILayoutOption> MinHeight(float minHeight);
    static managed::Ref<GUILayoutOption> MaxHeight(float maxHeight);
    static managed::Ref<GUILayoutOption> StretchWidth(bool expand);
    static managed::Ref<GUILayoutOption> StretchHeight(bool expand);
    static managed::Ref<GUILayoutOption> ExpandWidth(bool expand);
    static managed::Ref<GUILayoutOption> ExpandHeight(bool expand);

    // Controls with the skin's styles; each returns what its GUI control returns.
    static void Label(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    static void Box(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    // True in the event in which the button is clicked.
    static bool Button(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    // True in every event in which the button is held.
    static bool RepeatButton(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    static bool Toggle(bool value, managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    // Single-line fields measured with the text being composed appended while focused.
    static managed::Ref<managed::String> TextField(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    static managed::Ref<managed::String> TextField(managed::Ref<managed::String> text, int32_t maxLength,
                                                   managed::Ref<OptionArray> options);
    static managed::Ref<managed::String> TextField(managed::Ref<managed::String> text, managed::Ref<GUIStyle> style,
                                                   managed::Ref<OptionArray> options);
    static managed::Ref<managed::String> TextArea(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    static managed::Ref<managed::String> PasswordField(managed::Ref<managed::String> password, char16_t maskChar,
                                                       managed::Ref<OptionArray> options);

    // A fixed gap along the current group's axis; a gap taking almost all spare room.
    static void Space(float pixels);
    static void FlexibleSpace();

    static void BeginHorizontal(managed::Ref<OptionArray> options);
    // Draws the group's box unless both content and style are the empty ones.
    static void BeginHorizontal(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                                managed::Ref<OptionArray> options);
    static void EndHorizontal();
    static void BeginVertical(managed::Ref<OptionArray> options);
    // Draws the group's box unless the style is the empty one.
    static void BeginVertical(managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                              managed::Ref<OptionArray> options);
    static void EndVertical();
    // A group at a fixed screen rectangle, clipped to it.
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style);
    static void EndArea();

    // A scroll view laid out in the current group: its content keeps its own size and scrolls; returns the new
    // scroll position. The short form has no always-shown bars and the skin's scrollbar and scroll view styles.
    static Vector2 BeginScrollView(Vector2 scrollPosition, managed::Ref<OptionArray> options);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   managed::Ref<GUIStyle> horizontalScrollbar, managed::Ref<GUIStyle> verticalScrollbar,
                                   managed::Ref<GUIStyle> background, managed::Ref<OptionArray> options);
    static void EndScrollView();
    static void EndScrollView(bool handleScrollWheel);

    // A window whose size follows its content; returns the window's rectangle.
    static Rect Window(int32_t id, Rect screenRect, managed::Ref<WindowFunction> windowFunction,
                       managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
    static Rect DoWindow(int32_t id, Rect screenRect, managed::Ref<WindowFunction> windowFunction,
                         managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style,
                         managed::Ref<OptionArray> options);
};

} // namespace VelmoEngine
