/*
 * Owns the kit's SDK, its physics scene, a parked holding scene and the cloth scenes, and drives
 * them from the engine's update hooks. InitializePhysics has to run before the manager is
 * constructed, because the constructor skips its kit setup without an SDK. A fixed step simulates
 * and writes poses to the transforms, Interpolate then shows poses between steps, and
 * RestoreActorPoses puts the simulated ones back. Cloth runs apart from this in its own scenes,
 * stepped as jobs between Begin and End. After a level unload an empty physics scene is replaced
 * by a new one, and materials, gravity and layer rules are carried over.
 */
#include "Runtime/Physics/PhysicsManager.h"
#include <algorithm>
#include <limits>
#include "Platform/Apple/ProcessorInfo.h"
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Platform/Physics3D/Physics3DJoint.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

IMPLEMENT_OBJECT_CLASS(PhysicsManager)

namespace
{
// The SDK is given the addresses of this allocator and error stream, so both are statics that
// outlive it.
KitAllocator s_KitAllocator;
ErrorStream s_ErrorStream;
PhysicsReportHooks s_ReportHooks;

// The kit objects shared by the whole module. A null sdk means physics is not initialized. A slot
// below clothSlotCount may still be null: PickClothScene fills slots on demand and
// ClothUpdate::Begin empties them again.
struct PhysicsKitState
{
    physics3d::SDK* sdk = nullptr;
    physics3d::Scene* scene = nullptr;
    physics3d::Scene* holding = nullptr;
    physics3d::Scene* clothSlots[PhysicsManager::kMaxClothSceneSlots] = {};
    int clothSlotCount = 0;
};
PhysicsKitState s_Kit;

// The kit material flag of the wheels' material.
constexpr uint32_t kWheelMaterialFlag = 16;

// Contact reporting per kit actor group: none, start and end, and touch too.
const UInt32 kActorGroupReports[3] = {0, 6, 14};

// Stands in for kit material 0 while the manager has no default material assigned.
physics3d::MaterialDesc DefaultKitMaterial()
{
    physics3d::MaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    return desc;
}

void PhysicsFixedUpdateHook() { GetPhysicsManager().FixedUpdate(); }
void PhysicsInterpolateHook() { GetPhysicsManager().Interpolate(); }
void PhysicsZeroTimeStepHook() { GetPhysicsManager().SimulateZeroTime(); }
void PhysicsRestorePosesHook() { GetPhysicsManager().RestoreActorPoses(); }
// Begin and End run back to back, so the cloth jobs are finished when the hook returns.
void PhysicsClothHook()
{
    ClothUpdate::Begin();
    ClothUpdate::End();
}
void RecreateSceneIfEmptyCallback() { PhysicsManager::RecreateSceneIfEmpty(); }

// In the instance-ID map's order, which gives the materials their new kit
// indices; the count comes first, so a level without materials walks no map.
void FindLoadedPhysicMaterials(dynamic_array<Object*>& materials)
{
    if (FindAllDerivedObjectPointers(kPhysicMaterialClassID, nullptr, false) != 0)
        FindAllDerivedObjectPointers(kPhysicMaterialClassID, &materials, false);
}

// Needs a live SDK. The slot count stays as it is, so the emptied slots can be filled again.
void ReleaseClothScenes()
{
    for (int slot = 0; slot < s_Kit.clothSlotCount; ++slot)
        if (s_Kit.clothSlots[slot] != nullptr)
        {
            s_Kit.sdk->releaseScene(s_Kit.clothSlots[slot]);
            s_Kit.clothSlots[slot] = nullptr;
        }
}
} // namespace

// The kit's memory is 16-byte aligned and booked under kMemPhysics; realloc and free have to name
// the same label.
void* KitAllocator::malloc(size_t size) { return MallocWithLabel(size, 16, kMemPhysics, 0, __FILE__, __LINE__); }
void* KitAllocator::realloc(void* memory, size_t size)
{
    return ReallocWithLabel(memory, size, 16, kMemPhysics, 0, __FILE__, __LINE__);
}
void KitAllocator::free(void* memory) { FreeWithLabel(memory, kMemPhysics); }

