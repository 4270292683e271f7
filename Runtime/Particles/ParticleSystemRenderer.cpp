#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/Transform.h"

namespace particlerenderer
{
ParticleSystem* SystemOn(const GameObject* go)
{
    return go != nullptr ? static_cast<ParticleSystem*>(go->QueryComponent(kParticleSystemClassID)) : nullptr;
}

bool HasRenderer(const GameObject* go)
{
    return go != nullptr && go->QueryComponent(kParticleSystemRendererClassID) != nullptr;
}

// The systems drawn with system's renderer: itself at the top, then depth first in child order every child
// system without a renderer of its own (one with a renderer cuts off everything below it).
template<class Visit>
void WalkDrawnSystems(ParticleSystem& system, bool top, Visit& visit)
{
    GameObject* go = system.GetGameObject();
    if (!top && HasRenderer(go))
        return;
    visit(system);
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (ParticleSystem* childSystem = child != nullptr ? SystemOn(child->GetGameObject()) : nullptr)
            WalkDrawnSystems(*childSystem, false, visit);
    }
}

// The render transform of the system's renderer, else the system's own transform.
Transform* DrawingFrame(ParticleSystem& system)
{
    GameObject* go = system.GetGameObject();
    if (go == nullptr)
        return nullptr;
    if (auto* renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponent(kParticleSystemRendererClassID)))
        return &renderer->GetRenderTransform();
    return static_cast<Transform*>(go->GetTransformComponent());
}

// A stored value that is not finite reads as the field's default.
float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
} // namespace particlerenderer

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, int mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    // Visible once UpdateSceneNode finds a particle system on the game object.
    SetVisible(false);
}

void ParticleSystemRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(particlerenderer::FiniteOr(m_MaxParticleSize, 0.5f), 0.0f);
    m_NormalDirection = std::clamp(particlerenderer::FiniteOr(m_NormalDirection, 1.0f), 0.0f, 1.0f);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kParticleSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_Mesh = m_Mesh1 = m_Mesh2 = m_Mesh3 = PPtr<Mesh>();
    localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = particlerenderer::SystemOn(GetGameObject()))
        system->Uncull();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = particlerenderer::SystemOn(GetGameObject()))
        system->CullIfPossible();
}

void ParticleSystemRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = GetLocalAABB();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Super::UpdateTransformInfo();
    // Undo the base's scaled boxes: the particle box is in the render transform's unscaled frame.
    UpdateLocalBounds();
    m_TransformInfo.worldAABB = GetWorldAABB();
}

void ParticleSystemRenderer::UpdateSceneNode()
{
    if (particlerenderer::SystemOn(GetGameObject()) != nullptr)
    {
        SetVisible(true);
        SetBoundsDirty();
    }
    else
    {
        SetNeedsSceneUpdate(false);
    }
    Super::UpdateSceneNode();
}

void ParticleSystemRenderer::Render(int subsetIndex, const ChannelAssigns& channels) {}

void ParticleSystemRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count,
                                            const ChannelAssigns& channels)
{
}

void ParticleSystemRenderer::DrawParticles(ParticleSystem& system, ParticleSystemRenderer& renderer,
                                           const ChannelAssigns& channels, ParticleQuadVertex* target, size_t n)
{
}

void ParticleSystemRenderer::DrawBatch(const BatchInstanceData* entries, size_t count, size_t total,
                                       const ChannelAssigns& channels)
{
}

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& view, ParticleSystemParticles& ps, int sortMode,
                                           ParticleRenderArrays* arrays)
{
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& box)
{
    localAABB = box;
    SetNeedsSceneUpdate(true);
}

AABB ParticleSystemRenderer::GetWorldAABB()
{
    Transform& transform = GetRenderTransform();
    AABB out;
    TransformBoundsByPose(localAABB, transform.GetPosition(), transform.GetRotation(), out);
    return out;
}

void ParticleSystemRenderer::CombineBounds(ParticleSystem& system, AABB& outBox, bool top)
{
    // World-space boxes come into the frame of the drawing renderer: the top system's.
    Transform* frame = particlerenderer::DrawingFrame(system);
    MinMaxAABB merged = top ? MinMaxAABB() : MinMaxAABB(outBox);
    auto visit = [&](ParticleSystem& s) {
        const MinMaxAABB& bounds = s.GetState().minMaxAABB;
        if (bounds.IsEmpty())
            return; // no particles yet: nothing to add
        AABB box = bounds.ToAABB();
        if (!s.GetReadOnlyState().moveWithTransform && frame != nullptr)
            InverseTransformBoundsByPose(box, frame->GetPosition(), frame->GetRotation(), box);
        merged.Encapsulate(box.GetMin());
        merged.Encapsulate(box.GetMax());
    };
    particlerenderer::WalkDrawnSystems(system, top, visit);
    outBox = merged.IsEmpty() ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : merged.ToAABB();
}

size_t ParticleSystemRenderer::CountParticles(ParticleSystem& system, bool top)
{
    size_t count = 0;
    auto visit = [&count](ParticleSystem& s) { count += s.GetParticleCount(); };
    particlerenderer::WalkDrawnSystems(system, top, visit);
    return count;
}

void ParticleSystemRenderer::SetUsesAxisOfRotationBelow(ParticleSystem& system, bool top)
{
    auto visit = [](ParticleSystem& s) { s.SetUsesAxisOfRotation(); };
    particlerenderer::WalkDrawnSystems(system, top, visit);
}

IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer)
