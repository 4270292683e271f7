#pragma once
// The navigation module's classes in the content builder: the area table, the
// mesh, the scene's settings, agents, obstacles and off-mesh links, by their
// field lists (a mesh's "m_MeshData" may be described: the builder makes it
// with the tile writer). The content builder's module list runs it
// (cmake/Velmo.cmake).
void RegisterNavigationContentClasses();
