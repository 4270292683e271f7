#include "Runtime/Physics/PhysicsManager.h"
#include <algorithm>
#include "Platform/Apple/ProcessorInfo.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

IMPLEMENT_OBJECT_CLASS(PhysicsManager)

namespace
{
KitAllocator s_KitAllocator;
ErrorStream s_ErrorStream;
PhysicsReportHooks s_ReportHooks;

struct PhysicsModuleState
{
    physics3d::SDK* sdk = nullptr;
    physics3d::Scene* scene = nullptr;
    physics3d::Scene* holding = nullptr;
    physics3d::Scene* clothSlots[PhysicsManager::kMaxClothSceneSlots] = {};
    int clothSlotCount = 0;
};
PhysicsModuleState s_Module;

// Contact reporting per kit actor group: none, start and end, and touch too.
const UInt32 kActorGroupReports[3] = {0, 6, 14};

physics3d::MaterialDesc DefaultKitMaterial()
{
    physics3d::MaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    return desc;
}

// Parameters the layer does not number yet are skipped.
void SetKitParameter(physics3d::SDK& sdk, int index, float value)
{
    if (index < physics3d::kParamCount)
        sdk.setParameter(index, value);
}

void FixedUpdateHook() { GetPhysicsManager().FixedUpdate(); }
void InterpolateHook() { GetPhysicsManager().Interpolate(); }
void ZeroTimeStepHook() { GetPhysicsManager().SimulateZeroTime(); }
void RestorePosesHook() { GetPhysicsManager().RestoreActorPoses(); }
void ClothHook()
{
    ClothUpdate::Begin();
    ClothUpdate::End();
}
void RecreateSceneIfEmptyCallback() { PhysicsManager::RecreateSceneIfEmpty(); }

void ReleaseClothScenes()
{
    for (int slot = 0; slot < s_Module.clothSlotCount; ++slot)
        if (s_Module.clothSlots[slot] != nullptr)
        {
            s_Module.sdk->releaseScene(s_Module.clothSlots[slot]);
            s_Module.clothSlots[slot] = nullptr;
        }
}
} // namespace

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

physics3d::SDK* GetPhysicsSDK() { return s_Module.sdk; }
physics3d::Scene* GetPhysicsScene() { return s_Module.scene; }
physics3d::Scene* GetHoldingScene() { return s_Module.holding; }
PhysicsManager* GetPhysicsManagerPtr() { return static_cast<PhysicsManager*>(GetManagerPtrFromContext(kPhysicsManagerSlot)); }
PhysicsManager& GetPhysicsManager() { return *GetPhysicsManagerPtr(); }

int GetClothSceneSlotCount() { return s_Module.clothSlotCount; }
physics3d::Scene* GetClothScene(int slot)
{
    return slot >= 0 && slot < s_Module.clothSlotCount ? s_Module.clothSlots[slot] : nullptr;
}

void SetPhysicsReportHooks(const PhysicsReportHooks& hooks) { s_ReportHooks = hooks; }

void CreatePhysicsScene()
{
    physics3d::SDK& sdk = *s_Module.sdk;
    const physics3d::SceneDesc desc;
    if (s_Module.holding == nullptr)
        s_Module.holding = sdk.createScene(desc);
    s_Module.scene = sdk.createScene(desc);
    physics3d::Scene& scene = *s_Module.scene;
    scene.setGravity(physics3d::Vec3{0.0f, -9.81f, 0.0f});

    const int processors = apple::GetProcessorCount();
    s_Module.clothSlotCount = processors < 2 ? 1 : std::min(4 * processors, PhysicsManager::kMaxClothSceneSlots);
    std::fill(std::begin(s_Module.clothSlots), std::end(s_Module.clothSlots), nullptr);

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scene.setActorGroupPairFlags(i, j, kActorGroupReports[i] | kActorGroupReports[j]);
    scene.setGroupCollisionFlag(3, 3, false);

    physics3d::MaterialDesc frictionless;
    scene.createMaterial(frictionless); // 1
    scene.createMaterial(frictionless); // 2, the wheels'
}

void InitializePhysics()
{
    if (s_Module.sdk != nullptr)
        return;
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    s_Module.sdk = new physics3d::SDK(&s_KitAllocator, &s_ErrorStream);
    SetKitParameter(*s_Module.sdk, 98, 0.0f);
    CreatePhysicsScene();

    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.PhysicsFixedUpdate = &FixedUpdateHook;
    hooks.PhysicsInterpolate = &InterpolateHook;
    hooks.PhysicsZeroTimeStep = &ZeroTimeStepHook;
    hooks.PhysicsClothUpdate = &ClothHook;
    hooks.PhysicsRestorePoses = &RestorePosesHook;
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Register(&RecreateSceneIfEmptyCallback);
}

