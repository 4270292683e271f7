#pragma once
// Declares the navigation module's classes for the engine start
// (NavMeshLayers). Once per process; later calls do nothing.
void DeclareNavigationClasses();
