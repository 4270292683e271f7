#pragma once
// Mesh filters ("m_Mesh") and mesh renderers ("m_Enabled", "m_Materials") in content descriptions; dump prints the
// same fields back. The renderers' other settings keep their defaults.

// Gives the builder both classes' text form (with the engine classes).
void RegisterContentRendererClasses();
