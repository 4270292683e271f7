#pragma once
// The texture module's classes in the content builder: 2D, cube, volume and
// render textures and the lightmap settings, by their field lists. The
// content builder's module list runs it (cmake/Velmo.cmake).
void RegisterTexturesContentClasses();