void ErrorStream::reportError(const char* message) { ReportMessage(message, 0, "", 0, kLogModeError, nullptr, 0); }
void ErrorStream::reportError(int code, const char* message, const char* file, int line)
{
    if (code == kDroppedErrorCode)
        return;
    ReportMessage(message, 0, file, line, kLogModeError, nullptr, 0);
}
int ErrorStream::reportAssertViolation(const char* message, const char* file, int line)
{
    ReportMessage(message, 0, file, line, kLogModeAssert, nullptr, 0);
    return 0;
}
void ErrorStream::print(const char* message) { ReportMessage(message, 0, "", 0, kLogModeLog, nullptr, 0); }

physics3d::SDK* GetPhysicsSDK() { return s_Kit.sdk; }
physics3d::Scene* GetPhysicsScene() { return s_Kit.scene; }
physics3d::Scene* GetHoldingScene() { return s_Kit.holding; }
PhysicsManager* GetPhysicsManagerPtr() { return static_cast<PhysicsManager*>(GetManagerPtrFromContext(kPhysicsManagerSlot)); }
// Dereferences without a test. Code that can run while no manager exists, such as CleanupPhysics
// and RecreateSceneIfEmpty, takes the pointer form.
PhysicsManager& GetPhysicsManager() { return *GetPhysicsManagerPtr(); }

int GetClothSceneSlotCount() { return s_Kit.clothSlotCount; }
// Null has two meanings here: the slot is out of range, or it holds no scene at the moment.
physics3d::Scene* GetClothScene(int slot)
{
    return slot >= 0 && slot < s_Kit.clothSlotCount ? s_Kit.clothSlots[slot] : nullptr;
}

// Needs the SDK, and the previous physics and cloth scenes must already be released, because their
// pointers are overwritten here. Also used for the rebuild after a level unload.
void CreatePhysicsScene()
{
    physics3d::SDK& sdk = *s_Kit.sdk;
    const physics3d::SceneDesc desc;
    // The holding scene is made once and survives a rebuild of the physics scene; only
    // CleanupPhysics releases it.
    if (s_Kit.holding == nullptr)
    {
        physics3d::SceneDesc parked = desc;
        parked.parked = true;
        s_Kit.holding = sdk.createScene(parked);
    }
    s_Kit.scene = sdk.createScene(desc);
    physics3d::Scene& scene = *s_Kit.scene;
    // A starting value; the manager's PostLoad replaces it with the stored gravity.
    scene.setGravity(physics3d::Vec3{0.0f, -9.81f, 0.0f});

    const int processors = apple::GetProcessorCount();
    // One processor gets a single slot, two ask for 4 * 2 = 8, and the result is capped at the
    // array's size. The scenes themselves are created later, in PickClothScene.
    s_Kit.clothSlotCount = processors < 2 ? 1 : std::min(4 * processors, PhysicsManager::kMaxClothSceneSlots);
    std::fill(std::begin(s_Kit.clothSlots), std::end(s_Kit.clothSlots), nullptr);

    // A pair reports whatever either side asks for: groups 0 and 1 give 0 | 6 = 6, groups 1 and 2
    // give 6 | 14 = 14, and two actors of group 0 report nothing.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scene.setActorGroupPairFlags(i, j, kActorGroupReports[i] | kActorGroupReports[j]);
    // Holds until ApplyLayerCollisionMatrix runs, which writes this pair from the matrix too.
    scene.setGroupCollisionFlag(3, 3, false);

    physics3d::MaterialDesc frictionless;
    // The order of creation decides the kit indices, so these two come before any PhysicMaterial
    // gets its own in the new scene.
    scene.createMaterial(frictionless); // 1
    frictionless.flags = kWheelMaterialFlag;
    scene.createMaterial(frictionless); // 2, the wheels'
}

