/*
 * Keeps textures by name for the image tags, in one map shared by the whole program. Every
 * operation first turns the name into a lower-case key, so names differing only in case share an
 * entry. Load answers from the map and otherwise asks Resources, while Store puts a texture under
 * a name directly.
 */
#include "GuiKit/Markup/dfMarkupBox.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Prelude.h"

#include <string>
#include <unordered_map>

namespace GuiKit {

namespace markuptexturecache {

using VelmoEngine::prelude::Str;

using Cache = std::unordered_map<std::u16string, managed::Ref<VelmoEngine::Texture2D>>;

Cache& Textures()
{
    // Allocated once and never deleted, so no texture reference is released during static
    // destruction at exit.
    static auto* cache = new Cache;
    return *cache;
}

// Character by character, the same in every culture.
std::u16string Key(const managed::Ref<managed::String>& name)
{
    if (!name)
        managed::Throw(managed::New<managed::ArgumentNullException>("name"));
    std::u16string key(name->GetChars());
    for (char16_t& c : key)
        c = managed::String::ToLowerChar(c);
    return key;
}

} // namespace markuptexturecache

void dfMarkupTextureCache::Clear() { markuptexturecache::Textures().clear(); }

// Replaces an existing entry. A null texture is stored as well, and Load then returns null for
// that name without asking Resources.
void dfMarkupTextureCache::Store(managed::Ref<managed::String> name, managed::Ref<VelmoEngine::Texture2D> texture)
{
    markuptexturecache::Textures()[markuptexturecache::Key(name)] = std::move(texture);
}

void dfMarkupTextureCache::Remove(managed::Ref<managed::String> name)
{
    markuptexturecache::Textures().erase(markuptexturecache::Key(name));
}

managed::Ref<VelmoEngine::Texture2D> dfMarkupTextureCache::Load(managed::Ref<managed::String> name)
{
    std::u16string key = markuptexturecache::Key(name);
    markuptexturecache::Cache& cache = markuptexturecache::Textures();
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    // Resources is given the lower-case key, not the name as written.
    managed::Ref<VelmoEngine::Texture2D> texture =
        managed::As<VelmoEngine::Texture2D>(VelmoEngine::Resources::Load(markuptexturecache::Str(std::u16string_view(key))));
    // A miss is asked again next time: the asset may be added later.
    if (texture)
        cache.emplace(std::move(key), texture);
    return texture;
}

} // namespace GuiKit
