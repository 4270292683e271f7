/*
 * Runs a tower place from free to occupied and back, with the looks and effects that go with it.
 * Start registers the slot with the nearest controller above it, Show lights a free slot,
 * PlaceTower fills it and Clear or Reset frees it. The occupied flag decides whether Show does
 * anything. Two effect indices record what is playing, with -1 for nothing, so the stop helpers do
 * nothing when there is nothing to stop.
 */
#include "Game/Level/BuildSlot.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/PanelController.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"

namespace Game {

using managed::Ref;
using namespace VelmoEngine::prelude;

namespace {

using EffectHandler = managed::Func<void()>;

// The effect manager is never made on demand: a scene without one plays no effect (its lookup logs once).
Ref<SFXManager> SlotEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<VelmoEngine::Renderer> SlotRenderer(VelmoEngine::Component& self)
{
    return managed::As<VelmoEngine::Renderer>(self.get_renderer());
}

} // namespace

void BuildSlot::Start()
{
    owner = FindOwner();
    if (owner)
        owner->AddSlot(Ref<BuildSlot>(this));
    if (slotTexture)
        if (const Ref<VelmoEngine::Renderer> renderer = SlotRenderer(*this))
            if (const Ref<VelmoEngine::Material> material = renderer->get_material(); IsSome(material))
                material->set_mainTexture(slotTexture);
    savedRotation = get_transform()->get_rotation();
    if (isHintSlot && PanelController::get_IsAvailable())
        if (const Ref<PanelController> panel = PanelController::get_Instance())
            panel->SetHintSlot(Ref<BuildSlot>(this));
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    if (!self->get_activeInHierarchy())
        self->SetActive(true);
}

// The search starts at the parent, so a controller on the slot's own object is not considered, and
// the nearest ancestor wins.
Ref<TileSlotController> BuildSlot::FindOwner()
{
    for (Ref<VelmoEngine::Transform> at = get_transform()->get_parent(); IsSome(at);
         at = at->get_parent())
        if (const Ref<TileSlotController> controller = at->GetComponent<TileSlotController>(); IsSome(controller))
            return controller;
    return nullptr;
}

void BuildSlot::Show()
{
    if (occupied)
        return;
    SetRendererEnabled(true);
    const Ref<SFXManager> effects = SlotEffects();
    // Without a manager firstShow stays set, so the select effect still plays at the first Show
    // that finds one.
    if (!effects)
        return;
    const Ref<VelmoEngine::Transform> self = get_transform();
    if (firstShow)
    {
        firstShow = false;
        selectEffectIndex = effects->Play(kSelectEffectKind, self->get_position(), self, false);
        if (selectEffectIndex != -1)
            effects->AddFinishedHandler(kSelectEffectKind, selectEffectIndex,
                                        EffectHandler::Bind<&BuildSlot::OnSelectEffectFinished>(Ref<BuildSlot>(this)));
    }
    // Repeated calls keep the loop already running instead of starting a second.
    if (idleEffectIndex == -1)
        idleEffectIndex = effects->Play(kIdleEffectKind, self->get_position(), self, true);
}

void BuildSlot::OnSelectEffectFinished()
{
    StopSelectEffect(false);
}

// Drops the finished handler in both cases; stop also ends the effect itself, which one that has
// just finished does not need. The handler is bound afresh for the removal, so the match must go
// by object and method.
void BuildSlot::StopSelectEffect(bool stop)
{
    if (selectEffectIndex == -1)
        return;
    if (const Ref<SFXManager> effects = SlotEffects())
    {
        effects->RemoveFinishedHandler(kSelectEffectKind, selectEffectIndex,
                                       EffectHandler::Bind<&BuildSlot::OnSelectEffectFinished>(Ref<BuildSlot>(this)));
        if (stop)
            effects->Stop(kSelectEffectKind, selectEffectIndex, true);
    }
    // Forgotten even when the manager is gone, so a stale index is not used later.
    selectEffectIndex = -1;
}

void BuildSlot::StopIdleEffect()
{
    if (idleEffectIndex == -1)
        return;
    if (const Ref<SFXManager> effects = SlotEffects())
        effects->Stop(kIdleEffectKind, idleEffectIndex, true);
    idleEffectIndex = -1;
}

void BuildSlot::StopEffects()
{
    StopSelectEffect(true);
    StopIdleEffect();
}

void BuildSlot::Clear()
{
    StopEffects();
    occupied = false;
    tower = nullptr;
}

void BuildSlot::Reset()
{
    Clear();
    SetRendererEnabled(true);
    firstShow = true;
}

void BuildSlot::RestoreRotation()
{
    get_transform()->set_rotation(savedRotation);
}

void BuildSlot::PlaceTower(Ref<BaseTower> built)
{
    if (!built)
        return;
    StopEffects();
    const Ref<VelmoEngine::Transform> self = get_transform();
    const Ref<VelmoEngine::Transform> placed = built->get_transform();
    placed->set_position(self->get_position());
    placed->set_parent(self->get_parent());
    built->Build(towerTexturesA, towerTexturesB);
    SetRendererEnabled(false);
    // From here on Show returns early, which keeps the renderer off while the tower stands.
    occupied = true;
    built->set_Slot(Ref<BuildSlot>(this));
    // Moved last, since the steps above still use built.
    tower = std::move(built);
}

void BuildSlot::SetRendererEnabled(bool enabled)
{
    if (const Ref<VelmoEngine::Renderer> renderer = SlotRenderer(*this); IsSome(renderer))
        renderer->set_enabled(enabled);
}

} // namespace Game
