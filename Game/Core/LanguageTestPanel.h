#pragma once
// A development panel for test scenes: two sample texts of the default section (one with a value pulsing with
// the time) and one button per shipped language, which switches to it. On each language change it logs the new
// language and takes that language's panel font for the GUI skin.

#include "Game/Core/LanguageCode.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class LanguageTestPanel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LanguageTestPanel, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldNotSerialized, pendingFont)
    VELMO_METHODS(OnLanguageChanged)

public:
    static constexpr float kLeft = 5.0f;
    static constexpr float kTop = 100.0f;
    static constexpr float kWidth = 300.0f;
    static constexpr float kHeight = 200.0f;
    static constexpr float kButtonWidth = 60.0f;

    void OnGUI();
    // The message Language broadcasts after each load.
    void OnLanguageChanged(LanguageCode code);

    // The skin is only reachable during a GUI pass: a font loaded by the message waits for the next one.
    managed::Ref<VelmoEngine::Font> pendingFont;
};

} // namespace Game
