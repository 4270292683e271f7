/*
 * Shows a count as filled and empty star sprites. Start swaps the two textures for the resources
 * matching the current quality, and ShowCount hands whichever textures the fields then hold to the
 * sprites. HideAll switches the stars off, and the next ShowCount switches them on again.
 */
#include "Game/Screens/Widgets/StarRow.h"

#include "Game/Core/Quality.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

// The quality's resource of the texture's name, when it is a 2D texture; else none.
Ref<VelmoEngine::Texture2D> StarQualityTexture(const Ref<VelmoEngine::Texture2D>& texture)
{
    if (IsNone(texture))
        return nullptr;
    const Ref<managed::String> name = texture->get_name();
    const Ref<managed::String> suffix = Quality::GetAssetSuffix();
    // The path is folder, texture name and quality suffix joined directly; a null name or suffix
    // adds nothing.
    const std::string path = std::string(ScreenTexts::kStarTextureFolder) + (name ? name->ToUtf8() : std::string()) +
                             (suffix ? suffix->ToUtf8() : std::string());
    return managed::As<VelmoEngine::Texture2D>(VelmoEngine::Resources::Load(managed::String::FromUtf8(path)));
}

} // namespace

void StarRow::Start()
{
    // Outside play the assigned textures stay in the fields.
    if (!VelmoEngine::Application::get_isPlaying())
        return;
    emptyTexture = StarQualityTexture(emptyTexture);
    filledTexture = StarQualityTexture(filledTexture);
}

void StarRow::ShowCount(int32_t n)
{
    if (!stars)
        return;
    const int32_t count = stars->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<MeshSprite>& star = (*stars)[i];
        if (IsNone(star))
            continue;
        star->get_gameObject()->SetActive(true);
        // With three stars and n = 2, indices 0 and 1 are filled and index 2 is empty. Zero or
        // less leaves all empty, and n beyond the length fills all. A missing star still uses up
        // its index.
        star->set_Texture(i < n ? Ref<VelmoEngine::Texture>(filledTexture) : Ref<VelmoEngine::Texture>(emptyTexture));
    }
}

void StarRow::HideAll()
{
    if (!stars)
        return;
    const int32_t count = stars->GetLength();
    for (int32_t i = 0; i < count; ++i)
        if (IsSome((*stars)[i]))
            (*stars)[i]->get_gameObject()->SetActive(false);
}

void StarRow::Update()
{
    get_transform()->set_rotation(VelmoEngine::Quaternion::get_identity());
}

} // namespace Game
