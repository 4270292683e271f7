/*
 * Turns an object around a fixed centre and axis, both drawn at random in Start, while its own
 * orientation stays put. Update moves it each frame unless paused is set. OnEnable ties that flag
 * to four events of the game manager, and OnDisable unties it.
 */
#include "Game/Screens/Widgets/OrbitingProp.h"

#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Delegate.h"

namespace Game {

using managed::Ref;

namespace OrbitingPropDetail {
using Handler = managed::Func<void()>;
} // namespace OrbitingPropDetail

void OrbitingProp::Start()
{
    const float radius = VelmoEngine::Random::Range(minRadius, maxRadius);
    speed = VelmoEngine::Random::Range(minSpeed, maxSpeed);
    const Ref<VelmoEngine::Transform> transform = get_transform();
    // The random point lies anywhere inside the unit sphere, so radius is only the upper limit of
    // the distance: radius 4 and a point of length 0.5 put the centre 2 units away.
    const VelmoEngine::Vector3 offset =
        VelmoEngine::Vector3::op_Multiply(radius, VelmoEngine::Random::get_insideUnitSphere());
    centre = VelmoEngine::Vector3::op_Addition(transform->get_position(), offset);
    axis = VelmoEngine::Random::get_insideUnitSphere();
    homeRotation = transform->get_localRotation();
}

void OrbitingProp::Update()
{
    if (paused)
        return;
    const Ref<VelmoEngine::Transform> transform = get_transform();
    // Scaling by the frame time makes the speed independent of the frame rate: 0.1 degrees per
    // second over 0.02 seconds turns it by 0.002 degrees.
    transform->RotateAround(centre, axis, speed * VelmoEngine::Time::get_deltaTime());
    // RotateAround turns the object as well as moving it, so the starting rotation is put back
    // each frame.
    transform->set_localRotation(homeRotation);
}

// A flag, not a counter: one Resume ends any number of Pause calls.
void OrbitingProp::Pause() { paused = true; }
void OrbitingProp::Resume() { paused = false; }

void OrbitingProp::OnEnable()
{
    using OrbitingPropDetail::Handler;
    const Ref<OrbitingProp> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
    {
        game->add_Paused(Handler::Bind<&OrbitingProp::Pause>(self));
        game->add_OverlayOpened(Handler::Bind<&OrbitingProp::Pause>(self));
        game->add_Resumed(Handler::Bind<&OrbitingProp::Resume>(self));
        game->add_OverlayClosed(Handler::Bind<&OrbitingProp::Resume>(self));
    }
}

void OrbitingProp::OnDisable()
{
    using OrbitingPropDetail::Handler;
    // Asked first, so that get_Instance is not called when there is no game manager.
    if (!GameManager::get_Exists())
        return;
    const Ref<OrbitingProp> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
    {
        // These delegates are bound afresh, so removal relies on two delegates with the same
        // target and method being equal.
        game->remove_Paused(Handler::Bind<&OrbitingProp::Pause>(self));
        game->remove_OverlayOpened(Handler::Bind<&OrbitingProp::Pause>(self));
        game->remove_Resumed(Handler::Bind<&OrbitingProp::Resume>(self));
        game->remove_OverlayClosed(Handler::Bind<&OrbitingProp::Resume>(self));
    }
}

} // namespace Game