// The order matters: the scene needs the SDK, and the hooks are installed last, when everything
// they reach in the kit exists. Further calls return early until CleanupPhysics has cleared the
// SDK.
void InitializePhysics()
{
    if (s_Kit.sdk != nullptr)
        return;
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    CreatePhysicsRaycast();
    CreatePhysicsModule();
    s_Kit.sdk = new physics3d::SDK(&s_KitAllocator, &s_ErrorStream);
    s_Kit.sdk->setParameter(98, 0.0f);
    CreatePhysicsScene();
    CreateCharacterControllerManager();

    InstallPhysicsHooks();
    // An unload is the moment when the scene may have lost its last actor and can be replaced.
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Register(&RecreateSceneIfEmptyCallback);
}

void InstallPhysicsHooks()
{
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.PhysicsFixedUpdate = &PhysicsFixedUpdateHook;
    hooks.PhysicsInterpolate = &PhysicsInterpolateHook;
    hooks.PhysicsZeroTimeStep = &PhysicsZeroTimeStepHook;
    hooks.PhysicsClothUpdate = &PhysicsClothHook;
    hooks.PhysicsRestorePoses = &PhysicsRestorePosesHook;
}

// Takes things down in dependency order: first the hooks and the callback, so no update can enter
// a half-released module, then the users of the scenes, then the scenes, and the SDK last. The
// part before the SDK test also runs when physics was never initialized.
void CleanupPhysics()
{
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.PhysicsFixedUpdate = nullptr;
    hooks.PhysicsInterpolate = nullptr;
    hooks.PhysicsZeroTimeStep = nullptr;
    hooks.PhysicsClothUpdate = nullptr;
    hooks.PhysicsRestorePoses = nullptr;
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Unregister(&RecreateSceneIfEmptyCallback);
    ReleasePhysicsRaycast();
    ReleasePhysicsModule();
    if (s_Kit.sdk == nullptr)
        return;
    ReleaseCharacterControllerManager();
    // No descriptions are saved, as no new scene follows. The materials must let go of their kit
    // materials while the scene still exists.
    PhysicsManager::DetachPhysicMaterials(nullptr);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ReleaseReports();
    s_Kit.sdk->releaseScene(s_Kit.scene);
    s_Kit.sdk->releaseScene(s_Kit.holding);
    // Uses both the SDK and the slot count, so it comes before either is cleared.
    ReleaseClothScenes();
    s_Kit.scene = nullptr;
    s_Kit.holding = nullptr;
    s_Kit.clothSlotCount = 0;
    delete s_Kit.sdk;
    s_Kit.sdk = nullptr;
}

void PhysicsManager::InitializeClass() { InitializePhysics(); }
void PhysicsManager::CleanupClass() { CleanupPhysics(); }

// Without an SDK only the fields are set; the collider class list then stays empty, and
// SetTransformMessageEnabled has no classes to switch.
PhysicsManager::PhysicsManager(MemLabelId label, int mode)
    : GlobalGameManager(label, mode),
      m_Gravity(0.0f, -9.81f, 0.0f),
      m_SolverIterationCount(kDefaultSolverIterationCount),
      m_RaycastsHitTriggers(true)
{
    // One row per layer and one bit per other layer; all bits set lets every pair collide.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    physics3d::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    sdk->setParameter(kParamMinPenetrationForPenalty, 0.01f);
    sdk->setParameter(8, 1.0f);
    sdk->setParameter(73, 0.01f);
    ApplyDefaultMaterial();
    InstallReports();
    // 56 is the collider's class ID. The search finds only classes already registered, so
    // registration has to come before the manager is constructed.
    FindAllDerivedClasses(56, m_ColliderClasses, true);
}

PhysicsManager::~PhysicsManager() { ReleaseReports(); }

// Without an SDK the fields of this class keep their values. The new gravity and matrix reach the
// kit only with the next PostLoad.
void PhysicsManager::Reset()
{
    Super::Reset();
    physics3d::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    // Emptied first, because resizing fills only the rows it adds and would leave changed rows as
    // they were.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = kDefaultSolverIterationCount;
    sdk->setParameter(kParamMinPenetrationForPenalty, 0.01f);
}

