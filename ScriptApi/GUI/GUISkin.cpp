#include "ScriptApi/GUI/GUISkin.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/Event.h"

#include "Platform/Managed/Collections.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;

Ref<GUISkin> GUISkin::s_Current;
Ref<GUIStyle> GUISkin::s_Error;
std::function<void()> GUISkin::s_SkinChanged;

namespace {

// Ordinal, case-insensitive: names compare by their units folded to upper case (ASCII and Latin-1 letters).
std::u16string FoldName(const String* name)
{
    std::u16string folded = name != nullptr ? name->GetChars() : std::u16string();
    for (char16_t& unit : folded)
    {
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7))
            unit = static_cast<char16_t>(unit - 0x20);
    }
    return folded;
}

Ref<GUIStyle> NewStyle()
{
    Ref<GUIStyle> style = managed::New<GUIStyle>();
    style->Ctor();
    return style;
}

} // namespace

void GUISkin::Ctor()
{
    ScriptableObject::Ctor();
    m_CustomStyles = StyleArray::Create(1);
}

void GUISkin::OnEnable() { Apply(); }

void GUISkin::set_font(Ref<Font> value)
{
    m_Font = std::move(value);
    Apply();
}

#define VELMO_GUISKIN_STYLE_SETTER(property, member)                                                                \
    void GUISkin::set_##property(Ref<GUIStyle> value)                                                               \
    {                                                                                                              \
        member = std::move(value);                                                                                 \
        Apply();                                                                                                   \
    }
VELMO_GUISKIN_STYLE_SETTER(box, m_box)
VELMO_GUISKIN_STYLE_SETTER(button, m_button)
VELMO_GUISKIN_STYLE_SETTER(toggle, m_toggle)
VELMO_GUISKIN_STYLE_SETTER(label, m_label)
VELMO_GUISKIN_STYLE_SETTER(textField, m_textField)
VELMO_GUISKIN_STYLE_SETTER(textArea, m_textArea)
VELMO_GUISKIN_STYLE_SETTER(window, m_window)
VELMO_GUISKIN_STYLE_SETTER(horizontalSlider, m_horizontalSlider)
VELMO_GUISKIN_STYLE_SETTER(horizontalSliderThumb, m_horizontalSliderThumb)
VELMO_GUISKIN_STYLE_SETTER(verticalSlider, m_verticalSlider)
VELMO_GUISKIN_STYLE_SETTER(verticalSliderThumb, m_verticalSliderThumb)
VELMO_GUISKIN_STYLE_SETTER(horizontalScrollbar, m_horizontalScrollbar)
VELMO_GUISKIN_STYLE_SETTER(horizontalScrollbarThumb, m_horizontalScrollbarThumb)
VELMO_GUISKIN_STYLE_SETTER(horizontalScrollbarLeftButton, m_horizontalScrollbarLeftButton)
VELMO_GUISKIN_STYLE_SETTER(horizontalScrollbarRightButton, m_horizontalScrollbarRightButton)
VELMO_GUISKIN_STYLE_SETTER(verticalScrollbar, m_verticalScrollbar)
VELMO_GUISKIN_STYLE_SETTER(verticalScrollbarThumb, m_verticalScrollbarThumb)
VELMO_GUISKIN_STYLE_SETTER(verticalScrollbarUpButton, m_verticalScrollbarUpButton)
VELMO_GUISKIN_STYLE_SETTER(verticalScrollbarDownButton, m_verticalScrollbarDownButton)
VELMO_GUISKIN_STYLE_SETTER(scrollView, m_ScrollView)
#undef VELMO_GUISKIN_STYLE_SETTER

void GUISkin::set_customStyles(Ref<StyleArray> value)
{
    m_CustomStyles = std::move(value);
    Apply();
}


void GUISkin::Apply()
{
    if (!m_CustomStyles)
        Debug::Log(String::FromUtf8("GUISkin: customStyles is null; only the built-in styles are found."));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
    m_Styles.clear();
    m_HasStyleCache = true;
}

Ref<GUIStyle> GUISkin::FindStyle(Ref<String> styleName)
{
    if (!m_HasStyleCache)
        BuildStyleCache();
    auto found = m_Styles.find(FoldName(styleName.Get()));
    return found != m_Styles.end() ? found->second : nullptr;
}

Ref<GUIStyle> GUISkin::GetStyle(Ref<String> styleName)
{
    Ref<GUIStyle> style = FindStyle(styleName);
    return style ? style : get_error();
}

void GUISkin::MakeCurrent()
{
    s_Current = Ref<GUISkin>(this);
    if (s_SkinChanged)
        s_SkinChanged();
}

Ref<managed::IEnumerator> GUISkin::GetEnumerator()
{
    if (!m_HasStyleCache)
        BuildStyleCache();
    Ref<managed::List<Ref<GUIStyle>>> styles = managed::New<managed::List<Ref<GUIStyle>>>();
    for (auto& [name, style] : m_Styles)
        styles->Add(style);
    return styles->GetEnumerator();
}

Ref<GUIStyle> GUISkin::get_error()
{
    if (!s_Error)
        s_Error = NewStyle();
    return s_Error;
}

} // namespace VelmoEngine
