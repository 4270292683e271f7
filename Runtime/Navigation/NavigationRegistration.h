#pragma once
// The module's registration (its entry in the build's module list).
// Declares the navigation module's classes for the engine start
// (NavMeshLayers). Once per process; later calls do nothing.
void DeclareNavigationClasses();
