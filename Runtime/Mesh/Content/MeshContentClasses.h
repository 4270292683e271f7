#pragma once
// The mesh module's classes in the content builder: mesh filters ("m_Mesh")
// and mesh renderers ("m_Enabled", "m_Materials"), read and dumped through
// the components' setters; the renderers' other settings keep their defaults.
// (Meshes themselves have the builder's own text form.) The content builder's
// module list runs it (cmake/Velmo.cmake).
void RegisterMeshContentClasses();
