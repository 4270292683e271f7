#pragma once
// ParticleEmitter (class 88, abstract, base Component): the legacy particle
// emitter. Emitters whose game object is active sit in one global list that
// UpdateAllEmitters walks once per frame: emission over time, then the
// animator and collider updates over their settings records, then the legacy
// renderer's scene update. Concrete kinds place the new particles. No concrete
// kind, animator, collider or legacy renderer class is registered in the
// player, so the list stays empty there.
//
// The class's InitializeClass installs the level-load callback that re-seeds
// the legacy generator with 5 (CleanupClass removes it): DeclareClass
// <ParticleEmitter>() in the module's registration is all it needs.
#include <vector>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Particles/ParticleRandom.h"

class Renderer;

// One legacy particle (also the script-side particle value).
struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size = 0.0f;
    float rotation = 0.0f;
    float angularVelocity = 0.0f;
    float energy = 0.0f; // remaining lifetime
    float startEnergy = 0.0f;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 0);
};

typedef std::vector<LegacyParticle> LegacyParticleArray;

// Handed to the animator and collider updates each frame.
struct ParticleEmitterFrameRecord
{
    MinMaxAABB bounds; // emptied at the start of each frame
    float maxParticleSize = 0.0f;
    float maxGrownSize = 0.0f;     // the size after growth
    float growthExponent = 0.0f;   // maximum energy clamped to [0, 1e20]
    bool worldSpace = false;
    bool emittedBefore = false;    // set whenever the emit flag is seen on
    bool emit = false;             // the current emit flag
};

// The particle animator's settings (the companion component on the emitter's game object).
struct ParticleAnimatorSettings
{
    Vector3f worldRotationAxis;
    Vector3f localRotationAxis;
    Vector3f force;
    Vector3f randomForce;
    float damping = 1.0f;
    float sizeGrow = 0.0f;
    ColorRGBA32 colorAnimation[5] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                     ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                     ColorRGBA32(255, 255, 255, 255)};
    bool doesAnimateColor = true;
    bool stopSimulation = false; // the update-off flag
    bool autodestruct = false;
    bool autodestructArmed = false; // run-time: set once the emitter has had particles
};

// The world particle collider's settings.
struct WorldParticleColliderSettings
{
    float bounceFactor = 0.5f;
    float collisionEnergyLoss = 0.0f;
    float minKillVelocity = 0.0f;
    int collidesWith = -1; // layer mask
    bool sendCollisionMessage = false;
};

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component, kParticleEmitterClassID)
public:
    static constexpr int kMaxParticles = 16250;

    ParticleEmitter(MemLabelId label, int mode);
    ~ParticleEmitter() override;

    // The level-load re-seed of the legacy generator (installed / removed).
    static void InitializeClass();
    static void CleanupClass();

    // Joins the list when the game object is active.
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;

    // The per-frame pass over the emitter list (player loop, after the audio update).
    static void UpdateAllEmitters();
    // One emitter's frame: frame record, emission, companions.
    void UpdateFrame(float dt);
    // The emitters in the list now.
    static size_t GetListedEmitterCount();

    // The script-callable emit flag; setting the same value again does nothing.
    bool GetEmit() const { return m_Emit; }
    void SetEmit(bool emit);
    void Emit(int count, float inverseDeltaTime);
    // Emission over time for one frame of dt seconds.
    void EmitOverTime(float dt);

    // Concrete kinds fill particles [firstIndex, end) with the start velocity and the emission matrix.
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                const Matrix4x4f& emissionMatrix, int firstIndex) = 0;

    // The companions on the game object, set by them (not owned; null: none).
    void SetAnimator(ParticleAnimatorSettings* animator) { m_Animator = animator; }
    void SetCollider(const WorldParticleColliderSettings* collider) { m_Collider = collider; }
    void SetLegacyRenderer(Renderer* renderer) { m_LegacyRenderer = renderer; }

    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    LegacyParticleArray& GetParticles() { return m_Particles; }
    const ParticleEmitterFrameRecord& GetFrameRecord() const { return m_FrameRecord; }
    bool IsInEmitterList() const { return m_ListNode.IsInList(); }

    // The process-wide generator of the legacy emitters and animators (seed 5).
    static RandomGenerator& GetLegacyRandom();
    // The level-load callback: seed 5 again.
    static void ReseedLegacyRandom();

    Vector3f m_EmitterPosition; // world position at the last emission (zero in local space)
    Vector3f m_PreviousEmitterPosition;
    LegacyParticleArray m_Particles; // at most kMaxParticles
    ParticleEmitterFrameRecord m_FrameRecord;
    float m_EmissionAccumulator = 0.0f;
    float m_MaxParticleSize = 0.0f;
    float m_MinEnergy = 0.0f;
    float m_MaxEnergy = 0.0f;
    float m_MinEmission = 0.0f;
    float m_MaxEmission = 0.0f;
    float m_EmitterVelocityScale = 0.0f;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    bool m_UseWorldSpace = false;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_OneShot = false;
    bool m_PositionResetPending = true; // a new emitter starts from where it stands
    IntrusiveListNode<ParticleEmitter> m_ListNode;

private:
    // In the list exactly while the game object exists and is active.
    void RefreshListMembership();
    // Both positions to the current one (world space) or zero.
    void ResetEmitterPositions();

    ParticleAnimatorSettings* m_Animator = nullptr;
    const WorldParticleColliderSettings* m_Collider = nullptr;
    Renderer* m_LegacyRenderer = nullptr;
};

// Whether the animator would destroy the emitter's game object now (its first step with no particles).
bool ParticleAnimatorWouldAutoDestruct(const ParticleAnimatorSettings& animator,
                                       const ParticleEmitterFrameRecord& frame);
// The animator's frame over the emitter's particles; true when it destroyed the game object (the emitter is gone).
bool UpdateParticleAnimator(ParticleEmitter& emitter, ParticleAnimatorSettings& animator, float dt);
// Bounces the emitter's particles off the world through the ray-cast interface.
void UpdateWorldParticleCollider(ParticleEmitter& emitter, const WorldParticleColliderSettings& collider, float dt);
