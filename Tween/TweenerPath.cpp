#include "Tween/TweenerPath.h"

#include "Tween/Tweener.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Exception.h"

namespace Tween {

using namespace VelmoEngine::prelude;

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

} // namespace

Ref<String> LowerPathName(const String& name)
{
    return name.ToLower();
}

TweenerPath::TweenerPath()
    : pathName(""_s), nodes(managed::New<NodeList>()), initialName(""_s)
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

void TweenerPath::OnDrawGizmos()
{
    // Called every gizmo frame: a path being edited down to one node is left undrawn, without an error each frame.
    if (!get_enabled() || !nodes || nodes->GetCount() < 2)
        return;
    Tweener::DrawPath(nodes->ToArray(), pathColor);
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


} // namespace Tween
