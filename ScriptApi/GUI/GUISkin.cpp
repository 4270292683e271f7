/*
 * Keeps a skin's styles findable by name. Setters and the enable message go through Apply, which
 * fills empty built-in styles and rebuilds an index of folded names beside a list in build order;
 * lookups and enumeration build the pair themselves if that has not happened yet. FindStyle
 * answers null for an unknown name, which GetStyle turns into a warning and the error style. The
 * current skin and the error style are static, so skins share them, and the engine's default font
 * follows the current skin.
 */
#include "ScriptApi/GUI/GUISkin.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"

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
        // Both ranges sit 0x20 above their capitals: 0x62 'b' becomes 0x42 'B', and 0xE9 becomes
        // 0xC9. 0xF7 is the division sign, not a letter, and 0xFF stays as it is because its
        // capital lies outside Latin-1.
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7))
            unit = static_cast<char16_t>(unit - 0x20);
    }
    return folded;
}

} // namespace

// The settings are made with the object, before the scriptable object's construction.
void GUISkin::Ctor()
{
    ScriptableObject::Ctor();
    // The single entry is null, which BuildStyleCache skips, so a new skin has no custom styles
    // yet does not trigger Apply's null message.
    m_CustomStyles = StyleArray::Create(1);
}

void GUISkin::OnEnable() { Apply(); }

void GUISkin::set_font(Ref<Font> value)
{
    m_Font = std::move(value);
    // Only the current skin's font is pushed to the engine; another skin's font waits in the field
    // until MakeCurrent.
    if (s_Current.Get() == this)
        EngineCall::GUIStyle_SetDefaultFont(m_Font.Get());
    Apply();
}

// Setting null does not leave the field empty: Apply puts a fresh style there before the setter
// returns.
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
    // The cache takes its references during Apply, so replacing an array element later shows in
    // lookups only after another rebuild.
    m_CustomStyles = std::move(value);
    Apply();
}


