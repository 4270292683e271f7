/*
 * Stores one unowned terrain manager pointer, null until a module sets it.
 */
#include "Runtime/Scene/TerrainInterface.h"

namespace
{
ITerrainManager* g_TerrainManager = nullptr;
}

ITerrainManager* GetITerrainManager() { return g_TerrainManager; }
void SetITerrainManager(ITerrainManager* terrain) { g_TerrainManager = terrain; }