// Pushes the loaded fields into the kit. RecreateSceneIfEmpty calls it again, since a new scene
// knows nothing of them.
void PhysicsManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (GetPhysicsSDK() == nullptr)
        return;
    GetPhysicsScene()->setGravity(physics3d::Vec3{m_Gravity.x, m_Gravity.y, m_Gravity.z});
    ApplyLayerCollisionMatrix();
    // Kit material 0 is shared by the whole scene, so only the instance in the manager slot may
    // write it.
    if (GetManagerPtrFromContext(kPhysicsManagerSlot) == this)
        ApplyDefaultMaterial();
}

bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit* out) const
{
    const physics3d::Scene* scene = GetPhysicsScene();
    return scene != nullptr && RaycastClosest(*scene, ray, maxDistance, layerMask, m_RaycastsHitTriggers, out);
}

void PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& out) const
{
    // Cleared before the scene test, so a caller without a scene gets an empty list and not the
    // hits of an earlier query.
    out.clear();
    if (const physics3d::Scene* scene = GetPhysicsScene())
        RaycastAllHits(*scene, ray, maxDistance, layerMask, m_RaycastsHitTriggers, out);
}

// The value is stored even without a scene, and a later PostLoad applies it. Cloth scenes are not
// touched here; ClothSceneJob reads the gravity for each step.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (physics3d::Scene* scene = GetPhysicsScene())
        scene->setGravity(physics3d::Vec3{gravity.x, gravity.y, gravity.z});
}

// Switches the transform message for whole collider classes, not for single objects, so each call
// with false needs a matching call with true. Otherwise colliders would go on missing real moves.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    if (MessageHandlerRegistry* registry = GetMessageHandlersPtr())
        for (SInt32 classID : m_ColliderClasses)
            registry->SetHandlerBit(classID, kOnTransformChanged.messageID, enabled);
    m_TransformMessageEnabled = enabled;
}

UInt32 PhysicsManager::GetLayerCollisionMask(int layer) const
{
    // A short stored matrix reads as padded with colliding layers.
    if (layer < 0 || layer >= kLayerCount)
        return 0xFFFFFFFFu;
    return static_cast<size_t>(layer) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[layer] : 0xFFFFFFFFu;
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    // A short stored matrix is padded with all bits set before it is read.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    // The test comes after the padding, so the matrix is complete even when there is no scene to
    // write to.
    physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // Only the upper half of the matrix counts: for layers 2 and 5, bit 5 of row 2 decides and bit
    // 2 of row 5 is not read.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            scene->setGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] >> j) & 1u);
}

// Out-of-range layers are reported and change nothing. Otherwise the stored matrix is changed
// first and then written to the scene as a whole.
void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString("layer numbers must be between 0 and 31");
        return;
    }
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    // Both rows are written to keep the matrix symmetric: ignoring layers 2 and 5 clears bit 5 in
    // row 2 and bit 2 in row 5. With two equal layers the same bit is simply written twice.
    for (auto [row, bit] : {std::pair(layerA, layerB), std::pair(layerB, layerA)})
    {
        if (ignore)
            m_LayerCollisionMatrix[row] &= ~(1u << bit);
        else
            m_LayerCollisionMatrix[row] |= 1u << bit;
    }
    ApplyLayerCollisionMatrix();
}

bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString("layer numbers must be between 0 and 31");
        return false;
    }
    // Reads the row of the lower layer, the same half that ApplyLayerCollisionMatrix hands to the
    // scene. A cleared bit means the pair is ignored.
    const int low = std::min(layerA, layerB), high = std::max(layerA, layerB);
    return ((GetLayerCollisionMask(low) >> high) & 1u) == 0;
}

// Refreshes the cached pointer and kit material 0 together. With no default assigned the built-in
// friction is written, so values of a former default don't linger in the scene.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyToDefaultMaterial();
        return;
    }
    if (physics3d::Scene* scene = GetPhysicsScene())
        scene->setMaterial(0, DefaultKitMaterial());
}

void SetPhysicsReportHooks(const PhysicsReportHooks& hooks) { s_ReportHooks = hooks; }

// Called by the constructor and again after a scene rebuild, so hooks set after the constructor
// has run miss its call. A null hook is skipped.
void PhysicsManager::InstallReports()
{
    if (s_ReportHooks.install != nullptr)
        s_ReportHooks.install();
}
void PhysicsManager::ReleaseReports()
{
    if (s_ReportHooks.release != nullptr)
        s_ReportHooks.release();
}
void PhysicsManager::ProcessReports()
{
    if (s_ReportHooks.process != nullptr)
        s_ReportHooks.process();
}

