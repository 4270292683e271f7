#pragma once
// The camera module's classes in content descriptions: their field lists,
// and the former names of renamed fields, which a description may still use
// ("is ortho graphic" for the camera's "orthographic", "m_Ambient" for the
// render settings' "m_AmbientLight"). Dump prints the current names.

// Gives the builder Camera, Light and RenderSettings (with the engine classes).
void RegisterContentCameraClasses();
