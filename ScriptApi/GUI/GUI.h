#pragma once

// The immediate-mode GUI's controls and state. Including this header brings in every GUI class.

#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/RectOffset.h"
#include "ScriptApi/GUI/GUIStyleState.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUISettings.h"
#include "ScriptApi/GUI/GUIUtility.h"
#include "ScriptApi/GUI/GUIClip.h"
#include "ScriptApi/GUI/ScrollViewState.h"
#include "ScriptApi/GUI/GUILayoutOption.h"
#include "ScriptApi/GUI/GUILayoutEntry.h"
#include "ScriptApi/GUI/GUILayoutGroup.h"
#include "ScriptApi/GUI/GUIWordWrapSizer.h"
#include "ScriptApi/GUI/GUILayoutUtility.h"
#include "ScriptApi/GUI/GUILayout.h"
#include "ScriptApi/GUI/SendMouseEvents.h"
#include "ScriptApi/GUI/TextEditor.h"
#include "ScriptApi/GUI/UserAuthorizationDialog.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/DateTime.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

// How DrawTexture fits an image into its rectangle.
enum class ScaleMode : int32_t
{
    StretchToFill = 0,
    ScaleAndCrop = 1,
    ScaleToFit = 2,
};

class GUI : public managed::Object
{
public:
    using Str = managed::Ref<managed::String>;
    using Tex = managed::Ref<Texture>;
    using Content = managed::Ref<GUIContent>;
    using Style = managed::Ref<GUIStyle>;
    using Skin = managed::Ref<GUISkin>;
    // A window's GUI code, given the window's ID. No managed class of its own: one C++ type names one class, and
    // another delegate of this signature has it.
    using WindowFunction = managed::Func<void(int32_t)>;
    using WindowFunctionRef = managed::Ref<WindowFunction>;

private:
    VELMO_MEMBERS(GUI)
    VELMO_STATIC_FIELDS(0, s_ScrollStepSize, s_HotTextField, s_ScrollControlID, s_BoxHint, s_RepeatButtonHint,
                        s_ToggleHint, s_ButtonGridHint, s_SliderHint, s_BeginGroupHint, s_ScrollViewHint,
                        s_ScrollRepeatTime, s_ScrollRepeatSide, s_Skin)
    VELMO_PROPERTIES(skin)
    VELMO_PROPERTIES(color, backgroundColor, contentColor, changed, enabled, depth, matrix, tooltip)
    VELMO_GETTERS(mouseTooltip, blendMaterial, blitMaterial, usePageScrollbars)
    VELMO_PROPERTIES(scrollRepeatTime, scrollRepeatSide)
    VELMO_METHODS(InitializeGUIClipTexture, InternalRepaintEditorWindow, SetNextControlName, GetNameOfFocusedControl,
                  FocusControl)
    // Content forms first: a lookup by name and parameter count finds them.
    VELMO_OVERLOADS(Label, void(Rect, Content), void(Rect, Content, Style), void(Rect, Str), void(Rect, Tex),
                    void(Rect, Str, Style), void(Rect, Tex, Style))
    VELMO_OVERLOADS(Box, void(Rect, Content), void(Rect, Content, Style), void(Rect, Str), void(Rect, Tex),
                    void(Rect, Str, Style), void(Rect, Tex, Style))
    VELMO_OVERLOADS(DrawTexture, void(Rect, Tex), void(Rect, Tex, ScaleMode), void(Rect, Tex, ScaleMode, bool),
                    void(Rect, Tex, ScaleMode, bool, float))
    VELMO_OVERLOADS(DrawTextureWithTexCoords, void(Rect, Tex, Rect), void(Rect, Tex, Rect, bool))
    VELMO_METHODS(DrawTextureRegion, CalculateScaledTextureRects)
    VELMO_OVERLOADS(Button, bool(Rect, Content), bool(Rect, Content, Style), bool(Rect, Str), bool(Rect, Tex),
                    bool(Rect, Str, Style), bool(Rect, Tex, Style))
    VELMO_OVERLOADS(RepeatButton, bool(Rect, Content), bool(Rect, Content, Style), bool(Rect, Str), bool(Rect, Tex),
                    bool(Rect, Str, Style), bool(Rect, Tex, Style))
    VELMO_OVERLOADS(Toggle, bool(Rect, bool, Content), bool(Rect, bool, Content, Style), bool(Rect, bool, Str),
                    bool(Rect, bool, Tex), bool(Rect, bool, Str, Style), bool(Rect, bool, Tex, Style),
                    bool(Rect, int32_t, bool, Content, Style))
    VELMO_OVERLOADS(TextField, Str(Rect, Str), Str(Rect, Str, int32_t), Str(Rect, Str, Style),
                    Str(Rect, Str, int32_t, Style), Str(Rect, Content, int32_t, Style))
    VELMO_OVERLOADS(TextArea, Str(Rect, Str), Str(Rect, Str, int32_t), Str(Rect, Str, Style),
                    Str(Rect, Str, int32_t, Style))
    VELMO_OVERLOADS(PasswordField, Str(Rect, Str, char16_t), Str(Rect, Str, char16_t, Style),
                    Str(Rect, Str, char16_t, int32_t), Str(Rect, Str, char16_t, int32_t, Style))
    VELMO_OVERLOADS(Window, Rect(int32_t, Rect, WindowFunctionRef, Content),
                    Rect(int32_t, Rect, WindowFunctionRef, Content, Style), Rect(int32_t, Rect, WindowFunctionRef, Str),
                    Rect(int32_t, Rect, WindowFunctionRef, Tex), Rect(int32_t, Rect, WindowFunctionRef, Str, Style),
                    Rect(int32_t, Rect, WindowFunctionRef, Tex, Style))
    VELMO_OVERLOADS(ModalWindow, Rect(int32_t, Rect, WindowFunctionRef, Content),
                    Rect(int32_t, Rect, WindowFunctionRef, Content, Style), Rect(int32_t, Rect, WindowFunctionRef, Str),
                    Rect(int32_t, Rect, WindowFunctionRef, Tex), Rect(int32_t, Rect, WindowFunctionRef, Str, Style),
                    Rect(int32_t, Rect, WindowFunctionRef, Tex, Style))
    VELMO_OVERLOADS(DragWindow, void(Rect), void())
    VELMO_METHODS(BringWindowToFront, BringWindowToBack, FocusWindow, UnfocusWindow, BeginWindows, EndWindows,
                  CallWindowDelegate)
    VELMO_PRIVATE_METHODS(DoLabel, DoButton, DoRepeatButton, DoToggle, DoTextField, PasswordFieldGetStrToShow,
                          DoWindow, DoModalWindow)

