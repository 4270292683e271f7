#pragma once
// ParticleEmitter (class 88, abstract, base Component): the legacy particle
// emitter. Emitters whose game object is active sit in one global list that
// UpdateAllEmitters walks once per frame (emission, then the animator and
// collider updates over their settings records). Concrete kinds fill the new
// particles. No concrete kind is registered in the player, so the list stays
// empty there.
#include <vector>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"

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
    ColorRGBA32 color;
};

typedef std::vector<LegacyParticle> LegacyParticleArray;

// Handed to the animator and collider updates each frame.
struct ParticleEmitterFrameRecord
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxParticleSize = 0.0f;
    float maxGrownSize = 0.0f;     // the size after growth
    float growthExponent = 0.0f;   // maximum energy clamped to [0, 1e20]
    bool worldSpace = false;
    bool emittedBefore = false;    // set whenever the emit flag is seen on
    bool emit = false;             // the current emit flag
};

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component, kParticleEmitterClassID)
public:
    static constexpr int kMaxParticles = 16250;

    ParticleEmitter(MemLabelId label, int mode);
    ~ParticleEmitter() override;

    // The per-frame pass over the emitter list (player loop, after the audio update).
    static void UpdateAllEmitters();

    // The script-callable emit flag; setting the same value again does nothing.
    bool GetEmit() const { return m_Emit; }
    void SetEmit(bool emit);
    void Emit(int count, float inverseDeltaTime);
    // Emission over time for one frame of dt seconds.
    void EmitOverTime(float dt);

    // Concrete kinds fill particles [firstIndex, end) with the start velocity and the emission matrix.
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                const Matrix4x4f& emissionMatrix, int firstIndex) = 0;

    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    LegacyParticleArray& GetParticles() { return m_Particles; }
    const ParticleEmitterFrameRecord& GetFrameRecord() const { return m_FrameRecord; }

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
    bool m_PositionResetPending = false;
    IntrusiveListNode<ParticleEmitter> m_ListNode;
};
