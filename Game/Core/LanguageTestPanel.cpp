/*
 * Draws a small immediate-mode panel and reacts to language changes. A button press in OnGUI calls
 * Language::SwitchLanguage, and the broadcast after a load reaches OnLanguageChanged, which looks
 * up the new language's font and parks it in pendingFont. The next OnGUI gives that font to the
 * skin and clears the field.
 */
#include "Game/Core/LanguageTestPanel.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUILayout.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <cmath>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;
using VelmoEngine::GUILayout;

void LanguageTestPanel::OnGUI()
{
    // Done before any control is drawn, so the texts of this same pass already use the new font.
    if (IsSome(pendingFont))
    {
        if (const VelmoEngine::GUI::Skin skin = VelmoEngine::GUI::get_skin())
            skin->set_font(pendingFont);
        pendingFont = nullptr;
    }
    const Ref<GUILayout::OptionArray> none = GUILayout::OptionArray::Create(0);
    GUILayout::BeginArea(VelmoEngine::Rect(kLeft, kTop, kWidth, kHeight));
    GUILayout::Label(Language::GetText(Str(GS::kLangPanelTitleKey)), none);
    // A value that keeps changing shows that the text is redrawn every frame.
    const int32_t pulse = static_cast<int32_t>(std::lround(50.0 + 50.0 * std::sin(VelmoEngine::Time::get_time())));
    // The sine stays within -1 to 1, so the number stays within 0 to 100; time 0 shows 50.
    GUILayout::Label(Language::GetText(Str(GS::kLangPanelValueKey)) + " " + pulse, none);
    const Ref<Language::NameArray> languages = Language::GetAvailableLanguages();
    const Ref<GUILayout::OptionArray> width = GUILayout::OptionArray::Create(1);
    (*width)[0] = GUILayout::Width(kButtonWidth);
    for (int32_t i = 0; i < languages->GetLength(); ++i)
        if (GUILayout::Button((*languages)[i], width))
            Language::SwitchLanguage((*languages)[i]);
    GUILayout::EndArea();
}

void LanguageTestPanel::OnLanguageChanged(LanguageCode code)
{
    Debug::Log(std::string(GS::kLangPanelChanged) + LanguageCodeText(code));
    const Ref<VelmoEngine::Font> font =
        managed::As<VelmoEngine::Font>(Language::LoadLanguageAsset(Str(GS::kLangPanelFontName)));
    // Without a font for the new language, pendingFont is left as it was.
    if (IsNone(font))
        return;
    pendingFont = font;
    Debug::Log(std::string(GS::kLangPanelFontSet) + Utf8(font->get_name()));
}

} // namespace Game
