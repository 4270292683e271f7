/*
 * Builds a kit cloth from a source mesh and keeps its settings in step with the serialized fields.
 * Create makes the cloth from the fields and then attaches the listed colliders. The setters check
 * a value, note whether it changed, store it, and pass it on to a live cloth, rebuilding where a
 * plain update is not enough. m_Torn links the tearing check to the pressure setter: once extra
 * vertices appear, pressure stays off until the next Create.
 */
#include "Runtime/Physics/InteractiveCloth.h"
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

IMPLEMENT_OBJECT_CLASS(InteractiveCloth)

void RegisterInteractiveClothClass() { DeclareClass<InteractiveCloth>(); }

namespace interactivecloth
{
void SetFlag(physics3d::Cloth* cloth, UInt32 flag, bool on)
{
    // Reads the whole flag word and writes it back, so the cloth's other flags survive.
    UInt32 flags = cloth->getFlags();
    cloth->setFlags(on ? flags | flag : flags & ~flag);
}
}  // namespace interactivecloth
using interactivecloth::SetFlag;

InteractiveCloth::InteractiveCloth(MemLabelId label, int mode) : Super(label, mode) { SetDefaults(); }

InteractiveCloth::~InteractiveCloth() = default;

// Leaves the source mesh alone, which is why Reset clears that separately. The constructor needs
// this call because the float fields have no initializers.
void InteractiveCloth::SetDefaults()
{
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_TearFactor = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_AttachedColliders.clear();
}

void InteractiveCloth::Reset()
{
    Super::Reset();
    m_SourceMesh.SetInstanceID(0);
    SetDefaults();
}

void InteractiveCloth::SetMesh(Mesh* mesh)
{
    // Stores the reference without rebuilding; a live cloth keeps its old mesh until Create runs,
    // for instance from PostLoad.
    m_SourceMesh.SetInstanceID(mesh != nullptr ? reinterpret_cast<Object*>(mesh)->GetInstanceID() : 0);
}

Mesh* InteractiveCloth::GetMesh() const { return GetSourceMesh(); }

void InteractiveCloth::SetFriction(float value)
{
    value = ClothRequireAtMostOne(ClothRequireNonNegative(value));
    // The comparison has to come before the store, or a change would go unnoticed.
    if (value != m_Friction)
        m_SettingsChanged = true;
    m_Friction = value;
    if (m_Cloth != nullptr)
        m_Cloth->setFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    value = ClothRequirePositive(value);
    if (value != m_Density)
        m_SettingsChanged = true;
    m_Density = value;
    // Density reaches the kit through the descriptor, so a live cloth is rebuilt, but not when it
    // already has this density.
    if (m_Cloth != nullptr && value != m_Cloth->getDensity())
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = ClothRequireNonNegative(value);
    if (value != m_Pressure)
        m_SettingsChanged = true;
    m_Pressure = value;
    if (m_Cloth == nullptr)
        return;
    // A torn cloth stores the new pressure but keeps the flag off. The value is set before the
    // flag goes on, so the cloth is not inflated with the earlier pressure.
    const bool on = value > 0.0f && !m_Torn;
    if (on)
        m_Cloth->setPressure(value);
    SetFlag(m_Cloth, physics3d::kClothPressure, on);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = ClothRequireNonNegative(value);
    if (value != m_CollisionResponse)
        m_SettingsChanged = true;
    m_CollisionResponse = value;
    if (m_Cloth == nullptr)
        return;
    // Zero is expressed by clearing the two-way flag; the coefficient in the kit is then left as
    // it was.
    if (value > 0.0f)
        m_Cloth->setCollisionResponseCoefficient(value);
    SetFlag(m_Cloth, physics3d::kClothCollisionTwoWay, value > 0.0f);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = ClothRequireNonNegative(value);
    if (value != m_TearFactor)
        m_SettingsChanged = true;
    m_TearFactor = value;
    if (m_Cloth == nullptr)
        return;
    // Switching tearing on or off needs a rebuild, since Create sets up the mesh data differently
    // for a tearable cloth. A change between two positive values is passed on directly: 0 to 0.5
    // rebuilds, while 0.5 to 0.8 sets a kit factor of 1.8.
    const bool tearable = (m_Cloth->getFlags() & physics3d::kClothTearable) != 0;
    if (tearable != (value > 0.0f))
        Create();
    else if (value > 0.0f)
        m_Cloth->setTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = ClothRequireNonNegative(value);
    if (value != m_AttachmentTearFactor)
        m_SettingsChanged = true;
    m_AttachmentTearFactor = value;
    // The kit's factor is the stored one plus one, as in Create: 0.5 here is 1.5 there.
    if (m_Cloth != nullptr && value > 0.0f)
        m_Cloth->setAttachmentTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = ClothRequireAtMostOne(ClothRequireNonNegative(value));
    if (value != m_AttachmentResponse)
        m_SettingsChanged = true;
    m_AttachmentResponse = value;
    if (m_Cloth != nullptr)
        m_Cloth->setAttachmentResponseCoefficient(value);
}

