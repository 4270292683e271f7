#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/Debug.h"

#include "Platform/Managed/Exception.h"

namespace Tween {

using managed::Ref;
using managed::String;
using VelmoEngine::Debug;
using VelmoEngine::Vector3;

namespace {

using PathRegistry = managed::Dictionary<Ref<String>, Ref<TweenerPath>>;

// Made on first use and never freed, so no component is released during static destruction.
PathRegistry& Paths()
{
    static Ref<PathRegistry>* const s_Paths = new Ref<PathRegistry>(managed::New<PathRegistry>());
    return **s_Paths;
}

char16_t LowerPathChar(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return static_cast<char16_t>(c + 0x20);
    if (c < 0x0100)
        return c;
    if (c == 0x0130)
        return u'i';
    if (c == 0x0178)
        return 0x00FF;
    // Latin Extended-A: capitals on the even code of each pair, but on the odd one in 0139-0148 and 0179-017E.
    if ((c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177))
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
        return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    // Greek.
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2)
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x0386)
        return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A)
        return static_cast<char16_t>(c + 0x25);
    if (c == 0x038C)
        return 0x03CC;
    if (c == 0x038E || c == 0x038F)
        return static_cast<char16_t>(c + 0x3F);
    // Cyrillic.
    if (c >= 0x0410 && c <= 0x042F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

} // namespace

Ref<String> LowerPathName(const String& name)
{
    std::u16string chars = name.GetChars();
    for (char16_t& c : chars)
        c = LowerPathChar(c);
    return managed::New<String>(std::move(chars));
}

TweenerPath::TweenerPath()
    : pathName(String::FromUtf8("")), nodes(managed::New<NodeList>()), initialName(String::FromUtf8(""))
{
    nodes->Add(Vector3::get_zero());
    nodes->Add(Vector3::get_zero());
}

void TweenerPath::OnEnable()
{
    if (!pathName)
    {
        Debug::LogError("TweenerPath.OnEnable: the path's name is null; it is not registered");
        return;
    }
    Ref<String> key = LowerPathName(*pathName);
    PathRegistry& paths = Paths();
    Ref<TweenerPath> holder;
    // A second path of the name, or this one enabled again: the first entry stays.
    if (paths.TryGetValue(key, holder))
        managed::Raise(managed::New<managed::ArgumentException>("TweenerPath.OnEnable: a path named '" +
                                                                key->ToUtf8() + "' is already registered"));
    paths.Add(key, Ref<TweenerPath>(this));
}

void TweenerPath::ResetRegistry()
{
    Paths().Clear();
}

Ref<TweenerPath::Vector3Array> TweenerPath::GetPath(Ref<String> name)
{
    if (!name)
    {
        Debug::LogError("TweenerPath.GetPath: the name is null");
        return nullptr;
    }
    Ref<TweenerPath> path;
    if (!Paths().TryGetValue(LowerPathName(*name), path))
    {
        Debug::Log("TweenerPath.GetPath: no path named '" + name->ToUtf8() + "' is registered");
        return nullptr;
    }
    if (!path->nodes)
        return Vector3Array::Create(0);
    return path->nodes->ToArray();
}

void TweenerPath::ScriptMembers(managed::ClassBuilder<TweenerPath>& c)
{
    c.Field<&TweenerPath::pathName>("pathName", managed::kFieldPublic)
        .Field<&TweenerPath::nodes>("nodes", managed::kFieldPublic)
        .Field<&TweenerPath::initialName>("initialName", managed::kFieldPublic)
        .Field<&TweenerPath::pathColor>("pathColor", managed::kFieldPublic)
        .Method<&TweenerPath::GetPath>("GetPath");
}

} // namespace Tween
