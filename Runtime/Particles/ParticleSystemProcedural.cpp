// Bounds, culling, the procedural catch-up of culled systems, Simulate and prewarm.
#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Scene/TimeManager.h"

// Set while an update job runs on this thread (ParticleSystem.cpp).
extern thread_local bool g_InParticleUpdateJob;

namespace particleprocedural
{
float MaxOf(const MinMaxCurve& curve)
{
    return curve.FindMinMax().second;
}

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// One system of a sub-emitter chain walk.
struct ChainNode
{
    const ParticleSystem* system = nullptr;
    ParticleSystem* slots[SubModule::kMaxSubEmitters] = {};
    int targets[SubModule::kMaxSubEmitters] = {-1, -1, -1, -1, -1, -1}; // -1: empty or the system itself
    bool back[SubModule::kMaxSubEmitters] = {}; // to a system on the path: counted, not followed
    int count = 0;
    float lifetime = 0.0f;
    float best = 0.0f; // the largest arrival value
    bool reached = false;
    bool onPath = false;
};

struct ChainVisit
{
    int node;
    int slot;
};

int FindChainNode(const dynamic_array<ChainNode>& nodes, const ParticleSystem* system)
{
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (nodes[i].system == system)
            return int(i);
    }
    return -1;
}
} // namespace particleprocedural
using namespace particleprocedural;

void ParticleSystem::UpdateBounds(const ParticleSystemParticles& ps, ParticleSystemState& state)
{
    const size_t count = ps.GetParticleCount();
    if (count == 0)
    {
        state.minMaxAABB = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // The job reads the renderer's settings as they were when the update was prepared.
    if (!g_InParticleUpdateJob)
        CacheRendererSettings();
    MinMaxAABB box;
    if (!m_RendererBounds.stretched && m_State.supportsProcedural && !m_State.invalidateProcedural)
    {
        // From the settings, in simulation space: no particle is visited.
        const float lifeMax = MaxOf(m_InitialModule.startLifetime);
        const std::pair<float, float> speed = m_InitialModule.startSpeed.FindMinMax();
        const float minTravel = lifeMax * speed.first;
        const float maxTravel = lifeMax * speed.second;
        box = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        box.Encapsulate(Vector3f(0.0f, 0.0f, minTravel));
        box.Encapsulate(Vector3f(0.0f, 0.0f, maxTravel));
        if (m_ShapeModule.enabled)
            m_ShapeModule.CalculateBounds(box, state.emitterScale, minTravel, maxTravel);
        const Vector3f gravity = m_InitialModule.GetGravity(m_ReadOnlyState, state);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float term = 0.5f * gravity[axis] * lifeMax * lifeMax;
            box.m_Max[axis] += std::max(term, 0.0f);
            box.m_Min[axis] += std::min(term, 0.0f);
        }
        if (m_VelocityModule.enabled)
        {
            MinMaxAABB offset(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            m_VelocityModule.CalculateBounds(offset, state.localToWorld, lifeMax);
            box.m_Min += offset.m_Min;
            box.m_Max += offset.m_Max;
        }
        if (m_ForceModule.enabled)
        {
            MinMaxAABB offset(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            m_ForceModule.CalculateProceduralBounds(offset, state.localToWorld, lifeMax);
            box.m_Min += offset.m_Min;
            box.m_Max += offset.m_Max;
        }
    }
    else
    {
        // Encapsulate's strict compares, kept in registers: the box on the
        // stack would chain every particle through a store and a reload.
        Vector3f lo = box.m_Min, hi = box.m_Max;
        const Vector3f* position = ps.position.data();
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f p = position[i];
            lo.x = p.x < lo.x ? p.x : lo.x;
            lo.y = p.y < lo.y ? p.y : lo.y;
            lo.z = p.z < lo.z ? p.z : lo.z;
            hi.x = p.x > hi.x ? p.x : hi.x;
            hi.y = p.y > hi.y ? p.y : hi.y;
            hi.z = p.z > hi.z ? p.z : hi.z;
        }
        box = MinMaxAABB(lo, hi);
        if (m_RendererBounds.stretched)
        {
            // The stretched quad's tail reaches back along the velocity.
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f& velocity = ps.velocity[i];
                const float speedSqr = SqrMagnitude(velocity + ps.animatedVelocity[i]);
                if (speedSqr <= 1e-5f)
                    continue;
                const float scale =
                    m_RendererBounds.velocityScale + m_RendererBounds.lengthScale * ps.size[i] / std::sqrt(speedSqr);
                box.Encapsulate(ps.position[i] - velocity * scale);
            }
        }
    }

    float margin = 0.71f * MaxOf(m_InitialModule.startSize);
    if (m_SizeModule.enabled)
        margin *= MaxOf(m_SizeModule.curve);
    if (m_SizeBySpeedModule.enabled)
        margin *= MaxOf(m_SizeBySpeedModule.curve);
    const Vector3f marginVector(margin, margin, margin);
    box.m_Min -= marginVector;
    box.m_Max += marginVector;
    state.minMaxAABB = box;
}

