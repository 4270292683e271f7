/*
 * Keeps collision events in two lists, one being filled while the other is read out. Add and Sort
 * work on the list at currentIndex; Swap makes the other list current and empties it, leaving the
 * filled one for SendMessages. The order is therefore Add, Sort, Swap, SendMessages, and sent
 * events stay stored until the next Swap or Clear.
 */
#include "Runtime/Particles/ParticleCollisionEvents.h"
#include <algorithm>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Particles/ParticleSystem.h"

void ParticleCollisionEvents::Add(const ParticleCollisionEvent& event)
{
    dynamic_array<ParticleCollisionEvent>& events = collisionEvents[currentIndex];
    // Starting without storage, the requested capacities run 1, 2, 4, 8, so few adds reallocate.
    if (events.size() == events.capacity())
        events.reserve(events.empty() ? 1 : events.capacity() * 2);
    events.push_back(event);
}

// Brings events of the same body next to each other, which SendMessages relies on to take each
// body once; std::sort doesn't promise to keep the order of events within a body.
void ParticleCollisionEvents::Sort()
{
    dynamic_array<ParticleCollisionEvent>& events = collisionEvents[currentIndex];
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.bodyInstanceID < b.bodyInstanceID;
    });
}

void ParticleCollisionEvents::Swap()
{
    currentIndex = (currentIndex + 1) % 2;
    collisionEvents[currentIndex].clear();
}

void ParticleCollisionEvents::Clear()
{
    collisionEvents[0].clear();
    collisionEvents[1].clear();
}

static GameObject* LiveGameObjectOf(SInt32 instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kComponentClassID))
        return nullptr;
    return static_cast<Component*>(object)->GetGameObjectOrNull();
}

void ParticleCollisionEvents::SendMessages(ParticleSystem& system)
{
    // A handler may clear, replay or destroy the system (and so these lists):
    // take the bodies first and re-resolve the system before every pair.
    const dynamic_array<ParticleCollisionEvent>& events = collisionEvents[1 - currentIndex];
    std::vector<SInt32> bodies;
    // Compares only with the last body taken: sorted ids 3, 3, 7 give 3, 7.
    for (const ParticleCollisionEvent& event : events)
        if (bodies.empty() || bodies.back() != event.bodyInstanceID)
            bodies.push_back(event.bodyInstanceID);

    const SInt32 systemID = system.GetInstanceID();
    for (SInt32 body : bodies)
    {
        GameObject* self = LiveGameObjectOf(systemID);
        // Without the system no pair can be sent, so the rest is dropped; a missing body only
        // skips its own pair.
        if (self == nullptr)
            return;
        GameObject* other = LiveGameObjectOf(body);
        if (other == nullptr)
            continue;
        MessageData toSelf = MessageData::Pointer(other, kGameObjectClassID);
        self->SendMessageAny(kOnParticleCollision, toSelf);
        // The first handler may have destroyed either side.
        self = LiveGameObjectOf(systemID);
        other = LiveGameObjectOf(body);
        if (self == nullptr || other == nullptr)
            continue;
        MessageData toOther = MessageData::Pointer(self, kGameObjectClassID);
        other->SendMessageAny(kOnParticleCollision, toOther);
    }
}
