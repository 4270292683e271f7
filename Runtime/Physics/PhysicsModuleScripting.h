#pragma once
// The managed objects physics hands to scripts, made by the bindings library
// (which links the scripting runtime; the module does not). The bindings
// install their implementation at start; without one (the module's tests)
// GetPhysicsScriptObjects() is null and no managed object is made.
#include <vector>

struct RaycastHit;

class PhysicsScriptObjects
{
public:
    // A managed RaycastHit array, each element's collider its managed object.
    virtual void* RaycastHitsToScriptArray(const std::vector<RaycastHit>& hits) = 0;

protected:
    PhysicsScriptObjects() = default;
    ~PhysicsScriptObjects() = default;
};

PhysicsScriptObjects* GetPhysicsScriptObjects();
// The bindings' start hook installs theirs; null removes it.
void SetPhysicsScriptObjects(PhysicsScriptObjects* objects);