bool ParticleSystem::CheckSupportsProcedural() const
{
    const int lifetimeMode = m_InitialModule.startLifetime.GetMode();
    if (!m_ReadOnlyState.moveWithTransform)
        return false;
    if (lifetimeMode != kMinMaxCurveConstant && lifetimeMode != kMinMaxCurveCurve)
        return false;
    if (m_EmissionModule.m_Type != kEmissionTypeTime)
        return false;
    if (m_ExternalForcesModule.enabled || m_ClampVelocityModule.enabled || m_RotationBySpeedModule.enabled ||
        m_CollisionModule.enabled || m_SubModule.enabled)
        return false;
    if (m_RotationModule.enabled && !m_RotationModule.curve.FitsPolynomialCurves())
        return false;
    if (m_VelocityModule.enabled &&
        !(m_VelocityModule.x.FitsPolynomialCurves() && m_VelocityModule.y.FitsPolynomialCurves() &&
          m_VelocityModule.z.FitsPolynomialCurves()))
        return false;
    if (m_ForceModule.enabled &&
        (m_ForceModule.randomizePerFrame ||
         !(m_ForceModule.x.FitsPolynomialCurves() && m_ForceModule.y.FitsPolynomialCurves() &&
           m_ForceModule.z.FitsPolynomialCurves())))
        return false;
    return true;
}

bool ParticleSystem::IsCullable() const
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->m_RenderMode == kParticleRenderStretched)
        return false;
    return m_State.supportsProcedural && !m_State.invalidateProcedural;
}

void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State.culled = true;
    Clear(false);
    m_State.cullTime = CurrentTime();
    RemoveFromUpdateList();
}

void ParticleSystem::CullIfPossible()
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer == nullptr || !renderer->IsInScene())
        return;
    if (!m_State.culled && IsCullable())
        Cull();
}

void ParticleSystem::Uncull()
{
    ParticleSystemState& state = m_State;
    if (!state.culled)
        return;
    state.culled = false;
    if (!state.playing || state.stopEmitting || !IsWorldPlaying() || !IsCullable())
        return;
    // The whole time since the system started: the catch-up keeps only what can still live.
    const float elapsed = float(CurrentTime() - state.cullTime) + state.t +
                          float(state.numLoops) * m_ReadOnlyState.lengthInSec;
    Simulate(elapsed, true);
    Play(true);
}

void ParticleSystem::Simulate(float time, bool restart)
{
    ParticleSystemState& state = m_State;
    if (!restart)
    {
        state.playing = true;
        SimulateFrame(time, true, false, 0);
        state.playing = false;
        state.stopped = false;
        RemoveFromUpdateList();
        return;
    }

    // The same random sequence replays from the start.
    ResetSeeds();
    state.stopped = true;
    state.stopEmitting = true;
    Clear(true);
    Play(false);

    float remaining = time;
    if (state.delayT > 0.0f)
    {
        remaining = std::max(0.0f, time - state.delayT);
        state.delayT = std::max(0.0f, state.delayT - time);
    }
    float start = 0.0f;
    if (ComputePrewarmStart(start, remaining))
    {
        SimulateFrame(start, true, IsCullable(), 0);
        state.playing = false;
        state.stopped = false;
        RemoveFromUpdateList();
    }
    else
    {
        state.stopped = true;
        state.stopEmitting = true;
        Clear(true);
    }
}

