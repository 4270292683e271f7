#pragma once
// Meshes in content descriptions (README.md, "Meshes"): a Mesh's fields are
// its channel arrays, sub-meshes, skin, blend shapes and settings, built
// through the mesh's own setters; dump prints them back the same way.
#include <vector>
#include "Tools/ContentBuilder/Internal/ContentTextures.h"

// Gives the builder the Mesh class's text form (with the engine classes).
void RegisterContentMeshClass();

// Seed files of meshes for the fuzzers: an uncompressed mesh with every
// channel and two sub-meshes, a compressed skinned mesh with a blend shape.
// Empty when the mesh class is not registered.
std::vector<ContentSeedFile> MakeMeshSeedFiles();