bool InteractiveCloth::AttachToCollider(Collider* collider, bool twoWay, bool tearable)
{
    if (collider == nullptr)
        return false;
    // The collider may not have built its shape yet, so that is requested before the shape is
    // read. A false result leaves both the cloth and m_SettingsChanged untouched.
    collider->CreateIfNeeded();
    physics3d::Shape* shape = collider->GetShape();
    if (shape == nullptr || m_Cloth == nullptr)
        return false;
    m_Cloth->attachToShape(shape, (twoWay ? physics3d::kClothAttachmentTwoWay : 0) |
                                      (tearable ? physics3d::kClothAttachmentTearable : 0));
    m_SettingsChanged = true;
    return true;
}

void InteractiveCloth::NoteTearing()
{
    // Vertices beyond the mesh's own count mean that the cloth has split. Both the fixed step and
    // the mesh update ask, and repeating the call does no harm.
    if (m_NumCurrentVertices <= m_NumVertices)
        return;
    m_Torn = true;
    if (m_Cloth != nullptr)
        SetFlag(m_Cloth, physics3d::kClothPressure, false);
}

void InteractiveCloth::Create()
{
    Cleanup();
    // Recorded before the early returns, so PostLoad can tell whether the source mesh has changed
    // since the last build.
    m_MeshInUse = m_SourceMesh;
    if (GetSourceMesh() == nullptr || GetPhysicsScene() == nullptr)
        return;
    // A rebuilt cloth starts whole, so pressure may act again.
    m_Torn = false;
    if (!SetupMeshData(true, false, m_TearFactor > 0.0f ? 2 : 1))
        return;

    physics3d::ClothDesc desc;
    if (!FillClothDesc(desc, true))
        return;
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    if (m_TearFactor > 0.0f)
        desc.tearFactor = m_TearFactor + 1.0f;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0f;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    if (m_Pressure > 0.0f)
        desc.flags |= physics3d::kClothPressure;
    if (m_CollisionResponse > 0.0f)
        desc.flags |= physics3d::kClothCollisionTwoWay;
    if (m_TearFactor > 0.0f)
        desc.flags |= physics3d::kClothTearable;

    m_ClothScene = GetPhysicsScene();
    m_Cloth = physics3d::createCloth(*m_ClothScene, desc);
    // With no cloth made, the cloth mesh in the descriptor has to be released here.
    if (m_Cloth == nullptr)
    {
        physics3d::releaseClothMesh(*GetPhysicsSDK(), desc.clothMesh);
        return;
    }
    // Runs last because AttachToCollider refuses while m_Cloth is null. That method must not add
    // to m_AttachedColliders, as the loop is walking the list.
    for (const ClothAttachment& attachment : m_AttachedColliders)
        AttachToCollider(attachment.m_Collider, attachment.m_TwoWayInteraction, attachment.m_Tearable);
}

void InteractiveCloth::FixedUpdate()
{
    Super::FixedUpdate();
    NoteTearing();
}

void InteractiveCloth::UpdateTornMesh()
{
    // Tearing is noted first, so the pressure flag is already off when the base class handles the
    // torn mesh.
    NoteTearing();
    Super::UpdateTornMesh();
}

void InteractiveCloth::Suspend()
{
    Super::Suspend();
    // Freezes the cloth in place and takes it out of collision; Resume has to clear exactly these
    // two flags.
    if (m_Cloth != nullptr)
        m_Cloth->setFlags(m_Cloth->getFlags() | physics3d::kClothStatic | physics3d::kClothDisableCollision);
}

void InteractiveCloth::Resume()
{
    Super::Resume();
    if (m_Cloth != nullptr)
        m_Cloth->setFlags(m_Cloth->getFlags() & ~(physics3d::kClothStatic | physics3d::kClothDisableCollision));
}

void InteractiveCloth::PostLoad(int mode)
{
    // Pushes freshly loaded fields into a live cloth by passing each one to its own setter. A
    // rebuild may leave m_Cloth null halfway through, which each of these setters checks for
    // itself.
    if (m_Cloth != nullptr)
    {
        if (m_SourceMesh != m_MeshInUse)
            Create();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    Super::PostLoad(mode);
}
