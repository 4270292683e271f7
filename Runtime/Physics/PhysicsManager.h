#pragma once
// PhysicsManager (class 55, manager-context slot 9): the 3D world's settings
// (gravity, default material, kit thresholds, solver iterations, ray casts
// and triggers, the 32 x 32 layer matrix) and the per-frame step: simulate
// and write poses back, interpolate, restore poses, the zero-time step and
// the cloth scenes. The module state (kit SDK, the physics scene, the
// never-simulated holding scene, the cloth scene slots) lives from the class
// initialisation (InitializePhysics) to its clean-up (CleanupPhysics); every
// physics class reaches the kit only through the four accessors below.
// Main thread, except the kit allocator and stream (any thread).
#include <cmath>
#include <vector>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class PhysicMaterial;
class Ray;
class Rigidbody;
struct RaycastHit;

// Every kit allocation goes to the engine allocator under the label
// "Physics", 16-byte aligned. Keeps no state: safe from the cloth jobs.
class KitAllocator : public physics3d::Allocator
{
public:
    void* malloc(size_t size) override;
    void* realloc(void* memory, size_t size);
    void free(void* memory) override;
};

// Kit messages into the engine log (errors with code 206 are dropped).
class ErrorStream : public physics3d::OutputStream
{
public:
    static constexpr int kDroppedErrorCode = 206;
    void reportError(const char* message) override;
    void reportError(int code, const char* message, const char* file, int line);
    int reportAssertViolation(const char* message, const char* file, int line);
    void print(const char* message);
};

// A rigid body with interpolation (1) or extrapolation (2) in the physics
// scene: the pose saved before each fixed step. The owner is the body.
struct RigidbodyInterpolationNode : IntrusiveListNode<Rigidbody>
{
    explicit RigidbodyInterpolationNode(Rigidbody* body = nullptr) : IntrusiveListNode<Rigidbody>(body) {}
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();
    SInt32 teleported = 1;
};
typedef IntrusiveListNode<Rigidbody> RigidbodyDepthNode;

class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, kPhysicsManagerClassID)
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;
    static constexpr int kMaxClothSceneSlots = 32;
    static constexpr int kDefaultSolverIterationCount = 6;
    // Kit parameter numbers of the serialized thresholds.
    static constexpr int kParamMinPenetrationForPenalty = 1;
    static constexpr int kParamSleepVelocity = 2;        // squared
    static constexpr int kParamSleepAngularVelocity = 3; // squared
    static constexpr int kParamBounceThreshold = 4;      // negated
    static constexpr int kParamMaxAngularVelocity = 7;
    // Fixed kit materials: 1 all zero, 2 the same with flag 16 (wheels).
    static constexpr int kFrictionlessMaterialIndex = 1;
    static constexpr int kWheelMaterialIndex = 2;

    // InitializePhysics / CleanupPhysics.
    static void InitializeClass();
    static void CleanupClass();

    PhysicsManager(MemLabelId label, int mode);
    ~PhysicsManager() override;

    // Without SDK nothing; else gravity (0, -9.81, 0), every layer colliding,
    // 6 solver iterations, kit parameter 1 = 0.01.
    void Reset() override;
    // Gravity and matrix into the physics scene; the default material when
    // this is the manager in slot 9.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The physics scene's closest hit and all hits (PhysicsQueries.h), with
    // triggers as m_RaycastsHitTriggers says. False / none without a scene.
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit* out) const;
    void RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& out) const;

    Vector3f GetGravity() const { return m_Gravity; }
    // Stores and gives it to the physics scene.
    void SetGravity(const Vector3f& gravity);

    // Sets or clears the "OnTransformChanged" bit of every concrete collider
    // class; rigid bodies read the flag.
    void SetTransformMessageEnabled(bool enabled);
    bool IsTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    // The upper triangle of the matrix into the physics scene's group filter.
    void ApplyLayerCollisionMatrix();
    // Word layer (0..31) of the matrix; all bits set past a short matrix.
    UInt32 GetLayerCollisionMask(int layer) const;
    // Both words of the pair; then the matrix is applied. Layers outside
    // 0..31: an error, nothing changes.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    // Resolves and caches m_DefaultMaterial, then kit material 0 from it
    // (or friction 0.6/0.6 without one).
    void ApplyDefaultMaterial();
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }

    // Through the report hooks (SetPhysicsReportHooks).
    void InstallReports();
    void ReleaseReports();
    void ProcessReports();

    // The step (player-loop hooks).
    void FixedUpdate();
    void Interpolate();
    void RestoreActorPoses();
    void SimulateZeroTime();
    // Unlinks the node and appends it to list min(depth, 63) (63 and deeper
    // log the hierarchy error).
    void AddRigidbodyAtDepth(int depth, RigidbodyDepthNode& node);
    // At the front of the interpolated-body list.
    void AddInterpolatedRigidbody(RigidbodyInterpolationNode& node) { m_InterpolatedBodies.PushFront(node); }
    const IntrusiveList<Rigidbody>& GetInterpolatedBodies() const { return m_InterpolatedBodies; }
    const IntrusiveList<Rigidbody>& GetDepthList(int depth) const { return m_DepthLists[depth]; }

    float GetSmoothedClothDelta() const { return m_SmoothedClothDelta; }
    void SetSmoothedClothDelta(float delta) { m_SmoothedClothDelta = delta; }

    const dynamic_array<SInt32>& GetConcreteColliderClasses() const { return m_ColliderClasses; }

    // Saves each loaded material's kit material (when saved is given),
    // releases it and clears the material's kit link.
    static void DetachPhysicMaterials(dynamic_array<physics3d::MaterialDesc>* saved);
    // After a level unload: rebuilds the physics scene when it holds nothing.
    static void RecreateSceneIfEmpty();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int m_SolverIterationCount;
    bool m_RaycastsHitTriggers;
    // Word L bit j: layers L and j collide.
    dynamic_array<UInt32> m_LayerCollisionMatrix;

