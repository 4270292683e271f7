#pragma once
// Localisation on screen without code in the scene's other scripts: a text mesh filled from its key once it
// starts, a texture swapped for the current language's counterpart of the same name (again after every language
// load), and a choice of one value per language.

#include "Game/Core/LanguageCode.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

namespace Game {

class LocalizedTextMesh : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LocalizedTextMesh, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, key)
    VELMO_METHODS(Apply)

public:
    void Start() { Apply(key); }
    // The text mesh beside it gets the key's text of the default section; no key, or no text mesh, is an error.
    void Apply(managed::Ref<managed::String> textKey);

    managed::Ref<managed::String> key;
};

class LocalizedAsset : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LocalizedAsset, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, target)
    VELMO_METHODS(Refresh, Localize)

public:
    void Start() { Localize(target); }
    void Refresh() { Localize(target); }
    // The texture of a GUITexture, of a Material or of a MeshRenderer's material (those exact types) becomes the
    // current language's asset of the texture's name when that is a texture; nothing changes otherwise. A missing
    // target or one of another type is an error.
    static void Localize(managed::Ref<VelmoEngine::Object> object);

    managed::Ref<VelmoEngine::Object> target;
};

// One value and the language it belongs to.
struct LanguageHelperEntry
{
    VELMO_MEMBERS(LanguageHelperEntry)
    VELMO_FIELDS(managed::kFieldPublic, value, language)

    managed::Ref<VelmoEngine::Object> value;
    LanguageCode language = LanguageCode::None;
};

class LanguageHelper final : public managed::Object
{
    VELMO_MEMBERS(LanguageHelper)
    VELMO_FIELDS(managed::kFieldPublic, entries)
    VELMO_METHODS(GetValue)

public:
    using EntryArray = managed::Array<LanguageHelperEntry>;

    // The first entry's value for the current language; without one the first entry's, with a warning; null
    // without entries.
    managed::Ref<VelmoEngine::Object> GetValue();

    managed::Ref<EntryArray> entries;
};

} // namespace Game
