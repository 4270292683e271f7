/*
 * Puts localized text, textures and values in place of fixed ones. LocalizedTextMesh fetches its
 * text by key, while LocalizedAsset goes by the name of the texture already in use, which
 * Counterpart looks up among the current language's assets. LanguageHelper needs no asset lookup:
 * it searches its own entries for the current language.
 */
#include "Game/Core/LocalizedComponents.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

void LocalizedTextMesh::Apply(Ref<String> textKey)
{
    if (!textKey)
    {
        Debug::LogError(std::string(GS::kLocTextNoKey) + Utf8(get_name()));
        return;
    }
    const Ref<VelmoEngine::TextMesh> mesh = get_gameObject()->GetComponent<VelmoEngine::TextMesh>();
    if (IsNone(mesh))
    {
        Debug::LogError(std::string(GS::kLocTextNoMesh) + Utf8(get_name()));
        return;
    }
    mesh->set_text(Language::GetText(textKey));
}

namespace {
// The current language's counterpart of the texture, when there is one and it is a texture.
Ref<VelmoEngine::Texture> Counterpart(const Ref<VelmoEngine::Texture>& texture)
{
    if (IsNone(texture))
        return nullptr;
    // The name of the texture now shown is the lookup key, so a swapped-in texture needs a name
    // that the other languages share, or the next refresh finds no counterpart.
    const Ref<VelmoEngine::Texture> found =
        managed::As<VelmoEngine::Texture>(Language::LoadLanguageAsset(texture->get_name()));
    // Turns whatever IsSome rejects into a plain null, so the callers can test the Ref alone.
    return IsSome(found) ? found : nullptr;
}
} // namespace

void LocalizedAsset::Localize(Ref<VelmoEngine::Object> object)
{
    if (IsNone(object))
    {
        Debug::LogError(GS::kLocAssetNoTarget);
        return;
    }
    managed::Class* const klass = object->GetClass();
    // Comparing classes for identity sends derived types to the error branch, and lets the cast
    // result be used without a null check.
    if (klass == managed::ClassOf<VelmoEngine::GUITexture>())
    {
        const Ref<VelmoEngine::GUITexture> element = managed::As<VelmoEngine::GUITexture>(object);
        if (const Ref<VelmoEngine::Texture> localized = Counterpart(element->get_texture()))
            element->set_texture(localized);
    }
    else if (klass == managed::ClassOf<VelmoEngine::Material>())
    {
        const Ref<VelmoEngine::Material> material = managed::As<VelmoEngine::Material>(object);
        if (const Ref<VelmoEngine::Texture> localized = Counterpart(material->get_mainTexture()))
            material->set_mainTexture(localized);
    }
    else if (klass == managed::ClassOf<VelmoEngine::MeshRenderer>())
    {
        // A renderer without a material is passed over without an error.
        const Ref<VelmoEngine::Material> material = managed::As<VelmoEngine::MeshRenderer>(object)->get_material();
        if (IsSome(material))
            if (const Ref<VelmoEngine::Texture> localized = Counterpart(material->get_mainTexture()))
                material->set_mainTexture(localized);
    }
    else
        Debug::LogError(std::string(GS::kLocAssetUnsupported) + (klass ? klass->GetName() : std::string("?")));
}

Ref<VelmoEngine::Object> LanguageHelper::GetValue()
{
    // Besides answering null quietly, this check guarantees that entry 0 exists for the fallback
    // at the end.
    if (!entries || entries->GetLength() == 0)
        return nullptr;
    const LanguageCode current = Language::get_CurrentLanguage();
    // With duplicates the lowest index wins: for the languages None, EN, EN and EN as the current
    // one, entry 1 is returned.
    for (int32_t i = 0; i < entries->GetLength(); ++i)
        if ((*entries)[i].language == current)
            return (*entries)[i].value;
    Debug::LogWarning(std::string(GS::kLangHelperNoMatchHead) + LanguageCodeText(current) +
                      std::string(GS::kLangHelperNoMatchTail));
    return (*entries)[0].value;
}

} // namespace Game
