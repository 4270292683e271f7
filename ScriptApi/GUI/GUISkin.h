#pragma once

// A skin: the font, the built-in controls' styles, named custom styles and the text-editing settings.

#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/GUI/GUISettings.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/Rendering/Text.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace VelmoEngine {

// A script-defined asset. Styles are found by name, ignoring case, through a cache that every setter (and
// OnEnable) rebuilds. One skin is current at a time (MakeCurrent); its font is then the GUI's default font.
class GUISkin : public ScriptableObject, public managed::IEnumerable
{
    VELMO_MEMBERS(GUISkin)
    VELMO_INTERFACES(managed::IEnumerable)
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_Font, "font")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_box, "box")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_button, "button")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_toggle, "toggle")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_label, "label")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_textField, "textField")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_textArea, "textArea")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_window, "window")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_horizontalSlider, "horizontalSlider")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_horizontalSliderThumb, "horizontalSliderThumb")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_verticalSlider, "verticalSlider")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_verticalSliderThumb, "verticalSliderThumb")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_horizontalScrollbar, "horizontalScrollbar")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_horizontalScrollbarThumb, "horizontalScrollbarThumb")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_horizontalScrollbarLeftButton, "horizontalScrollbarLeftButton")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_horizontalScrollbarRightButton, "horizontalScrollbarRightButton")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_verticalScrollbar, "verticalScrollbar")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_verticalScrollbarThumb, "verticalScrollbarThumb")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_verticalScrollbarUpButton, "verticalScrollbarUpButton")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_verticalScrollbarDownButton, "verticalScrollbarDownButton")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_ScrollView, "scrollView")
    VELMO_FIELD_AS(managed::kFieldSerializeField, m_CustomStyles, "customStyles")
    VELMO_FIELD_AS(managed::kFieldNotSerialized, m_Settings, "settings")
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_PRIVATE_METHODS(OnEnable)
    VELMO_PROPERTIES(font, box, button, toggle, label, textField, textArea, window, horizontalSlider,
        horizontalSliderThumb, verticalSlider, verticalSliderThumb, horizontalScrollbar, horizontalScrollbarThumb,
        horizontalScrollbarLeftButton, horizontalScrollbarRightButton, verticalScrollbar, verticalScrollbarThumb,
        verticalScrollbarUpButton, verticalScrollbarDownButton, scrollView, customStyles)
    VELMO_GETTERS(settings, error, current)
    VELMO_METHODS(Apply, FindStyle, GetStyle, MakeCurrent, GetEnumerator)

