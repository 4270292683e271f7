#pragma once
// The collision records of one particle buffer, double-buffered: the frame's
// update adds to the current list; the end of the frame swaps the lists and
// sends "OnParticleCollision" for the other one, one pair per body.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class ParticleSystem;

struct ParticleCollisionEvent
{
    Vector3f intersection; // world space
    Vector3f normal;
    Vector3f velocity; // before the collision
    int colliderInstanceID = 0;
    int bodyInstanceID = 0; // the collider's rigidbody, or the collider itself
};

class ParticleCollisionEvents
{
public:
    void Add(const ParticleCollisionEvent& event);
    // The current list by ascending bodyInstanceID.
    void Sort();
    // The other list becomes current and is emptied.
    void Swap();
    // Both lists.
    void Clear();
    // For the list that is not current.
    void SendMessages(ParticleSystem& system);

    const dynamic_array<ParticleCollisionEvent>& GetCurrent() const { return collisionEvents[currentIndex]; }
    const dynamic_array<ParticleCollisionEvent>& GetPrevious() const { return collisionEvents[1 - currentIndex]; }

    dynamic_array<ParticleCollisionEvent> collisionEvents[2];
    int currentIndex = 0;
};
