/*
 * Casts a ray through the pointer each frame the button is down and compares the nearest collider
 * struck with the one cached in Awake.
 */
#include "Game/Screens/Hud/PopupCloser.h"

#include "Game/Screens/Hud/TowerPopupMenu.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;

void PopupCloser::Awake()
{
    backdropCollider = get_gameObject()->GetComponent<VelmoEngine::Collider>();
    if (VelmoEngine::IsNone(backdropCollider))
        backdropCollider = nullptr;
}

void PopupCloser::Update()
{
    // GetMouseButton stays true while held, so one long press can reach Hide on several frames.
    if (VelmoEngine::IsNone(menu) || VelmoEngine::IsNone(camera) || VelmoEngine::IsNone(backdropCollider) ||
        !VelmoEngine::Input::GetMouseButton(0))
        return;
    const VelmoEngine::Ray ray = camera->ScreenPointToRay(VelmoEngine::Input::get_mousePosition());
    VelmoEngine::RaycastHit hit;
    if (!VelmoEngine::Physics::Raycast(ray, hit))
        return;
    const Ref<VelmoEngine::Collider> first = hit.get_collider();
    // Anything with a collider in front of the backdrop takes the hit and keeps the menu open.
    if (VelmoEngine::IsSome(first) && VelmoEngine::Object::op_Equality(first.Get(), backdropCollider.Get()))
        menu->Hide();
}

} // namespace Game
