#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/PhysicsCalls.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    return Cast<Rigidbody>(ec::Collider_get_attachedRigidbody(this));
}

Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return Cast<Rigidbody2D>(ec::Collider2D_get_attachedRigidbody(this));
}

void DeclarePhysics(managed::Image& image)
{
    using managed::ClassBuilder;
    ClassBuilder<Rigidbody>(image, kNs, "Rigidbody").Parent<Component>();
    ClassBuilder<Rigidbody2D>(image, kNs, "Rigidbody2D").Parent<Component>();
    ClassBuilder<Collider>(image, kNs, "Collider").Parent<Component>()
        .Property<&Collider::get_attachedRigidbody>("attachedRigidbody");
    ClassBuilder<Collider2D>(image, kNs, "Collider2D").Parent<Behaviour>()
        .Property<&Collider2D::get_attachedRigidbody>("attachedRigidbody");
}

} // namespace VelmoEngine