private:
    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    bool m_TransformMessageEnabled = true;
    float m_SmoothedClothDelta = 0.0f;
    dynamic_array<SInt32> m_ColliderClasses;
    IntrusiveList<Rigidbody> m_InterpolatedBodies;
    IntrusiveList<Rigidbody> m_DepthLists[kDepthListCount];
};

// The report code's part of the manager (its records live there), installed
// by it. Each member may be null.
struct PhysicsReportHooks
{
    void (*install)() = nullptr; // the physics scene's contact and trigger reports
    void (*release)() = nullptr; // reports off, records emptied
    void (*process)() = nullptr; // records into messages
};
void SetPhysicsReportHooks(const PhysicsReportHooks& hooks);

// The kit SDK, the physics scene, the holding scene: null while physics is
// not running.
physics3d::SDK* GetPhysicsSDK();
physics3d::Scene* GetPhysicsScene();
physics3d::Scene* GetHoldingScene();
// The manager in slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();

// The cloth scene slots (1 with one processor, else min(4 x processors, 32)).
int GetClothSceneSlotCount();
physics3d::Scene* GetClothScene(int slot);
// The cloth scene a new cloth goes into (made on demand).
physics3d::Scene* PickClothScene();

// The cloth hook's two halves.
namespace ClothUpdate
{
void Begin();
void End();
}

// The module's start and end (class 55's initialisation and clean-up).
void InitializePhysics();
void CleanupPhysics();
// Puts the five physics hooks into the module hook table (part of
// InitializePhysics; a test with a table of its own calls it again).
void InstallPhysicsHooks();
// The scene's creation (and of the holding scene, once), the cloth slots,
// report pair flags and fixed materials.
void CreatePhysicsScene();

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    physics3d::SDK* sdk = GetPhysicsSDK();
    transfer.Transfer(m_Gravity, "m_Gravity", 2048);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 2048);
    // Kit-backed: written from the kit parameters, read into them.
    float bounce = sdk != nullptr ? -sdk->getParameter(kParamBounceThreshold) : 2.0f;
    float sleep = sdk != nullptr ? std::sqrt(sdk->getParameter(kParamSleepVelocity)) : 0.15f;
    float sleepAngular = sdk != nullptr ? std::sqrt(sdk->getParameter(kParamSleepAngularVelocity)) : 0.14f;
    float maxAngular = sdk != nullptr ? sdk->getParameter(kParamMaxAngularVelocity) : 7.0f;
    float minPenetration = sdk != nullptr ? sdk->getParameter(kParamMinPenetrationForPenalty) : 1.0f;
    int iterations = m_SolverIterationCount;
    transfer.Transfer(bounce, "m_BounceThreshold");
    transfer.Transfer(sleep, "m_SleepVelocity");
    transfer.Transfer(sleepAngular, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngular, "m_MaxAngularVelocity");
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(iterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    if (transfer.IsReading() && sdk != nullptr)
    {
        sdk->setParameter(kParamBounceThreshold, -bounce);
        sdk->setParameter(kParamSleepVelocity, sleep * sleep);
        sdk->setParameter(kParamSleepAngularVelocity, sleepAngular * sleepAngular);
        sdk->setParameter(kParamMaxAngularVelocity, maxAngular);
        sdk->setParameter(kParamMinPenetrationForPenalty, minPenetration);
        m_SolverIterationCount = iterations < 1 ? 1 : (iterations > 100 ? 100 : iterations);
    }
}