// Takes the kit material away from each loaded PhysicMaterial. If saved is given, it gets one
// entry per material, in the order of FindLoadedPhysicMaterials, and a default description where
// there is nothing to read; skipping one would shift all later entries. The description is copied
// before the release, while the index is still valid.
void PhysicsManager::DetachPhysicMaterials(dynamic_array<physics3d::MaterialDesc>* saved)
{
    dynamic_array<Object*> materials;
    FindLoadedPhysicMaterials(materials);
    physics3d::Scene* scene = GetPhysicsScene();
    for (Object* object : materials)
    {
        PhysicMaterial& material = *static_cast<PhysicMaterial*>(object);
        physics3d::MaterialDesc desc;
        if (material.HasKitMaterial() && scene != nullptr)
            if (const physics3d::MaterialDesc* kit = scene->getMaterial(material.GetMaterialIndex()))
                desc = *kit;
        if (saved != nullptr)
            saved->push_back(desc);
        material.ReleaseKitMaterial();
    }
}

// Replaces the physics scene with a new one, but only if it has no actors and no joints left,
// since those would be lost with it. Materials and reports are detached from the old scene before
// it goes and attached to the new one afterwards.
void PhysicsManager::RecreateSceneIfEmpty()
{
    physics3d::Scene* old = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || old == nullptr || !old->getActors().empty() || old->getNbJoints() != 0)
        return;
    // Gathered before the detach, which searches in the same way, so materials[i] and saved[i]
    // belong together.
    dynamic_array<Object*> materials;
    FindLoadedPhysicMaterials(materials);
    dynamic_array<physics3d::MaterialDesc> saved;
    DetachPhysicMaterials(&saved);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
        manager->ReleaseReports();
    ReleaseClothScenes();
    s_Kit.sdk->releaseScene(old);
    s_Kit.scene = nullptr;
    CreatePhysicsScene();
    if (manager != nullptr)
        manager->InstallReports();
    for (size_t i = 0; i < materials.size() && i < saved.size(); ++i)
    {
        PhysicMaterial& material = *static_cast<PhysicMaterial*>(materials[i]);
        const int index = s_Kit.scene->createMaterial(saved[i]);
        // A negative index means the kit refused the description. The material then points at
        // index 0, the default material, and is marked as having none of its own.
        if (index >= 0)
            material.SetKitMaterial(index, true);
        else
        {
            ErrorString(("Invalid physics material " + std::string(material.GetName())).c_str());
            material.SetKitMaterial(0, false);
        }
        material.PostLoad(0);
    }
    // Brings back the stored gravity, the layer matrix and the default material, which the new
    // scene lacks.
    if (manager != nullptr)
        manager->PostLoad(0);
}

