#pragma once
// The module's registration (its entry in the build's module list).
// Declares the navigation module's classes for the engine start: the layer
// table, the mesh asset, the agent, the settings, the off-mesh link and the
// obstacle, in that order. Once per process; later calls do nothing.
void DeclareNavigationClasses();
