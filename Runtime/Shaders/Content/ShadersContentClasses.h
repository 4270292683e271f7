#pragma once
// The shader module's classes in the content builder: the script mapper,
// shaders and materials, by their field lists. The content builder's module
// list runs it (cmake/Velmo.cmake).
void RegisterShadersContentClasses();
