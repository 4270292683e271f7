/*
 * Runs a cloth simulation on top of a skinned mesh. SetSkinnedVertices copies the skinned vertices
 * into simulation order, gives them to the kit as constraint positions and remembers the buffers;
 * ClothSceneWriteBack later has each skinned cloth of a scene write its vertices back into those
 * same buffers. In between, LateUpdate turns the root's movement into an acceleration and fades
 * the constraints in after enabling. Create builds the cloth from the renderer's current mesh, and
 * SetSkinnedVertices calls it again when that mesh changes.
 */
#include "Runtime/Physics/SkinnedCloth.h"
#include <cmath>
#include <cstring>
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(SkinnedCloth)

void RegisterSkinnedClothClass() { DeclareClass<SkinnedCloth>(); }

// ApplyCoefficients passes an array of one type as the other with a stride of 16. If either size
// changed, elements after the first would be read from the wrong place.
static_assert(sizeof(ClothConstrainCoefficients) == 16 && sizeof(physics3d::ClothConstrainCoefficients) == 16,
              "the kit reads the coefficients with a 16-byte stride");

void ClothSceneWriteBack(physics3d::Scene& scene)
{
    for (physics3d::Cloth* cloth : physics3d::getCloths(scene))
    {
        auto* owner = static_cast<Velmo::Cloth*>(cloth->userData);
        // The class ID is checked before the downcast because the scene can also hold cloths of
        // other classes.
        if (owner != nullptr && owner->GetClassID() == kSkinnedClothClassID)
            static_cast<SkinnedCloth*>(owner)->WriteBackSkinnedVertices();
    }
}

namespace skinnedcloth
{
// The game object's skinned-mesh renderer (the mesh module's class; physics
// only hands the pointer to the mesh services).
SkinnedMeshRenderer* FindRenderer(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    Component* found = go != nullptr ? go->QueryComponent(kSkinnedMeshRendererClassID) : nullptr;
    return reinterpret_cast<SkinnedMeshRenderer*>(found);
}

// The stride is in bytes, hence the step through UInt8: element 2 at stride 32 starts at byte 64.
Vector3f* At(void* buffer, int stride, int i) { return reinterpret_cast<Vector3f*>(static_cast<UInt8*>(buffer) + i * stride); }
}  // namespace skinnedcloth
using skinnedcloth::FindRenderer;
using skinnedcloth::At;

SkinnedCloth::SkinnedCloth(MemLabelId label, int mode) : Super(label, mode), m_LateUpdateNode(this) {}

SkinnedCloth::~SkinnedCloth()
{
    m_LateUpdateNode.RemoveFromList();
    // Only the kit objects: while a hierarchy is destroyed the renderer may be
    // gone already; deactivation has unlinked it before.
    Cloth::Cleanup();
}

void SkinnedCloth::Reset()
{
    Super::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

Transform* SkinnedCloth::GetRootTransform() const
{
    SkinnedMeshRenderer* renderer = FindRenderer(*this);
    return renderer != nullptr ? GetMeshServices().GetRootTransform(*renderer) : nullptr;
}

void SkinnedCloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, -1);
    SyncEnabledSuspension();
}

void SkinnedCloth::RemoveFromManager()
{
    m_LateUpdateNode.RemoveFromList();
    SyncEnabledSuspension();
}

void SkinnedCloth::EnabledChanged(bool enabled)
{
    SkinnedMeshRenderer* renderer = FindRenderer(*this);
    if (!enabled)
    {
        // Disabling only unlinks the renderer; the kit's cloth is kept, and enabling again links
        // it back.
        if (renderer != nullptr)
            GetMeshServices().SetCloth(*renderer, nullptr);
        return;
    }
    // Starting from 0 makes LateUpdate fade the allowed distances in, and the flag makes the next
    // SetSkinnedVertices put the particles on the skinned pose, so the cloth does not resume from
    // an outdated shape.
    m_ConstraintScale = 0.0f;
    m_NeedsInitialPositions = true;
    if (renderer != nullptr)
        GetMeshServices().SetCloth(*renderer, this);
    Transform* root = GetRootTransform();
    // Restarted so that movement made while disabled is not taken for one huge velocity in the
    // next LateUpdate.
    m_LastRootPosition = root != nullptr ? root->GetPosition() : Vector3f(0, 0, 0);
    m_LastRootMotion = Vector3f(0, 0, 0);
}

void SkinnedCloth::Cleanup()
{
    Super::Cleanup();
    if (SkinnedMeshRenderer* renderer = FindRenderer(*this))
        GetMeshServices().SetCloth(*renderer, nullptr);
}

