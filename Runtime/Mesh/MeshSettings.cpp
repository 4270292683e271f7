/*
 * Holds the single settings object that one function replaces whole and another reads.
 */
#include "Runtime/Mesh/MeshSettings.h"

namespace
{
constinit MeshSettings s_MeshSettings;
}

void SetMeshSettings(const MeshSettings& settings) { s_MeshSettings = settings; }
const MeshSettings& GetMeshSettings() { return s_MeshSettings; }
