/*
 * Walks an object tree through its transforms and sets the enabled state of the colliders it
 * finds.
 */
#include "Game/Core/ColliderToggle.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Physics/Physics.h"

namespace Game {

void ColliderToggle::SetCollidersEnabled(managed::Ref<VelmoEngine::GameObject> target, bool enabled, bool recursive)
{
    if (!target)
    {
        VelmoEngine::Debug::LogError(GameStrings::kColliderToggleNoTarget);
        return;
    }
    // Switches just the one collider GetComponent returns. An object without a collider is passed
    // over, but with recursive its children are still visited.
    if (const managed::Ref<VelmoEngine::Collider> collider = target->GetComponent<VelmoEngine::Collider>())
        collider->set_enabled(enabled);
    if (!recursive)
        return;
    const managed::Ref<VelmoEngine::Transform> transform = target->get_transform();
    // The count is read each step: a child's handler may change the tree.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetCollidersEnabled(transform->GetChild(i)->get_gameObject(), enabled, true);
}

} // namespace Game