    // Toolbars and selection grids (GUIToolbar.cpp).
public:
    using Texts = managed::Ref<managed::StringArray>;
    using Images = managed::Ref<managed::Array<Tex>>;
    using Contents = managed::Ref<GUIContent::ContentArray>;
    using Rects = managed::Ref<managed::Array<Rect>>;

private:
    VELMO_OVERLOADS(Toolbar, int32_t(Rect, int32_t, Contents), int32_t(Rect, int32_t, Contents, Style),
                    int32_t(Rect, int32_t, Texts), int32_t(Rect, int32_t, Images),
                    int32_t(Rect, int32_t, Texts, Style), int32_t(Rect, int32_t, Images, Style))
    VELMO_OVERLOADS(SelectionGrid, int32_t(Rect, int32_t, Contents, int32_t),
                    int32_t(Rect, int32_t, Contents, int32_t, Style), int32_t(Rect, int32_t, Texts, int32_t),
                    int32_t(Rect, int32_t, Images, int32_t), int32_t(Rect, int32_t, Texts, int32_t, Style),
                    int32_t(Rect, int32_t, Images, int32_t, Style))
    VELMO_PRIVATE_METHODS(DoButtonGrid, FindStyles, CalcTotalHorizSpacing, CalcMouseRects,
                          GetButtonGridMouseSelection)

