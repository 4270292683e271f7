#include "ScriptApi/Core/EngineRecords.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cstddef>

namespace VelmoEngine {

using managed::ClassBuilder;

static_assert(sizeof(CombineInstance) == 72 && offsetof(CombineInstance, m_Transform) == 8);

void DeclareEngineRecords(managed::Image& image)
{
    using C = CombineInstance;
    ClassBuilder<C>(image, kNs, "CombineInstance")
        .Field<&C::m_MeshInstanceID>("m_MeshInstanceID")
        .Field<&C::m_SubMeshIndex>("m_SubMeshIndex")
        .Field<&C::m_Transform>("m_Transform");
    using P = ContactPoint;
    ClassBuilder<P>(image, kNs, "ContactPoint")
        .Field<&P::m_Point>("m_Point")
        .Field<&P::m_Normal>("m_Normal")
        .Field<&P::m_ThisCollider>("m_ThisCollider")
        .Field<&P::m_OtherCollider>("m_OtherCollider")
        .Property<&P::get_point>("point")
        .Property<&P::get_normal>("normal")
        .Property<&P::get_thisCollider>("thisCollider")
        .Property<&P::get_otherCollider>("otherCollider");
    using H = ControllerColliderHit;
    ClassBuilder<H>(image, kNs, "ControllerColliderHit")
        .Field<&H::m_Controller>("m_Controller")
        .Field<&H::m_Collider>("m_Collider")
        .Field<&H::m_Point>("m_Point")
        .Field<&H::m_Normal>("m_Normal")
        .Field<&H::m_MoveDirection>("m_MoveDirection")
        .Field<&H::m_MoveLength>("m_MoveLength")
        .Field<&H::m_Push>("m_Push")
        .Property<&H::get_controller>("controller")
        .Property<&H::get_collider>("collider")
        .Property<&H::get_point>("point")
        .Property<&H::get_normal>("normal")
        .Property<&H::get_moveDirection>("moveDirection")
        .Property<&H::get_moveLength>("moveLength");
}

} // namespace VelmoEngine