void GUISkin::Apply()
{
    if (!m_CustomStyles.Get())
        Debug::Log(String::FromUtf8("The skin's customStyles is null: only its built-in styles can be found."));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
    // The build order, with the name each built-in style is registered under.
    const std::pair<Ref<GUIStyle> GUISkin::*, const char*> builtins[] = {
        {&GUISkin::m_box, "box"},
        {&GUISkin::m_button, "button"},
        {&GUISkin::m_toggle, "toggle"},
        {&GUISkin::m_label, "label"},
        {&GUISkin::m_window, "window"},
        {&GUISkin::m_textField, "textField"},
        {&GUISkin::m_textArea, "textArea"},
        {&GUISkin::m_horizontalSlider, "horizontalSlider"},
        {&GUISkin::m_horizontalSliderThumb, "horizontalSliderThumb"},
        {&GUISkin::m_verticalSlider, "verticalSlider"},
        {&GUISkin::m_verticalSliderThumb, "verticalSliderThumb"},
        {&GUISkin::m_horizontalScrollbar, "horizontalScrollbar"},
        {&GUISkin::m_horizontalScrollbarThumb, "horizontalScrollbarThumb"},
        {&GUISkin::m_horizontalScrollbarLeftButton, "horizontalScrollbarLeftButton"},
        {&GUISkin::m_horizontalScrollbarRightButton, "horizontalScrollbarRightButton"},
        {&GUISkin::m_verticalScrollbar, "verticalScrollbar"},
        {&GUISkin::m_verticalScrollbarThumb, "verticalScrollbarThumb"},
        {&GUISkin::m_verticalScrollbarUpButton, "verticalScrollbarUpButton"},
        {&GUISkin::m_verticalScrollbarDownButton, "verticalScrollbarDownButton"},
        {&GUISkin::m_ScrollView, "scrollView"},
    };
    // Runs before indexing because the loop below calls set_name through each field without a null
    // check.
    for (const auto& [member, name] : builtins)
        if (!(this->*member).Get())
            this->*member = GUIStyle::Create();

    m_StyleIndex.clear();
    m_StyleList.clear();
    // The list's size before the push is the new style's index. With the 20 built-in names in
    // place, a custom style with a new name gets index 20, while one named "BOX" replaces the
    // style at index 0 and the list does not grow.
    auto add = [this](const String* name, const Ref<GUIStyle>& style) {
        // A later entry of the same name (a custom style named like a built-in one) takes the name over.
        auto [entry, added] = m_StyleIndex.emplace(FoldName(name), m_StyleList.size());
        if (added)
            m_StyleList.push_back(style);
        else
            m_StyleList[entry->second] = style;
    };
    for (const auto& [member, name] : builtins)
    {
        Ref<String> registered = String::FromUtf8(name);
        const Ref<GUIStyle>& style = this->*member;
        add(registered.Get(), style);
        // The fixed name overwrites whatever the style was called. A style object assigned to two
        // fields is indexed under both names but keeps the later one.
        style->set_name(registered);
    }
    // Custom styles come second so that they win a name clash. Renaming one afterwards leaves its
    // old key in place until the next rebuild.
    if (m_CustomStyles.Get())
        for (const Ref<GUIStyle>& style : *m_CustomStyles)
            if (style.Get())
                add(style->get_name().Get(), style);
    m_HasStyleCache = true;

    // The error style gets its look here, not in get_error, so a rebuild by any skin resets these
    // two properties on the shared object.
    Ref<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

Ref<GUIStyle> GUISkin::FindStyle(Ref<String> styleName)
{
    if (!IsAlive())
    {
        Debug::LogError(String::FromUtf8("A style cannot be found in a skin that has been destroyed."));
        return nullptr;
    }
    // A build started here bypasses Apply and so its message about null customStyles.
    if (!m_HasStyleCache)
        BuildStyleCache();
    auto found = m_StyleIndex.find(FoldName(styleName.Get()));
    return found != m_StyleIndex.end() ? m_StyleList[found->second] : nullptr;
}

Ref<GUIStyle> GUISkin::GetStyle(Ref<String> styleName)
{
    Ref<GUIStyle> style = FindStyle(styleName);
    if (style.Get())
        return style;
    const Ref<Event> current = Event::get_current();
    const std::string eventType = current.Get() ? std::to_string(static_cast<int32_t>(current->get_type())) : "none";
    // A destroyed skin has no name to read.
    const Ref<String> skinName = IsAlive() ? get_name() : Ref<String>();
    Debug::LogWarning(String::FromUtf8("The style \"" + (styleName.Get() ? styleName->ToUtf8() : "") +
                                       "\" is not in the skin \"" + (skinName.Get() ? skinName->ToUtf8() : "") +
                                       "\" (event type " + eventType + ")."));
    return get_error();
}

void GUISkin::MakeCurrent()
{
    // Set before the callback runs, so a callback that asks for the current skin gets this one.
    s_Current = Ref<GUISkin>(this);
    EngineCall::GUIStyle_SetDefaultFont(m_Font.Get());
    if (s_SkinChanged)
        s_SkinChanged();
}

Ref<managed::IEnumerator> GUISkin::GetEnumerator()
{
    if (!m_HasStyleCache)
        BuildStyleCache();
    // Copying into a separate list keeps the enumeration intact if a setter clears and rebuilds
    // the cache meanwhile.
    Ref<managed::List<Ref<GUIStyle>>> styles = managed::New<managed::List<Ref<GUIStyle>>>();
    for (const Ref<GUIStyle>& style : m_StyleList)
        styles->Add(style);
    return styles->GetEnumerator();
}

Ref<GUIStyle> GUISkin::get_error()
{
    if (!s_Error.Get())
        s_Error = GUIStyle::Create();
    return s_Error;
}

} // namespace VelmoEngine
