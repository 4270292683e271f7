/*
 * Mirrors a material's friction and bounce settings into a material slot of the physics scene.
 * PostLoad writes the plain values first, creating the slot if there is none, then
 * UpdateAnisotropy adds the second friction direction, and last the finished descriptor is copied
 * to slot 0 when this is the manager's cached default. m_HasKitMaterial says whether
 * m_MaterialIndex refers to a slot this object has to release.
 */
#include "Runtime/Physics/PhysicMaterial.h"
#include <algorithm>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

IMPLEMENT_OBJECT_CLASS(PhysicMaterial)

void PhysicMaterial::InitializeClass() { RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness"); }

PhysicMaterial::PhysicMaterial(MemLabelId label, int mode)
    : NamedObject(label, mode), m_FrictionDirection2(0.0f, 0.0f, 0.0f)
{
    // Sets the fields only; the kit material is made in PostLoad, once a scene exists.
    Reset();
}

PhysicMaterial::~PhysicMaterial() { ReleaseKitMaterial(); }

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.4f;
    m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
}

// Bounciness is limited to 0 to 1 for the kit: 1.5 gives 1 and -0.2 gives 0, with the field
// unchanged. The friction direction is not filled in here but in UpdateAnisotropy.
physics3d::MaterialDesc PhysicMaterial::MakeKitDesc() const
{
    physics3d::MaterialDesc desc;
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    // NaN fails the lower test and becomes 0.
    desc.restitution = m_Bounciness >= 0.0f ? std::min(m_Bounciness, 1.0f) : 0.0f;
    desc.frictionCombine = m_FrictionCombine;
    desc.restitutionCombine = m_BounceCombine;
    desc.dynamicFrictionV = m_DynamicFriction2;
    desc.staticFrictionV = m_StaticFriction2;
    return desc;
}

void PhysicMaterial::PostLoad(int mode)
{
    Super::PostLoad(mode);
    physics3d::Scene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    const physics3d::MaterialDesc desc = MakeKitDesc();
    if (m_HasKitMaterial)
        scene->setMaterial(m_MaterialIndex, desc);
    else
    {
        const int index = scene->createMaterial(desc);
        // A negative index means the scene made no material, so none is recorded and a later
        // PostLoad tries again.
        if (index >= 0)
            SetKitMaterial(index, true);
    }
    // Must follow the write above, whose descriptor lacks the direction, and precede the copy to
    // slot 0, which would otherwise miss it.
    UpdateAnisotropy();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        CopyToDefaultMaterial();
}

void PhysicMaterial::UpdateAnisotropy()
{
    physics3d::Scene* scene = GetPhysicsScene();
    const physics3d::MaterialDesc* current = scene != nullptr ? scene->getMaterial(m_MaterialIndex) : nullptr;
    if (!m_HasKitMaterial || current == nullptr)
        return;
    // Starts from the kit's current descriptor so that the other values and flag bits survive the
    // write.
    physics3d::MaterialDesc desc = *current;
    const float length = Magnitude(m_FrictionDirection2);
    // Too short a vector has no usable direction and would mean dividing by nearly zero, so
    // anisotropy is switched off. Otherwise it is scaled to unit length: (0, 3, 4) has length 5
    // and becomes (0, 0.6, 0.8).
    if (length < kMinAnisotropyLength)
    {
        desc.dirOfAnisotropy = physics3d::Vec3{0.0f, 0.0f, 0.0f};
        desc.flags &= ~kAnisotropicFlag;
    }
    else
    {
        const Vector3f direction = m_FrictionDirection2 / length;
        desc.dirOfAnisotropy = physics3d::Vec3{direction.x, direction.y, direction.z};
        desc.flags |= kAnisotropicFlag;
    }
    scene->setMaterial(m_MaterialIndex, desc);
}

void PhysicMaterial::CopyToDefaultMaterial()
{
    physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || !m_HasKitMaterial)
        return;
    // Copies the values, so slot 0 does not follow later changes to this material until it is
    // copied again.
    if (const physics3d::MaterialDesc* desc = scene->getMaterial(m_MaterialIndex))
        scene->setMaterial(0, *desc);
}

bool PhysicMaterial::ReleaseKitMaterial()
{
    if (m_HasKitMaterial)
        if (physics3d::Scene* scene = GetPhysicsScene())
            scene->releaseMaterial(m_MaterialIndex);
    // Cleared even when the scene is already gone, so that a second call, such as the
    // destructor's, releases nothing twice.
    m_HasKitMaterial = false;
    return true;
}

void PhysicMaterial::SetDynamicFriction(float value) { StoreAndApply(m_DynamicFriction, value); }
void PhysicMaterial::SetStaticFriction(float value) { StoreAndApply(m_StaticFriction, value); }
void PhysicMaterial::SetBounciness(float value) { StoreAndApply(m_Bounciness, value); }
void PhysicMaterial::SetDynamicFriction2(float value) { StoreAndApply(m_DynamicFriction2, value); }
void PhysicMaterial::SetStaticFriction2(float value) { StoreAndApply(m_StaticFriction2, value); }
void PhysicMaterial::SetFrictionCombine(int mode) { StoreAndApply(m_FrictionCombine, mode); }
void PhysicMaterial::SetBounceCombine(int mode) { StoreAndApply(m_BounceCombine, mode); }
void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction) { StoreAndApply(m_FrictionDirection2, direction); }

void RegisterPhysicMaterialClass() { DeclareClass<PhysicMaterial>(); }
