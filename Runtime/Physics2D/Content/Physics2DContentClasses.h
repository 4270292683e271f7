#pragma once
// The 2D physics module's classes in the content builder: the settings,
// materials, rigid bodies and the box, circle, edge and polygon colliders, by
// their field lists. The content builder's module list runs it
// (cmake/Velmo.cmake).
void RegisterPhysics2DContentClasses();
