#pragma once
// The tiny module's class in the content builder, by its field list. The
// builder's module list runs it (cmake/Velmo.cmake); nothing else names it.
void RegisterTinyContentClasses();