void ParticleSystem::AutoPrewarm()
{
    if (m_ReadOnlyState.prewarm && m_ReadOnlyState.looping)
        Simulate(0.0f, true);
}

bool ParticleSystem::ComputePrewarmStart(float& outStart, float time)
{
    const ParticleSystemReadOnlyState& ro = m_ReadOnlyState;
    ParticleSystemState& state = m_State;
    const float fixed = ParticleFixedDeltaTime();
    const float lifeMax = MaxOf(m_InitialModule.startLifetime);
    const float length = ro.lengthInSec;
    outStart = 0.0f;

    if (!ro.looping && lifeMax + length < time)
        return false;

    // Only the last stretch that can still hold living particles is simulated.
    const float chain = m_SubModule.enabled ? GetSubEmitterChainLifetime(lifeMax) : 0.0f;
    const float window = std::max(lifeMax, chain) + std::fmod(time, fixed);
    outStart = window;
    float S = time - window;
    float D = 0.0f;
    float sign = 1.0f;
    if (ro.prewarm)
    {
        D = std::fabs(S);
        sign = S < 0.0f ? -1.0f : 1.0f;
        // Far below zero the additions would not end; a remainder gives the same cycle time.
        if (S < -1024.0f * length)
            S = std::fmod(S, length);
        while (S < 0.0f)
            S += length;
    }
    else
    {
        outStart = std::min(window, time);
        S = std::max(0.0f, S);
        D = S;
    }
    state.t = std::fmod(S, length);

    if (!(S + fixed > S) || !((S + D) + fixed > S + D))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is "
                          "likely a too large value.",
                          this);
        return false;
    }

    // The emission state is pre-rolled over the part that is skipped.
    ParticleEmissionState emission;
    const Vector3f still(0.0f, 0.0f, 0.0f);
    for (float a = S; a + 1e-4f < S + D; a += fixed)
    {
        unsigned int continuous = 0;
        CountEmission(emission, continuous, still, std::fmod(a, length), std::fmod(a + fixed, length), fixed);
    }
    const float f = emission.fraction;
    state.emissionState.fraction = (sign > 0.0f ? f : 1.0f - f) + 1e-4f;
    return true;
}

float ParticleSystem::GetSubEmitterChainLifetime(float base) const
{
    // Walking every path would take 6^depth steps on a chain naming the next system in
    // all slots. Each system is reached once instead, in depth-first order with its
    // best arrival value: a float sum only grows with its first term, so the largest
    // arrival gives the largest of everything below. A slot back to a system on the
    // current path (a cycle) counts that system's lifetime and is not followed.
    dynamic_array<ChainNode> nodes(kMemTempAlloc);
    dynamic_array<ChainVisit> stack(kMemTempAlloc);
    dynamic_array<int> order(kMemTempAlloc); // finishing order
    auto add = [&nodes](const ParticleSystem* system) {
        ChainNode node;
        node.system = system;
        node.count = system->GetSubModule().GetSubEmitterPtrs(node.slots);
        node.lifetime = MaxOf(system->GetInitialModule().startLifetime);
        nodes.push_back(node);
        return int(nodes.size()) - 1;
    };
    stack.push_back({add(this), 0});
    nodes[0].onPath = true;
    while (!stack.empty())
    {
        // Indices only: adding a node or a visit moves the arrays.
        const int at = stack.back().node;
        const int slot = stack.back().slot++;
        if (slot == nodes[at].count)
        {
            nodes[at].onPath = false;
            order.push_back(at);
            stack.pop_back();
            continue;
        }
        const ParticleSystem* sub = nodes[at].slots[slot];
        if (sub == nullptr || sub == nodes[at].system)
            continue;
        int target = FindChainNode(nodes, sub);
        if (target < 0)
        {
            target = add(sub);
            nodes[target].onPath = true;
            stack.push_back({target, 0});
        }
        else
        {
            nodes[at].back[slot] = nodes[target].onPath;
        }
        nodes[at].targets[slot] = target;
    }

    float result = 0.0f;
    nodes[0].best = base;
    nodes[0].reached = true;
    for (size_t k = order.size(); k-- > 0;)
    {
        const ChainNode& node = nodes[order[k]];
        if (!node.reached)
            continue;
        for (int i = 0; i < node.count; ++i)
        {
            if (node.targets[i] < 0)
                continue;
            ChainNode& sub = nodes[node.targets[i]];
            const float v = node.best + sub.lifetime;
            result = std::max(result, v);
            if (node.back[i])
                continue;
            sub.best = sub.reached ? std::max(sub.best, v) : v;
            sub.reached = true;
        }
    }
    return result;
}

