#pragma once
// The camera module's classes in the content builder: the graphics, halo and
// scene settings by their field lists; cameras, lights and render settings
// too, with the former names of renamed fields, which a description may still
// use ("is ortho graphic" for the camera's "orthographic", "m_Ambient" for
// the render settings' "m_AmbientLight"; dump prints the current names). The
// content builder's module list runs it (cmake/Velmo.cmake).
void RegisterCameraContentClasses();
