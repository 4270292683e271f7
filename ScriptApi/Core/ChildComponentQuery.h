#pragma once

// One engine call for what a root asks of its children every frame (kept out of Component.h, which nearly
// everything includes).

#include "ScriptApi/Core/Component.h"

namespace VelmoEngine {

// Of each child of parent in order whose game object's own flag is set, the first component of type, into results
// (cleared first): what GetChild(i).gameObject, activeSelf and GetComponent(type) answer child by child. A child
// without such a component adds nothing; a null results list raises ArgumentNullException.
void GetActiveChildrenComponents(Transform& parent, const managed::Ref<managed::Type>& type,
                                 const managed::Ref<ComponentList>& results);

} // namespace VelmoEngine
