/*
 * Draws a wire sphere of radius 0.2 at the object's world position, in the chosen colour.
 */
#include "Game/Screens/Widgets/RedMarkerGizmo.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Gizmos.h"

namespace Game {

void RedMarkerGizmo::OnDrawGizmos()
{
    VelmoEngine::Gizmos::set_color(colour);
    VelmoEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), 0.2f);
}

} // namespace Game