void SkinnedCloth::Create()
{
    // Comes before the early return, so without a mesh or a running kit the component ends up with
    // no cloth and an unlinked renderer.
    Cleanup();
    SkinnedMeshRenderer* renderer = FindRenderer(*this);
    MeshServices& services = GetMeshServices();
    Mesh* mesh = renderer != nullptr ? services.GetMesh(*renderer) : nullptr;
    if (mesh == nullptr || GetPhysicsSDK() == nullptr)
        return;
    Transform* root = services.GetRootTransform(*renderer);
    m_LastRootPosition = root != nullptr ? root->GetPosition() : Vector3f(0, 0, 0);
    m_LastRootMotion = Vector3f(0, 0, 0);
    services.SetCloth(*renderer, this);

    // SetSkinnedVertices compares this source mesh with the renderer's mesh to notice a swap.
    m_SourceMesh.SetInstanceID(reinterpret_cast<Object*>(mesh)->GetInstanceID());
    if (SetupMeshData(false, true, 1))
    {
        physics3d::ClothDesc desc;
        desc.flags = physics3d::kClothGravity;
        desc.wakeUpCounter = 0.4f;
        if (FillClothDesc(desc, false))
        {
            desc.flags |= physics3d::kClothDisableCollision;
            m_ClothScene = PickClothScene();
            m_Cloth = m_ClothScene != nullptr ? physics3d::createCloth(*m_ClothScene, desc) : nullptr;
            // When no cloth was created to use it, the cloth mesh in the description has to be
            // released here or it would leak.
            if (m_Cloth == nullptr)
                physics3d::releaseClothMesh(*GetPhysicsSDK(), desc.clothMesh);
        }
    }
    ApplyCoefficients();
    // The remembered buffers belong to the state before the rebuild. Null makes the write-back do
    // nothing until SetSkinnedVertices supplies new ones.
    m_SkinnedVertices = m_SkinnedNormals = m_SkinnedTangents = nullptr;
    m_SkinnedStride = 0;
}

void SkinnedCloth::ApplyCoefficients()
{
    const size_t particles = m_NumVertices;
    // Keeps one coefficient per particle: surplus entries are cut, missing ones get defaults, and
    // existing entries keep their values.
    if (m_Coefficients.size() > particles)
        m_Coefficients.resize_uninitialized(particles);
    while (m_Coefficients.size() < particles)
        m_Coefficients.push_back(ClothConstrainCoefficients());
    if (m_Cloth == nullptr)
        return;
    // The exact comparison works because LateUpdate clamps the scale with std::min to exactly 1.
    if (m_ConstraintScale == 1.0f)
    {
        m_Cloth->setConstrainCoefficients(reinterpret_cast<const physics3d::ClothConstrainCoefficients*>(m_Coefficients.data()), 16);
        return;
    }
    // Scales a copy, since scaling m_Coefficients itself would shrink the configured distances
    // further on each call.
    dynamic_array<ClothConstrainCoefficients> scaled(m_Coefficients);
    for (ClothConstrainCoefficients& c : scaled)
        c.maxDistance *= m_ConstraintScale;
    m_Cloth->setConstrainCoefficients(reinterpret_cast<const physics3d::ClothConstrainCoefficients*>(scaled.data()), 16);
}

void SkinnedCloth::LateUpdate()
{
    TimeManager& time = GetTimeManager();
    if (m_Cloth != nullptr)
    {
        const float r1 = ClothRandom::Next(), r2 = ClothRandom::Next(), r3 = ClothRandom::Next();
        const Vector3f& e = m_ExternalAcceleration;
        const Vector3f& r = m_RandomAcceleration;
        // Each axis gets its own random factor of 1 - 2r: a draw of 0.25 gives 0.5, and a draw of
        // 0.75 gives -0.5.
        Vector3f a(e.x + r.x * (1.0f - 2.0f * r1), e.y + r.y * (1.0f - 2.0f * r2), e.z + r.z * (1.0f - 2.0f * r3));
        Transform* root = GetRootTransform();
        const Vector3f p = root != nullptr ? root->GetPosition() : m_LastRootPosition;
        const float k = time.GetInvDeltaTime();
        // Points against the root's movement, as the cloth should lag behind. Without a root, p
        // equals the last position and u is 0.
        const Vector3f u = (m_LastRootPosition - p) * k;
        m_LastRootPosition = p;
        const float speed = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        a = a + u * (speed * m_WorldVelocityScale);
        // Adds the change of u per second. If the root starts from rest and moves 0.1 along x with
        // k = 50, u.x is -5; at scales 0.5 and 1 the line above adds -12.5 and this one -250.
        a = a - (m_LastRootMotion - u) * (k * m_WorldAccelerationScale);
        m_LastRootMotion = u;
        m_Cloth->setExternalAcceleration({a.x, a.y, a.z});
    }
    if (m_ConstraintScale < 1.0f)
    {
        // A frame lasting a quarter of kFadeInTime adds 0.25, so four such frames reach 1, after
        // which the coefficients are no longer resent from here.
        m_ConstraintScale = std::min(1.0f, m_ConstraintScale + time.GetDeltaTime() / kFadeInTime);
        ApplyCoefficients();
    }
}

