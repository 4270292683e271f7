#pragma once

// One engine call for what a render pass asks of each behaviour every frame (kept out of MonoBehaviour.h, which
// nearly everything includes).

#include "ScriptApi/Math/Matrix4x4.h"

namespace VelmoEngine {

class Behaviour;

// enabled and its game object's own active flag (false without a game object), as get_enabled and activeSelf
// answer them one after the other; when both hold and localToWorld is given, the transform's localToWorldMatrix
// goes there. A destroyed behaviour raises as get_enabled does.
bool GetDrawnAndLocalToWorld(Behaviour& behaviour, Matrix4x4* localToWorld);

} // namespace VelmoEngine