public:
    using StyleArray = managed::Array<managed::Ref<GUIStyle>>;

    GUISkin() = default;
    // The managed constructor: default settings, the scriptable object's construction, then customStyles = one
    // null entry.
    void Ctor();
    // The engine's enable message: Apply.
    void OnEnable();

    managed::Ref<Font> get_font() const { return m_Font; }
    // Stores the font (the GUI's default font too when this skin is current), then Apply.
    void set_font(managed::Ref<Font> value);

    // Each style setter stores the style and runs Apply.
    managed::Ref<GUIStyle> get_box() const { return m_box; }
    void set_box(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_button() const { return m_button; }
    void set_button(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_toggle() const { return m_toggle; }
    void set_toggle(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_label() const { return m_label; }
    void set_label(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_textField() const { return m_textField; }
    void set_textField(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_textArea() const { return m_textArea; }
    void set_textArea(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_window() const { return m_window; }
    void set_window(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_horizontalSlider() const { return m_horizontalSlider; }
    void set_horizontalSlider(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_horizontalSliderThumb() const { return m_horizontalSliderThumb; }
    void set_horizontalSliderThumb(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_verticalSlider() const { return m_verticalSlider; }
    void set_verticalSlider(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_verticalSliderThumb() const { return m_verticalSliderThumb; }
    void set_verticalSliderThumb(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_horizontalScrollbar() const { return m_horizontalScrollbar; }
    void set_horizontalScrollbar(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_horizontalScrollbarThumb() const { return m_horizontalScrollbarThumb; }
    void set_horizontalScrollbarThumb(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_horizontalScrollbarLeftButton() const { return m_horizontalScrollbarLeftButton; }
    void set_horizontalScrollbarLeftButton(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_horizontalScrollbarRightButton() const { return m_horizontalScrollbarRightButton; }
    void set_horizontalScrollbarRightButton(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_verticalScrollbar() const { return m_verticalScrollbar; }
    void set_verticalScrollbar(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_verticalScrollbarThumb() const { return m_verticalScrollbarThumb; }
    void set_verticalScrollbarThumb(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_verticalScrollbarUpButton() const { return m_verticalScrollbarUpButton; }
    void set_verticalScrollbarUpButton(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_verticalScrollbarDownButton() const { return m_verticalScrollbarDownButton; }
    void set_verticalScrollbarDownButton(managed::Ref<GUIStyle> value);
    managed::Ref<GUIStyle> get_scrollView() const { return m_ScrollView; }
    void set_scrollView(managed::Ref<GUIStyle> value);
    managed::Ref<StyleArray> get_customStyles() const { return m_CustomStyles; }
    void set_customStyles(managed::Ref<StyleArray> value);
    // The cursor and selection settings.
    managed::Ref<GUISettings> get_settings() const { return m_Settings; }

    // Logs a message when customStyles is null, then rebuilds the style cache.
    void Apply();
    // The style of that name (case ignored), or null; a destroyed skin logs an error and finds nothing.
    managed::Ref<GUIStyle> FindStyle(managed::Ref<managed::String> styleName);
    // FindStyle, or the error style (red text) with a warning naming the style, the skin and the event type.
    managed::Ref<GUIStyle> GetStyle(managed::Ref<managed::String> styleName);
    // This skin becomes current and its font the GUI's default font; the skin-changed callback runs.
    void MakeCurrent();
    // The cache's styles (the cache is built first when needed).
    managed::Ref<managed::IEnumerator> GetEnumerator() override;

    // The style for names no skin has: default style, red normal text, stretching in height.
    static managed::Ref<GUIStyle> get_error();
    static managed::Ref<GUISkin> get_current() { return s_Current; }
    // Called by MakeCurrent when set (an editor-style hook; null unless a test sets it).
    static std::function<void()> s_SkinChanged;

    managed::Ref<Font> m_Font;
    managed::Ref<GUIStyle> m_box;
    managed::Ref<GUIStyle> m_button;
    managed::Ref<GUIStyle> m_toggle;
    managed::Ref<GUIStyle> m_label;
    managed::Ref<GUIStyle> m_textField;
    managed::Ref<GUIStyle> m_textArea;
    managed::Ref<GUIStyle> m_window;
    managed::Ref<GUIStyle> m_horizontalSlider;
    managed::Ref<GUIStyle> m_horizontalSliderThumb;
    managed::Ref<GUIStyle> m_verticalSlider;
    managed::Ref<GUIStyle> m_verticalSliderThumb;
    managed::Ref<GUIStyle> m_horizontalScrollbar;
    managed::Ref<GUIStyle> m_horizontalScrollbarThumb;
    managed::Ref<GUIStyle> m_horizontalScrollbarLeftButton;
    managed::Ref<GUIStyle> m_horizontalScrollbarRightButton;
    managed::Ref<GUIStyle> m_verticalScrollbar;
    managed::Ref<GUIStyle> m_verticalScrollbarThumb;
    managed::Ref<GUIStyle> m_verticalScrollbarUpButton;
    managed::Ref<GUIStyle> m_verticalScrollbarDownButton;
    managed::Ref<GUIStyle> m_ScrollView;
    managed::Ref<StyleArray> m_CustomStyles;
    managed::Ref<GUISettings> m_Settings = managed::New<GUISettings>();

    static managed::Ref<GUISkin> s_Current;
    static managed::Ref<GUIStyle> s_Error;

private:
    void BuildStyleCache();

    // Keys are the names folded to upper case (ordinal, case-insensitive), values indices into m_StyleList, which
    // keeps the build order for enumeration. The styles are the fields' own.
    std::unordered_map<std::u16string, size_t> m_StyleIndex;
    std::vector<managed::Ref<GUIStyle>> m_StyleList;
    bool m_HasStyleCache = false;
};

} // namespace VelmoEngine