void SkinnedCloth::SetSkinnedVertices(const void* vertices, const void* normals, const void* tangents, int stride)
{
    SkinnedMeshRenderer* renderer = FindRenderer(*this);
    if (renderer == nullptr || vertices == nullptr)
        return;
    MeshServices& services = GetMeshServices();
    Mesh* mesh = services.GetMesh(*renderer);
    Mesh* source = GetSourceMesh();
    // The map has one entry per render vertex and sets how many vertices the loop below reads, so
    // a different count must force a rebuild before the buffer is touched.
    if (mesh != source || source == nullptr || size_t(services.GetVertexCount(*source)) != m_RenderToSimMap.size())
        Create();
    if (m_Cloth == nullptr)
        return;

    Transform* root = services.GetRootTransform(*renderer);
    // For a unit quaternion the conjugate is the inverse. The matrix is stored now and used later
    // by the write-back.
    QuaternionToMatrix(Conjugate(root != nullptr ? root->GetRotation() : Quaternionf::identity()), m_InverseRootRotation);
    for (size_t i = 0; i < m_RenderToSimMap.size(); ++i)
    {
        const UInt16 m = m_RenderToSimMap[i];
        // Several render vertices can share one simulation vertex; the last one copied wins.
        // memcpy avoids any demand on the buffer's alignment.
        std::memcpy(&m_Positions[m], static_cast<const UInt8*>(vertices) + i * stride, 12);
        if (normals != nullptr)
            std::memcpy(&m_Normals[m], static_cast<const UInt8*>(normals) + i * stride, 12);
    }
    // Done once after enabling. Doing it on each call would overwrite the simulated positions with
    // the skinned pose.
    if (m_NeedsInitialPositions)
    {
        m_NeedsInitialPositions = false;
        m_Cloth->setPositions(m_Positions.data(), 12);
    }
    m_Cloth->setConstrainPositions(m_Positions.data(), 12);
    if (normals != nullptr)
        m_Cloth->setConstrainNormals(m_Normals.data(), 12);
    // The const is cast away because the write-back overwrites these buffers in place, so they
    // must stay valid and writable until then.
    m_SkinnedVertices = const_cast<void*>(vertices);
    m_SkinnedNormals = const_cast<void*>(normals);
    m_SkinnedTangents = const_cast<void*>(tangents);
    m_SkinnedStride = stride;
}

void SkinnedCloth::WriteBackSkinnedVertices()
{
    if (m_SkinnedVertices == nullptr)
        return;
    for (UInt32 i = 0; i < m_NumVertices && i < m_Positions.size(); ++i)
    {
        m_Positions[i] = m_InverseRootRotation.MultiplyVector3(m_Positions[i]);
        m_Normals[i] = m_InverseRootRotation.MultiplyVector3(m_Normals[i]);
    }
    for (size_t i = 0; i < m_RenderToSimMap.size(); ++i)
    {
        const UInt16 m = m_RenderToSimMap[i];
        // Goes through the same map in the other direction, so render vertices sharing a
        // simulation vertex get identical positions and no seam opens between them.
        std::memcpy(At(m_SkinnedVertices, m_SkinnedStride, int(i)), &m_Positions[m], 12);
        if (m_SkinnedNormals != nullptr)
            std::memcpy(At(m_SkinnedNormals, m_SkinnedStride, int(i)), &m_Normals[m], 12);
        if (m_SkinnedTangents != nullptr)
        {
            // Tangents have no simulated counterpart, so each is rotated in place. Only its first
            // 12 bytes change, and whatever follows them in the buffer keeps its value.
            Vector3f* t = At(m_SkinnedTangents, m_SkinnedStride, int(i));
            Vector3f v;
            std::memcpy(&v, t, 12);
            v = m_InverseRootRotation.MultiplyVector3(v);
            std::memcpy(t, &v, 12);
        }
    }
}
