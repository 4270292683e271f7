#pragma once
// The font module's classes in the content builder: fonts and text meshes, by
// their field lists. The content builder's module list runs it
// (cmake/Velmo.cmake).
void RegisterFontsContentClasses();