void ParticleSystem::QueueProceduralEmission(float cycleTime, float step, unsigned int continuousCount,
                                             unsigned int count)
{
    dynamic_array<ProceduralEmission>& records = m_State.proceduralEmissions;
    long long total = 0;
    for (const ProceduralEmission& record : records)
        total += record.count;
    const long long capped =
        std::min<long long>(total + (long long)count, (long long)m_InitialModule.GetParticleBudget());
    // Below the total (a lowered cap) nothing is added either.
    if (capped <= total)
        return;
    ProceduralEmission record;
    record.time = cycleTime;
    record.age = 0.0f;
    record.fraction = m_State.emissionState.fraction;
    record.spacingTimesStep = m_State.emissionState.spacing * step;
    record.count = int(capped - total);
    record.continuousCount = int(std::min<unsigned int>(continuousCount, unsigned(INT_MAX)));
    records.push_back(record);
}

void ParticleSystem::SimulateProcedurally(ParticleSystemParticles& ps)
{
    const ParticleSystemReadOnlyState& ro = m_ReadOnlyState;
    ParticleSystemState& state = m_State;
    ps.Resize(0);
    const Matrix4x4f matrix = ro.moveWithTransform ? Matrix4x4f() : state.localToWorld;
    dynamic_array<ProceduralEmission>& records = state.proceduralEmissions;
    for (size_t r = 0; r < records.size();)
    {
        const ProceduralEmission record = records[r];
        const size_t oldCount = ps.GetParticleCount();
        m_InitialModule.StartAged(ro, state, ps, record);
        const size_t newCount = ps.GetParticleCount();
        if (newCount <= oldCount)
        {
            // Everything it made has died: the last record takes its place.
            records[r] = records.back();
            records.pop_back();
            continue;
        }
        if (m_ShapeModule.enabled)
            m_ShapeModule.PlaceNewParticles(ro, state, ps, matrix, oldCount);
        const Vector3f gravity = m_InitialModule.GetGravity(ro, state);
        const float cyclePosition = record.time / ro.lengthInSec;
        for (size_t i = oldCount; i < newCount; ++i)
        {
            const size_t j = i - oldCount;
            const float r01 = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetStartSpeed);
            ps.velocity[i] *= m_InitialModule.startSpeed.Evaluate(cyclePosition, r01);
            const float age = record.age + (j < size_t(std::max(0, record.continuousCount))
                                                ? (float(j) + record.fraction) * record.spacingTimesStep
                                                : 0.0f);
            ps.position[i] += ps.velocity[i] * age + gravity * (0.5f * age * age);
            ps.velocity[i] += gravity * age;
        }
        ++r;
    }
    if (m_RotationModule.enabled)
        m_RotationModule.UpdateProcedural(state, ps);
    if (m_VelocityModule.enabled)
        m_VelocityModule.UpdateProcedural(ro, state, ps);
    if (m_ForceModule.enabled)
        m_ForceModule.UpdateProcedural(ro, state, ps);
}
