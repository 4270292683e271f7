/*
 * Draws an orbit's speed, centre and axis at random or by rule once at start, and records the
 * starting rotation; nothing here moves the object.
 */
#include "Game/Screens/Widgets/FlatOrbitingProp.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

namespace Game {

void FlatOrbitingProp::Start()
{
    const float radius = VelmoEngine::Random::Range(minRadius, maxRadius);
    speed = VelmoEngine::Random::Range(minSpeed, maxSpeed);
    const managed::Ref<VelmoEngine::Transform> transform = get_transform();
    const VelmoEngine::Vector2 u = VelmoEngine::Random::get_insideUnitCircle();
    // The centre lies at most radius away: radius 2 with u (0.5, 0) puts it 1 unit along x.
    centre = VelmoEngine::Vector3::op_Addition(transform->get_position(),
                                              VelmoEngine::Vector3(radius * u.x, radius * u.y, 0.0f));
    axis = VelmoEngine::Vector3(0.0f, 0.0f, -1.0f);
    homeRotation = transform->get_localRotation();
}

} // namespace Game
