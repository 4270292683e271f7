/*
 * Sets the world rotation back to the identity in each late update, discarding any inherited turn.
 */
#include "Game/Screens/Widgets/RotationLock.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"

namespace Game {

void RotationLock::LateUpdate() { get_transform()->set_rotation(VelmoEngine::Quaternion::get_identity()); }

} // namespace Game
