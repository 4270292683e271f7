#pragma once
// The physics module's classes in the content builder: the manager, rigid
// bodies and box colliders, by their field lists. The content builder's
// module list runs it (cmake/Velmo.cmake).
void RegisterPhysicsContentClasses();
