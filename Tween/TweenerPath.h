#pragma once
// The path component: a named list of points placed in a scene, which tweens find by name instead of carrying the
// points. From its first enabling on it is registered under its name (without regard to case), for good.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

namespace Tween {

class TweenerPath : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TweenerPath, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, pathName, nodes, initialName, pathColor)
    VELMO_METHODS(GetPath)

    using NodeList = managed::List<VelmoEngine::Vector3>;
    using Vector3Array = managed::Array<VelmoEngine::Vector3>;

    TweenerPath();

    // Registers under the lower-cased pathName. A name already registered (by another path, or by this one enabled
    // twice) raises ArgumentException to the caller and keeps the first; a null name is logged, not registered.
    void OnEnable();

    // While gizmos are drawn: the path's curve in pathColor, when the component is enabled and has 2 nodes or more
    // (one node has no curve to draw).
    void OnDrawGizmos();

    // A new array of the registered path's nodes (the caller may change it), or null: a null name is an error, a
    // name not registered an informational message. A path disabled or destroyed stays registered.
    static managed::Ref<Vector3Array> GetPath(managed::Ref<managed::String> name);

    // Empties the registry. Nothing at run time calls it (entries live as long as the process); tests start afresh.
    static void ResetRegistry();

    // Serialized, in this order.
    managed::Ref<managed::String> pathName;
    managed::Ref<NodeList> nodes;
    managed::Ref<managed::String> initialName;  // kept with the component; nothing reads it at run time
    VelmoEngine::Color pathColor = VelmoEngine::Color::get_cyan();
};

// The registry's key of a path name: lower-cased (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters).
managed::Ref<managed::String> LowerPathName(const managed::String& name);

} // namespace Tween
