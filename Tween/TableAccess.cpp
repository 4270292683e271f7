/*
 * Hands out one shared managed string per distinct key text: the first call for a text makes the
 * string and caches it, and later calls return the same object.
 */
#include "Tween/TableAccess.h"

#include "ScriptApi/Prelude.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace Tween::Table {

using namespace VelmoEngine::prelude;

namespace {
// With is_transparent here and equal_to<> on the map, find takes a string_view and a hit builds no
// std::string.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using KeyCache = std::unordered_map<std::string, managed::Ref<managed::Object>, TextHash, std::equal_to<>>;
} // namespace

managed::Ref<managed::Object> Key(const char* key)
{
    // Never destroyed: the strings stay reachable after the runtime has shut down.
    static KeyCache* const s_Keys = new KeyCache();
    if (!key)
        return nullptr;
    const std::string_view text(key);
    auto found = s_Keys->find(text);
    if (found == s_Keys->end())
        found = s_Keys->emplace(std::string(text), managed::Ref<managed::Object>(Str(key))).first;
    return found->second;
}

} // namespace Tween::Table
