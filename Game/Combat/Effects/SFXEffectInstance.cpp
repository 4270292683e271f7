/*
 * Watches one effect object's particles each frame and retires the object when they are done.
 * Awake caches the particle components and the rest pose; Update polls the components and calls
 * Release, which may also be called from outside to end an effect early. Release runs the released
 * subscriptions, then raises Finished, and after that restores the rest pose and deactivates the
 * object, so subscribers run before it is moved.
 */
#include "Game/Combat/Effects/SFXEffectInstance.h"

#include "Game/Combat/Effects/SFXManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include <utility>

namespace Game {

using managed::Ref;

void SFXEffectInstance::Awake()
{
    const Ref<VelmoEngine::GameObject> go = get_gameObject();
    particleSystem = go->get_particleSystem();
    particleEmitter = go->GetComponent<VelmoEngine::ParticleEmitter>();
    const Ref<VelmoEngine::Transform> self = get_transform();
    // Release writes this pose back, so it has to be read before a play moves the object; a later
    // reading would make the moved pose the rest pose.
    restLocalPosition = self->get_localPosition();
    restLocalRotation = self->get_localRotation();
}

void SFXEffectInstance::Update()
{
    if (VelmoEngine::IsSome(particleSystem))
    {
        // A paused effect waits for its resume, whatever its particles do meanwhile.
        if (!particleSystem->get_isPaused() && !particleSystem->IsAlive(true))
            Release();
        return;
    }
    if (VelmoEngine::IsSome(particleEmitter) && !particleEmitter->get_emit())
        Release();
}

void SFXEffectInstance::AddReleasedHandler(int32_t& slot, Ref<managed::Object> owner, Ref<SFXReleasedHandler> handler)
{
    if (!handler)
        return;
    if (!releasedHandlers)
    {
        releasedHandlers = managed::New<managed::List<Ref<SFXReleasedHandler>>>();
        releasedOwners = managed::New<managed::List<Ref<managed::Object>>>();
    }
    // The variable lives in the handler's target unless the caller names its owner.
    if (!owner && handler->GetTarget())
        owner = Ref<managed::Object>(handler->GetTarget());
    // The three containers grow together, so position i is the same subscription in each; adding
    // to one alone would pair a handler with another's variable.
    releasedSlots.push_back(&slot);
    releasedHandlers->Add(std::move(handler));
    releasedOwners->Add(std::move(owner));
}

void SFXEffectInstance::RemoveReleasedHandler(int32_t& slot, Ref<SFXReleasedHandler> handler)
{
    if (!handler || !releasedHandlers)
        return;
    // The last matching subscription goes, as with an event.
    for (int32_t i = static_cast<int32_t>(releasedSlots.size()) - 1; i >= 0; --i)
    {
        const Ref<SFXReleasedHandler>& held = (*releasedHandlers)[i];
        // The variable's address counts as well as the handler: one handler subscribed for two
        // variables makes two entries, and removing it for the second leaves the first.
        if (releasedSlots[static_cast<size_t>(i)] == &slot && held && held->Equals(*handler))
        {
            releasedSlots.erase(releasedSlots.begin() + i);
            releasedHandlers->RemoveAt(i);
            releasedOwners->RemoveAt(i);
            return;
        }
    }
}

void SFXEffectInstance::Release()
{
    // A handler may subscribe or unsubscribe while it runs: the raise walks the subscriptions it started with,
    // holding each owner until its handler returned.
    if (releasedHandlers && !releasedSlots.empty())
    {
        const std::vector<int32_t*> slots = releasedSlots;
        std::vector<Ref<SFXReleasedHandler>> handlers;
        std::vector<Ref<managed::Object>> owners;
        for (int32_t i = 0; i < releasedHandlers->GetCount(); ++i)
        {
            handlers.push_back((*releasedHandlers)[i]);
            owners.push_back((*releasedOwners)[i]);
        }
        for (size_t i = 0; i < slots.size(); ++i)
        {
            int32_t kindArgument = kind;
            handlers[i]->Invoke(kindArgument, *slots[i]);
        }
    }
    Finished.Raise();

    const Ref<VelmoEngine::Transform> self = get_transform();
    if (SFXManager::get_IsAvailable())
        if (const Ref<SFXManager> manager = SFXManager::get_Instance(); VelmoEngine::IsSome(manager))
            self->set_parent(manager->get_transform());
    // Set after the reparenting, because a local pose is relative to the parent; without a manager
    // it applies under the current parent.
    self->set_localPosition(restLocalPosition);
    self->set_localRotation(restLocalRotation);
    get_gameObject()->SetActive(false);
}

} // namespace Game
