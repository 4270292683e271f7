#include "ScriptApi/Physics/RaycastHit.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cstddef>

namespace VelmoEngine {

using managed::Ref;

// The records the physics bindings fill in place: the fields in order, nothing between them.
static_assert(offsetof(RaycastHit, m_FaceID) == 24 && offsetof(RaycastHit, m_UV) == 32 &&
              offsetof(RaycastHit, m_Collider) == 40 && sizeof(RaycastHit) == 48);
static_assert(offsetof(RaycastHit2D, m_Distance) == 24 && offsetof(RaycastHit2D, m_Collider) == 32 &&
              sizeof(RaycastHit2D) == 40);

Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    return Object::op_Inequality(m_Collider.Get(), nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}

Ref<Transform> RaycastHit::get_transform() const
{
    const Ref<Rigidbody> body = get_rigidbody();
    if (Object::op_Inequality(body.Get(), nullptr))
        return body->get_transform();
    if (Object::op_Inequality(m_Collider.Get(), nullptr))
        return m_Collider->get_transform();
    return nullptr;
}

Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
{
    return Object::op_Inequality(m_Collider.Get(), nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}

void DeclareRaycastHits(managed::Image& image)
{
    using managed::ClassBuilder;
    // Record classes: the fields and the getters (a record receiver: the hit's address or a box of it).
    using H = RaycastHit;
    ClassBuilder<H>(image, kNs, "RaycastHit").Members();
    using H2 = RaycastHit2D;
    ClassBuilder<H2>(image, kNs, "RaycastHit2D").Members();
}

} // namespace VelmoEngine
