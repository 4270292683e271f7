/*
 * Shows the entry of a key from one of five text sections in a text sprite. Start takes the sprite
 * and fills the section table, OnEnable and OnDisable follow the language event, and Refresh does
 * the lookup for both. A language event that comes before Start finds no label yet and only logs a
 * warning.
 */
#include "Game/Screens/Widgets/LocalizedLabel.h"

#include "Game/Core/Language.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

constexpr int32_t kLabelSectionCount = 5;

} // namespace

LocalizedLabel::LocalizedLabel()
{
    sectionNames = NameArray::Create(kLabelSectionCount);
    for (int32_t i = 0; i < kLabelSectionCount; ++i)
        (*sectionNames)[i] = managed::String::FromUtf8("");
}

void LocalizedLabel::Start()
{
    label = GetComponent<MeshTextSprite>();
    if (IsNone(label))
        VelmoEngine::Debug::LogWarning(ScreenTexts::kLabelNoTextSprite);
    // The general section stands for all five in this check: while it is null, the names have not
    // been set up.
    if (!GameManager::GeneralSection)
        GameManager::InitialiseSections();
    // The order gives sectionIndex its meaning, 0 for general up to 4 for sharing, so reordering
    // would send existing labels to other sections.
    const Ref<managed::String> sections[kLabelSectionCount] = {GameManager::GeneralSection, GameManager::ItemsSection,
                                                               GameManager::AdviceSection, GameManager::PowerUpsSection,
                                                               GameManager::SharingSection};
    if (!sectionNames || sectionNames->GetLength() < kLabelSectionCount)
        sectionNames = NameArray::Create(kLabelSectionCount);
    for (int32_t i = 0; i < kLabelSectionCount; ++i)
        (*sectionNames)[i] = sections[i];
    Refresh();
}

void LocalizedLabel::OnEnable()
{
    // The delegate is made once and kept, so OnDisable removes the same one that was added.
    if (!refreshHandler)
        refreshHandler = Handler::Bind<&LocalizedLabel::Refresh>(Ref<LocalizedLabel>(this));
    Language::add_LanguageChanged(refreshHandler);
}

void LocalizedLabel::OnDisable()
{
    if (refreshHandler)
        Language::remove_LanguageChanged(refreshHandler);
}

void LocalizedLabel::Refresh()
{
    if (IsNone(label))
    {
        VelmoEngine::Debug::LogWarning(ScreenTexts::kLabelMissing);
        return;
    }
    if (sectionIndex == -1 || !key || key->ToUtf8().empty())
        return;
    if (sectionIndex < 0 || sectionIndex >= kLabelSectionCount)
    {
        VelmoEngine::Debug::LogError(std::string(ScreenTexts::kLabelBadSection) + std::to_string(sectionIndex));
        return;
    }
    // Without a table, or with a value that is not a MeshTextFont, the label keeps its present
    // font.
    if (fonts)
        if (const Ref<MeshTextFont> font = managed::As<MeshTextFont>(fonts->GetValue()); IsSome(font))
            label->set_Font(font);
    label->SetLocalizedText(key, (*sectionNames)[sectionIndex]);
}

} // namespace Game