    // Sliders and scrollbars (GUISlider.cpp).
    VELMO_OVERLOADS(HorizontalSlider, float(Rect, float, float, float), float(Rect, float, float, float, Style, Style))
    VELMO_OVERLOADS(VerticalSlider, float(Rect, float, float, float), float(Rect, float, float, float, Style, Style))
    VELMO_METHODS(Slider)
    VELMO_OVERLOADS(HorizontalScrollbar, float(Rect, float, float, float, float),
                    float(Rect, float, float, float, float, Style))
    VELMO_OVERLOADS(VerticalScrollbar, float(Rect, float, float, float, float),
                    float(Rect, float, float, float, float, Style))
    VELMO_PRIVATE_METHODS(Scroller, ScrollerRepeatButton)
    VELMO_STATIC_FIELDS(0, s_NowSource)
    VELMO_PROPERTIES(nowSource)

    // Groups and scroll views (GUIScrollView.cpp).
    VELMO_STATIC_FIELDS(0, s_ScrollViewStates)
    VELMO_OVERLOADS(BeginGroup, void(Rect, Content), void(Rect, Content, Style), void(Rect), void(Rect, Str),
                    void(Rect, Tex), void(Rect, Style), void(Rect, Str, Style), void(Rect, Tex, Style))
    VELMO_METHODS(EndGroup)
    VELMO_OVERLOADS(BeginScrollView, Vector2(Rect, Vector2, Rect), Vector2(Rect, Vector2, Rect, bool, bool),
                    Vector2(Rect, Vector2, Rect, Style, Style), Vector2(Rect, Vector2, Rect, bool, bool, Style, Style),
                    Vector2(Rect, Vector2, Rect, bool, bool, Style, Style, Style))
    VELMO_OVERLOADS(EndScrollView, void(), void(bool))
    VELMO_METHODS(ScrollTo, ScrollTowards, GetTopScrollView)


public:
    // The skin controls take their default styles from. Both accessors need a GUI pass; null sets the default
    // skin.
    static Skin get_skin();
    static void set_skin(Skin value);

    // Colours, flags and depth live in the native GUI state, reset at the start of every pass.
    static Color get_color();
    static void set_color(Color value);
    static Color get_backgroundColor();
    static void set_backgroundColor(Color value);
    static Color get_contentColor();
    static void set_contentColor(Color value);
    static bool get_changed();
    static void set_changed(bool value);
    static bool get_enabled();
    static void set_enabled(bool value);
    static int32_t get_depth();
    static void set_depth(int32_t value);