// Files a body by its depth in the hierarchy, so that FixedUpdate can go from parents to children.
// The last list collects its own depth and everything deeper, hence the message already at
// kDepthListCount - 1: inside one list parents are no longer sure to come first. Negative depths
// go to list 0.
void PhysicsManager::AddRigidbodyAtDepth(int depth, RigidbodyDepthNode& node)
{
    if (depth >= kDepthListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    m_DepthLists[std::max(depth, 0)].PushBack(node);
}

namespace
{
Transform* RigidbodyTransform(Rigidbody& body)
{
    GameObject* go = body.GetGameObject();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// Valid only for links of m_InterpolatedBodies, whose nodes are of the derived type.
RigidbodyInterpolationNode& AsRigidbodyInterpolationNode(IntrusiveListNode<Rigidbody>& node)
{
    return static_cast<RigidbodyInterpolationNode&>(node);
}

// Rigid bodies ignore transform changes while their bit is clear.
void SetRigidbodyTransformMessages(bool enabled)
{
    if (MessageHandlerRegistry* registry = GetMessageHandlersPtr())
        registry->SetHandlerBit(kRigidbodyClassID, kOnTransformChanged.messageID, enabled);
}

// The kit's step of the physics scene, then the reports.
void SimulatePhysicsScene(float dt)
{
    GetPhysicsScene()->simulate(dt);
}
} // namespace

// One fixed step: record the start poses, simulate, write the results to the transforms, then
// deliver the reports.
void PhysicsManager::FixedUpdate()
{
    if (GetPhysicsSDK() == nullptr || GetPhysicsScene() == nullptr)
        return;
    // Must come before the simulation: afterwards the body holds the end pose, and Interpolate
    // needs both ends. Clearing the teleport mark here limits its effect to the time until this
    // step.
    for (IntrusiveListNode<Rigidbody>& link : m_InterpolatedBodies)
    {
        RigidbodyInterpolationNode& node = AsRigidbodyInterpolationNode(link);
        node.teleported = 0;
        if (node.GetOwner()->GetInterpolation() == Rigidbody::kInterpolate)
        {
            node.position = node.GetOwner()->GetPosition();
            node.rotation = node.GetOwner()->GetRotation();
        }
    }
    SimulatePhysicsScene(GetTimeManager().GetFixedDeltaTime());

    // The poses written below come from the simulation, so the colliders must not take them for
    // moves made from outside.
    SetTransformMessageEnabled(false);
    // Parents first: a child's pose is written after its parent moved it.
    for (IntrusiveList<Rigidbody>& list : m_DepthLists)
        for (IntrusiveListNode<Rigidbody>& link : list)
        {
            Rigidbody& body = *link.GetOwner();
            // A resting body has no new pose to write, and for a body whose transform drives it
            // the transform is the source, not the result.
            if (body.IsResting() || body.GetTransformDrivesKinematic())
                continue;
            Transform* transform = RigidbodyTransform(body);
            if (transform == nullptr)
                continue;
            transform->SetPositionAndRotation(body.GetPosition(), body.GetRotation());
            GameObject& go = *body.GetGameObject();
            if ((go.GetSupportedMessages() & kHasNavMeshObstacle) != 0)
            {
                // The message carries a pointer to this local, so a receiver may use it only
                // during the call.
                const Vector3f velocity = body.GetVelocity();
                MessageData data = MessageData::Pointer(&velocity, kMessageParameterVelocity);
                go.SendMessageAny(kOnDidVelocityChange, data);
            }
        }
    SetTransformMessageEnabled(true);
    // Comes last, so whoever receives a report finds the new poses, and colliders hear of moves
    // made in response.
    ProcessReports();
}

// Runs a step of length 0 and delivers its reports. No poses are written to transforms, and the
// recorded start poses stay as they are.
void PhysicsManager::SimulateZeroTime()
{
    if (GetPhysicsSDK() == nullptr || GetPhysicsScene() == nullptr)
        return;
    SimulatePhysicsScene(0.0f);
    ProcessReports();
}

// Moves the transforms to a pose for the current frame, between or beyond the fixed steps, without
// changing the bodies. Both colliders and bodies are deaf to transform changes meanwhile;
// otherwise a displayed pose would be taken for a real move.
void PhysicsManager::Interpolate()
{
    SetTransformMessageEnabled(false);
    SetRigidbodyTransformMessages(false);
    const TimeManager& time = GetTimeManager();
    // Each time to float first: the difference of the doubles would differ.
    const float elapsed =
        static_cast<float>(time.GetFrameTimeSet().m_Time) - static_cast<float>(time.GetFixedTimeSet().m_Time);
    // With a fixed step of 0.02 and 0.005 elapsed since it, alpha is 0.25. The clamp keeps the
    // blend between the two recorded poses; extrapolation uses the unclamped elapsed time.
    float alpha = elapsed / time.GetFixedDeltaTime();
    alpha = alpha < 0.0f ? 0.0f : std::min(alpha, 1.0f);
    for (IntrusiveListNode<Rigidbody>& link : m_InterpolatedBodies)
    {
        RigidbodyInterpolationNode& node = AsRigidbodyInterpolationNode(link);
        Rigidbody& body = *node.GetOwner();
        // After a teleport the recorded start pose belongs to the old place, and blending from it
        // would sweep the object across the gap.
        if (node.teleported != 0 || body.IsResting())
            continue;
        Transform* transform = RigidbodyTransform(body);
        if (transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == Rigidbody::kExtrapolate)
        {
            // Carries the last simulated pose onward: at 5 units per second and 0.01 elapsed, the
            // object is shown 0.05 ahead.
            position = body.GetPosition() + body.GetVelocity() * elapsed;
            const Vector3f w = body.GetAngularVelocity();
            const float speed = Magnitude(w);
            Quaternionf q = Quaternionf::identity();
            // Below this speed the axis w / speed is not well defined, so the extra rotation stays
            // the identity.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the angle: 2 radians per second over 0.01 turn by 0.02,
                // so half is 0.01.
                const float half = speed * elapsed * 0.5f;
                const Vector3f axis = w / speed * std::sin(half);
                q = Quaternionf(axis.x, axis.y, axis.z, std::cos(half));
                const float length = Magnitude(q);
                q = length < 1e-5f ? Quaternionf::identity() : q / length;
            }
            // The extra turn stands on the left, because it is about a world axis and follows the
            // body's own rotation.
            rotation = q * body.GetRotation();
        }
        else if (body.GetInterpolation() == Rigidbody::kInterpolate)
        {
            // With alpha 0.25 the shown position is three quarters start pose and one quarter end
            // pose, so the display trails the simulation by up to one step.
            position = node.position * (1.0f - alpha) + body.GetPosition() * alpha;
            rotation = Slerp(node.rotation, body.GetRotation(), alpha);
        }
        else
            continue;
        transform->SetPositionAndRotation(position, rotation);
    }
    SetTransformMessageEnabled(true);
    SetRigidbodyTransformMessages(true);
}

// Takes back what Interpolate displayed by writing the bodies' own poses to the transforms. The
// silent setter is used here, so no message bits have to be switched around the loop.
void PhysicsManager::RestoreActorPoses()
{
    for (IntrusiveListNode<Rigidbody>& link : m_InterpolatedBodies)
    {
        Rigidbody& body = *link.GetOwner();
        if (body.IsResting())
            continue;
        if (Transform* transform = RigidbodyTransform(body))
            transform->SetPositionAndRotationSilently(body.GetPosition(), body.GetRotation());
    }
}

// Finds the scene for a new cloth: the first slot without cloths, creating its scene if needed,
// and otherwise the one with the fewest particles. With 300 and 100 particles in two slots and a
// third one empty, the third is used; once all are occupied, the slot with 100 wins over fuller
// ones. Null if there is no SDK, no slot, or no scene could be created.
physics3d::Scene* PickClothScene()
{
    if (s_Kit.sdk == nullptr || s_Kit.clothSlotCount == 0)
        return nullptr;
    int best = 0;
    size_t bestLoad = std::numeric_limits<size_t>::max();
    for (int slot = 0; slot < s_Kit.clothSlotCount; ++slot)
    {
        physics3d::Scene*& scene = s_Kit.clothSlots[slot];
        if (scene == nullptr)
        {
            scene = s_Kit.sdk->createScene(physics3d::SceneDesc());
            if (scene == nullptr)
                continue;
            // Only a starting value; ClothSceneJob sets the gravity anew before each step.
            physics3d::setClothSceneGravity(*scene, physics3d::Vec3{0.0f, -9.81f, 0.0f});
        }
        const std::vector<physics3d::Cloth*>& cloths = physics3d::getCloths(*scene);
        if (cloths.empty())
            return scene;
        size_t load = 0;
        for (const physics3d::Cloth* cloth : cloths)
            load += cloth->getNumberOfParticles();
        // The strict comparison leaves a tie with the lower slot.
        if (load < bestLoad)
        {
            best = slot;
            bestLoad = load;
        }
        // No later slot can have fewer particles than none.
        if (load == 0)
            break;
    }
    return s_Kit.clothSlots[best];
}

namespace
{
// Carried from Begin to End. A group of -1 means there are no jobs to wait for.
struct PhysicsClothUpdateState
{
    SInt32 group = -1;
    dynamic_array<SkinnedMeshRenderer*> sourceSkins;
};
PhysicsClothUpdateState s_ClothUpdate;

// Steps one cloth scene, on a worker or directly inside Begin. Each job gets a different scene,
// and Begin has made sure that the delta it divides by is not 0.
SInt32 ClothSceneJob(void* userData)
{
    physics3d::Scene& scene = *static_cast<physics3d::Scene*>(userData);
    const PhysicsManager& manager = GetPhysicsManager();
    const float delta = manager.GetSmoothedClothDelta();
    // Scales gravity so that one cloth step adds the speed of one fixed step: with a fixed step of
    // 0.02 and a delta of 0.01 the ratio is 2, and 9.81 * 2 * 0.01 equals 9.81 * 0.02.
    const float ratio = GetTimeManager().GetFixedDeltaTime() / delta;
    const Vector3f gravity = manager.GetGravity() * ratio;
    physics3d::setClothSceneGravity(scene, physics3d::Vec3{gravity.x, gravity.y, gravity.z});
    for (physics3d::Cloth* cloth : physics3d::getCloths(scene))
    {
        const physics3d::Vec3 a = cloth->getExternalAcceleration();
        cloth->setExternalAcceleration(physics3d::Vec3{a.x * ratio, a.y * ratio, a.z * ratio});
    }
    physics3d::stepCloths(scene, delta);
    ClothSceneWriteBack(scene);
    return 0;
}
} // namespace

namespace ClothUpdate
{
// Updates the smoothed delta, skins the meshes and starts one job for each cloth scene in use. End
// has to follow, as it waits for the jobs and uploads the skins.
void Begin()
{
    PhysicsManager& manager = GetPhysicsManager();
    const float frameDelta = GetTimeManager().GetDeltaTime();
    const float smoothed = manager.GetSmoothedClothDelta();
    // The first nonzero frame delta is taken whole; later ones count for one percent, which evens
    // out jumps. From 0.02, a frame of 0.03 gives 0.0198 + 0.0003 = 0.0201.
    manager.SetSmoothedClothDelta(smoothed == 0.0f ? frameDelta : 0.99f * smoothed + 0.01f * frameDelta);
    // A game that starts paused keeps the delta at 0: the cloth ratio would
    // divide by it.
    if (s_Kit.clothSlotCount == 0 || manager.GetSmoothedClothDelta() == 0.0f)
        return;
    GetMeshServices().SkinPass(0, s_ClothUpdate.sourceSkins);
    JobScheduler* scheduler = GetJobScheduler();
    s_ClothUpdate.group = scheduler != nullptr ? scheduler->BeginGroup(s_Kit.clothSlotCount) : -1;
    for (int slot = 0; slot < s_Kit.clothSlotCount; ++slot)
    {
        physics3d::Scene* scene = s_Kit.clothSlots[slot];
        if (scene == nullptr)
            continue;
        // A scene that has lost its cloths is released before a job could use it; PickClothScene
        // creates a new one for the slot when needed.
        if (physics3d::getCloths(*scene).empty())
        {
            s_Kit.sdk->releaseScene(scene);
            s_Kit.clothSlots[slot] = nullptr;
            continue;
        }
        // Without a group the job runs here.
        if (s_ClothUpdate.group < 0 || !scheduler->SubmitJob(s_ClothUpdate.group, &ClothSceneJob, scene, nullptr))
            ClothSceneJob(scene);
    }
}

// Also valid after Begin returned early: the group is then -1 and the list empty, so nothing is
// waited for or uploaded.
void End()
{
    if (s_ClothUpdate.group >= 0)
    {
        GetJobScheduler()->WaitForGroup(s_ClothUpdate.group);
        s_ClothUpdate.group = -1;
    }
    // Only after the wait, so no upload overlaps a running cloth job.
    if (!s_ClothUpdate.sourceSkins.empty())
        GetMeshServices().UploadSkins(s_ClothUpdate.sourceSkins);
    s_ClothUpdate.sourceSkins.clear();
    s_ClothUpdate.sourceSkins.shrink_to_fit();
}
} // namespace ClothUpdate

void RegisterPhysicsManagerClass() { DeclareClass<PhysicsManager>(); }
