#pragma once
// A bitmap-text label that shows its key's entry in the current language's font, again whenever the language
// changes.

#include "Game/Core/LocalizedComponents.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class LocalizedLabel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LocalizedLabel, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, key, sectionIndex, fonts)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, sectionNames, label, refreshHandler)
    VELMO_METHODS(Start, OnEnable, OnDisable, Refresh)

public:
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    using Handler = managed::Func<void()>;

    LocalizedLabel();

    // The text component and the game's section names taken, then Refresh.
    void Start();
    void OnEnable();
    void OnDisable();
    // Font and entry of key in the chosen section; nothing without a section or a key.
    void Refresh();

    managed::Ref<NameArray> sectionNames;
    managed::Ref<MeshTextSprite> label;
    managed::Ref<managed::String> key;
    int32_t sectionIndex = -1;
    // The language font table: one bitmap font per language.
    managed::Ref<LanguageHelper> fonts;
    managed::Ref<Handler> refreshHandler;
};

} // namespace Game