void CleanupPhysics()
{
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.PhysicsFixedUpdate = nullptr;
    hooks.PhysicsInterpolate = nullptr;
    hooks.PhysicsZeroTimeStep = nullptr;
    hooks.PhysicsClothUpdate = nullptr;
    hooks.PhysicsRestorePoses = nullptr;
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Unregister(&RecreateSceneIfEmptyCallback);
    if (s_Module.sdk == nullptr)
        return;
    PhysicsManager::DetachPhysicMaterials(nullptr);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ReleaseReports();
    s_Module.sdk->releaseScene(s_Module.scene);
    s_Module.sdk->releaseScene(s_Module.holding);
    ReleaseClothScenes();
    s_Module.scene = nullptr;
    s_Module.holding = nullptr;
    s_Module.clothSlotCount = 0;
    delete s_Module.sdk;
    s_Module.sdk = nullptr;
}

void PhysicsManager::InitializeClass() { InitializePhysics(); }
void PhysicsManager::CleanupClass() { CleanupPhysics(); }

PhysicsManager::PhysicsManager(MemLabelId label, int mode)
    : GlobalGameManager(label, mode),
      m_Gravity(0.0f, -9.81f, 0.0f),
      m_SolverIterationCount(kDefaultSolverIterationCount),
      m_RaycastsHitTriggers(true)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    physics3d::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    sdk->setParameter(kParamMinPenetrationForPenalty, 0.01f);
    SetKitParameter(*sdk, 8, 1.0f);
    SetKitParameter(*sdk, 73, 0.01f);
    ApplyDefaultMaterial();
    InstallReports();
    FindAllDerivedClasses(56, m_ColliderClasses, true);
}

PhysicsManager::~PhysicsManager() { ReleaseReports(); }

void PhysicsManager::Reset()
{
    Super::Reset();
    physics3d::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = kDefaultSolverIterationCount;
    sdk->setParameter(kParamMinPenetrationForPenalty, 0.01f);
}

void PhysicsManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (GetPhysicsSDK() == nullptr)
        return;
    GetPhysicsScene()->setGravity(physics3d::Vec3{m_Gravity.x, m_Gravity.y, m_Gravity.z});
    ApplyLayerCollisionMatrix();
    if (GetManagerPtrFromContext(kPhysicsManagerSlot) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (physics3d::Scene* scene = GetPhysicsScene())
        scene->setGravity(physics3d::Vec3{gravity.x, gravity.y, gravity.z});
}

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
    physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            scene->setGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] >> j) & 1u);
}

void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString("layer numbers must be between 0 and 31");
        return;
    }
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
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
    const int low = std::min(layerA, layerB), high = std::max(layerA, layerB);
    return ((GetLayerCollisionMask(low) >> high) & 1u) == 0;
}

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

void PhysicsManager::DetachPhysicMaterials(dynamic_array<physics3d::MaterialDesc>* saved)
{
    dynamic_array<Object*> materials;
    FindAllDerivedObjectPointers(kPhysicMaterialClassID, &materials, false);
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

void PhysicsManager::RecreateSceneIfEmpty()
{
    physics3d::Scene* old = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || old == nullptr || !old->getActors().empty())
        return;
    dynamic_array<Object*> materials;
    FindAllDerivedObjectPointers(kPhysicMaterialClassID, &materials, false);
    dynamic_array<physics3d::MaterialDesc> saved;
    DetachPhysicMaterials(&saved);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
        manager->ReleaseReports();
    ReleaseClothScenes();
    s_Module.sdk->releaseScene(old);
    s_Module.scene = nullptr;
    CreatePhysicsScene();
    if (manager != nullptr)
        manager->InstallReports();
    for (size_t i = 0; i < materials.size() && i < saved.size(); ++i)
    {
        PhysicMaterial& material = *static_cast<PhysicMaterial*>(materials[i]);
        const int index = s_Module.scene->createMaterial(saved[i]);
        if (index >= 0)
            material.SetKitMaterial(index, true);
        else
        {
            ErrorString(("Invalid physics material " + std::string(material.GetName())).c_str());
            material.SetKitMaterial(0, false);
        }
        material.PostLoad(0);
    }
    if (manager != nullptr)
        manager->PostLoad(0);
}

void PhysicsManager::AddRigidbodyAtDepth(int depth, RigidbodyDepthNode& node)
{
    if (depth >= kDepthListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    m_DepthLists[std::max(depth, 0)].PushBack(node);
}

void PhysicsManager::FixedUpdate()
{
    // TODO(step): pose save and write-back once Rigidbody lands.
    physics3d::Scene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    scene->simulate(GetTimeManager().GetFixedDeltaTime());
    ProcessReports();
}

void PhysicsManager::Interpolate() {}
void PhysicsManager::RestoreActorPoses() {}

void PhysicsManager::SimulateZeroTime()
{
    physics3d::Scene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    scene->simulate(0.0f);
    ProcessReports();
}

physics3d::Scene* PickClothScene() { return nullptr; }

namespace ClothUpdate
{
void Begin() {}
void End() {}
} // namespace ClothUpdate

void RegisterPhysicsManagerClass() { DeclareClass<PhysicsManager>(); }