    // The GUI's current transform (the clip stack's); a matrix that cannot be inverted is refused there.
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);

    // The tooltip of the control under the pointer or with focus; "" when none.
    static Str get_tooltip();
    static void set_tooltip(Str value);
    static Str get_mouseTooltip();

    static managed::Ref<Material> get_blendMaterial();
    static managed::Ref<Material> get_blitMaterial();
    static bool get_usePageScrollbars();
    static void InitializeGUIClipTexture();
    static void InternalRepaintEditorWindow();

    // Named controls and keyboard focus by name.
    static void SetNextControlName(Str name);
    static Str GetNameOfFocusedControl();
    static void FocusControl(Str name);

    // When a held scrollbar button may step again, and the side of the thumb a held page click started on.
    static managed::DateTime get_scrollRepeatTime();
    static void set_scrollRepeatTime(managed::DateTime value);
    static int32_t get_scrollRepeatSide();
    static void set_scrollRepeatSide(int32_t value);

    // Labels and boxes: draw only, never take the mouse or use an event.
    static void Label(Rect position, Str text);
    static void Label(Rect position, Tex image);
    static void Label(Rect position, Content content);
    static void Label(Rect position, Str text, Style style);
    static void Label(Rect position, Tex image, Style style);
    static void Label(Rect position, Content content, Style style);
    static void Box(Rect position, Str text);
    static void Box(Rect position, Tex image);
    static void Box(Rect position, Content content);
    static void Box(Rect position, Str text, Style style);
    static void Box(Rect position, Tex image, Style style);
    static void Box(Rect position, Content content, Style style);

    // Textures, drawn on repaint only, tinted by the GUI colour.
    static void DrawTexture(Rect position, Tex image);
    static void DrawTexture(Rect position, Tex image, ScaleMode scaleMode);
    static void DrawTexture(Rect position, Tex image, ScaleMode scaleMode, bool alphaBlend);
    static void DrawTexture(Rect position, Tex image, ScaleMode scaleMode, bool alphaBlend, float imageAspect);
    static void DrawTextureWithTexCoords(Rect position, Tex image, Rect texCoords);
    static void DrawTextureWithTexCoords(Rect position, Tex image, Rect texCoords, bool alphaBlend);
    // The sprite kit's name for DrawTextureWithTexCoords, alpha-blended.
    static void DrawTextureRegion(Rect position, Tex texture, Rect texCoords);
    // The screen and source rectangles DrawTexture would use; false (out values untouched) for an unknown mode.
    static bool CalculateScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect,
                                            Rect& outScreenRect, Rect& outSourceRect);

    // Buttons: true for the click. A repeat button is true on every repaint while held inside, and on the release
    // inside.
    static bool Button(Rect position, Str text);
    static bool Button(Rect position, Tex image);
    static bool Button(Rect position, Content content);
    static bool Button(Rect position, Str text, Style style);
    static bool Button(Rect position, Tex image, Style style);
    static bool Button(Rect position, Content content, Style style);
    static bool RepeatButton(Rect position, Str text);
    static bool RepeatButton(Rect position, Tex image);
    static bool RepeatButton(Rect position, Content content);
    static bool RepeatButton(Rect position, Str text, Style style);
    static bool RepeatButton(Rect position, Tex image, Style style);
    static bool RepeatButton(Rect position, Content content, Style style);

    // Toggles: the new value.
    static bool Toggle(Rect position, bool value, Str text);
    static bool Toggle(Rect position, bool value, Tex image);
    static bool Toggle(Rect position, bool value, Content content);
    static bool Toggle(Rect position, bool value, Str text, Style style);
    static bool Toggle(Rect position, bool value, Tex image, Style style);
    static bool Toggle(Rect position, bool value, Content content, Style style);
    static bool Toggle(Rect position, int32_t id, bool value, Content content, Style style);

    // Text fields: a tap opens the on-screen keyboard, whose text the field shows until it is done. Each returns
    // the field's text after the event; maxLength -1 is no limit.
    static Str TextField(Rect position, Str text);
    static Str TextField(Rect position, Str text, int32_t maxLength);
    static Str TextField(Rect position, Str text, Style style);
    // Multi-line, unlike the other forms.
    static Str TextField(Rect position, Str text, int32_t maxLength, Style style);
    // A single-line field of a content's text and image.
    static Str TextField(Rect position, Content content, int32_t maxLength, Style style);
    static Str TextArea(Rect position, Str text);
    static Str TextArea(Rect position, Str text, int32_t maxLength);
    static Str TextArea(Rect position, Str text, Style style);
    // Single-line, unlike the other forms.
    static Str TextArea(Rect position, Str text, int32_t maxLength, Style style);
    // Shows maskChar per character on repaint; returns the real text.
    static Str PasswordField(Rect position, Str password, char16_t maskChar);
    static Str PasswordField(Rect position, Str password, char16_t maskChar, Style style);
    static Str PasswordField(Rect position, Str password, char16_t maskChar, int32_t maxLength);
    static Str PasswordField(Rect position, Str password, char16_t maskChar, int32_t maxLength, Style style);

    // Windows: declared every pass; each returns the rectangle the window will use. The window list calls func
    // later through CallWindowDelegate.
    static Rect Window(int32_t id, Rect clientRect, WindowFunctionRef func, Str text);
    static Rect Window(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image);
    static Rect Window(int32_t id, Rect clientRect, WindowFunctionRef func, Content content);
    static Rect Window(int32_t id, Rect clientRect, WindowFunctionRef func, Str text, Style style);
    static Rect Window(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image, Style style);
    static Rect Window(int32_t id, Rect clientRect, WindowFunctionRef func, Content title, Style style);
    static Rect ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Str text);
    static Rect ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image);
    static Rect ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content content);
    static Rect ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Str text, Style style);
    static Rect ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image, Style style);
    static Rect ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content content, Style style);
    // Inside a window function: dragging in position (window coordinates) moves the window; no argument is the
    // whole window.
    static void DragWindow(Rect position);
    static void DragWindow();
    static void BringWindowToFront(int32_t windowID);
    static void BringWindowToBack(int32_t windowID);
    static void FocusWindow(int32_t windowID);
    static void UnfocusWindow();
    // A bracket around a pass's windows run from scripts; keeps the layout cache and matrix as they were.
    static void BeginWindows(int32_t skinMode, int32_t editorWindowInstanceID);
    static void EndWindows();
    // Called by the window list for each window: runs func with the window's layout and skin.
    static void CallWindowDelegate(WindowFunctionRef func, int32_t id, Skin skin, int32_t forceRect, float width,
                                   float height, Style style);

    // Toolbars and selection grids: each returns the selected index after the event.
    // A toolbar is one row; its first, middle and last buttons take the style's "left", "mid" and "right"
    // variants from the skin where it has them.
    static int32_t Toolbar(Rect position, int32_t selected, Texts texts);
    static int32_t Toolbar(Rect position, int32_t selected, Images images);
    static int32_t Toolbar(Rect position, int32_t selected, Contents contents);
    static int32_t Toolbar(Rect position, int32_t selected, Texts texts, Style style);
    static int32_t Toolbar(Rect position, int32_t selected, Images images, Style style);
    static int32_t Toolbar(Rect position, int32_t selected, Contents contents, Style style);
    // xCount buttons per row, all of one style (the skin's button for none).
    static int32_t SelectionGrid(Rect position, int32_t selected, Texts texts, int32_t xCount);
    static int32_t SelectionGrid(Rect position, int32_t selected, Images images, int32_t xCount);
    static int32_t SelectionGrid(Rect position, int32_t selected, Contents contents, int32_t xCount);
    static int32_t SelectionGrid(Rect position, int32_t selected, Texts texts, int32_t xCount, Style style);
    static int32_t SelectionGrid(Rect position, int32_t selected, Images images, int32_t xCount, Style style);
    static int32_t SelectionGrid(Rect position, int32_t selected, Contents contents, int32_t xCount, Style style);
    // The grid both share; selected is returned unchanged for an empty array or xCount <= 0 (a warning).
    static int32_t DoButtonGrid(Rect position, int32_t selected, Contents contents, int32_t xCount, Style style,
                                Style firstStyle, Style midStyle, Style lastStyle);
    // The skin's styles named style's name + each suffix; a missing middle one is style, a missing end one the
    // middle one. A null style is the skin's button.
    static void FindStyles(Style& style, Style& firstStyle, Style& midStyle, Style& lastStyle, Str firstSuffix,
                           Str midSuffix, Str lastSuffix);
    // The margins between the buttons of one row.
    static int32_t CalcTotalHorizSpacing(int32_t xCount, Style style, Style firstStyle, Style midStyle,
                                         Style lastStyle);
    // The buttons' rectangles, x and width rounded; every gap takes the first button's margin.
    static Rects CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth, float elemHeight,
                                Style style, Style firstStyle, Style midStyle, Style lastStyle, bool addBorders);
    // The first button containing mousePos; else, with findNearest, the nearest (ties to the lower index); else -1.
    static int32_t GetButtonGridMouseSelection(Rects buttonRects, Vector2 mousePos, bool findNearest);

    // Sliders and scrollbars: each returns the value after the event.
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue);
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Style slider,
                                  Style thumb);
    static float VerticalSlider(Rect position, float value, float topValue, float bottomValue);
    static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, Style slider,
                                Style thumb);
    // One slider handler's event; size is the thumb's extent in value units.
    static float Slider(Rect position, float value, float size, float start, float end, Style slider, Style thumb,
                        bool horiz, int32_t id);
    // A scrollbar's value stays within the range less size; its arrows step by scrollStepSize. The style forms
    // find the thumb and buttons by the style's name + "Thumb", "LeftButton", "RightButton" (horizontal) or
    // "UpButton", "DownButton" (vertical), names compared ignoring case.
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     Style style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   Style style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, Style slider,
                          Style thumb, Style leftButton, Style rightButton, bool horiz);
    // True when a held arrow button should step now: at once, after 250 ms, then every 30 ms.
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, Style style);

    // The clock the scroll repeat timing reads: the system clock unless a source is set (tests drive it).
    using NowSource = managed::Func<managed::DateTime()>;
    static managed::Ref<NowSource> get_nowSource();
    static void set_nowSource(managed::Ref<NowSource> value);
    static managed::DateTime Now();
    static managed::Ref<NowSource> s_NowSource;

    // Groups and scroll views: clipped, translated regions.
    // A group: what is drawn until EndGroup is clipped to position and placed from its corner. No content and
    // no style (the empty ones) draw nothing.
    static void BeginGroup(Rect position);
    static void BeginGroup(Rect position, Str text);
    static void BeginGroup(Rect position, Tex image);
    static void BeginGroup(Rect position, Content content);
    static void BeginGroup(Rect position, Style style);
    static void BeginGroup(Rect position, Str text, Style style);
    static void BeginGroup(Rect position, Tex image, Style style);
    static void BeginGroup(Rect position, Content content, Style style);
    static void EndGroup();
    // A clipped view of viewRect scrolled by scrollPosition, with scrollbars where the content does not fit (or
    // always, when asked); returns the new scroll position. Without styles the skin's; the form with both flags
    // and both styles draws no background.
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, Style horizontalScrollbar,
                                   Style verticalScrollbar);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, Style horizontalScrollbar, Style verticalScrollbar);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, Style horizontalScrollbar, Style verticalScrollbar,
                                   Style background);
    // Closes the innermost scroll view; the wheel over it scrolls it (20 pixels a step) from the next pass.
    // Without an open view: the stack's InvalidOperationException, the clip stack untouched.
    static void EndScrollView();
    static void EndScrollView(bool handleScrollWheel);
    // Scroll the innermost open view so that position (its content coordinates) shows; nothing (false) without
    // one. ScrollTowards moves at most maxDelta and is true while there was something to scroll.
    static void ScrollTo(Rect position);
    static bool ScrollTowards(Rect position, float maxDelta);
    // The innermost open scroll view's state, or null.
    static managed::Ref<ScrollViewState> GetTopScrollView();
    // The open views' states, innermost on top; made on first use.
    static GenericStack& ScrollViewStates();
    static managed::Ref<GenericStack> s_ScrollViewStates;

    // The controls' shared steps, for the layout controls.
    static void DoLabel(Rect position, Content content, intptr_t style);
    static bool DoButton(Rect position, Content content, intptr_t style);
    static bool DoRepeatButton(Rect position, Content content, Style style, int32_t focus);
    static bool DoToggle(Rect position, int32_t id, bool value, Content content, intptr_t style);
    static void DoTextField(Rect position, int32_t id, Content content, bool multiline, int32_t maxLength,
                            Style style, Str secureText, char16_t maskChar);
    static Str PasswordFieldGetStrToShow(Str password, char16_t maskChar);
    static Rect DoWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content title, Style style, Skin skin,
                         bool forceRectOnLayout);
    static Rect DoModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content content, Style style,
                              Skin skin);

    // Statics set when the class is declared.
    static float s_ScrollStepSize;
    static int32_t s_HotTextField;  // the field that last opened the on-screen keyboard, -1 for none
    static int32_t s_ScrollControlID;
    static int32_t s_BoxHint;
    static int32_t s_RepeatButtonHint;
    static int32_t s_ToggleHint;
    static int32_t s_ButtonGridHint;
    static int32_t s_SliderHint;
    static int32_t s_BeginGroupHint;
    static int32_t s_ScrollViewHint;
    static managed::DateTime s_ScrollRepeatTime;
    static int32_t s_ScrollRepeatSide;
    static Skin s_Skin;  // the active skin
};

} // namespace VelmoEngine
