/*
 * Draws a small debug shape at the object's position, setting the gizmo colour first because it
 * applies to the draws that follow.
 */
#include "Game/Screens/Widgets/GreenMarkerGizmo.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Gizmos.h"

namespace Game {

void GreenMarkerGizmo::OnDrawGizmos()
{
    VelmoEngine::Gizmos::set_color(VelmoEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    VelmoEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), 0.2f);
}

} // namespace Game
