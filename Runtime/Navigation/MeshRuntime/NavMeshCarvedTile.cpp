#include "Runtime/Navigation/MeshRuntime/NavMeshCarvedTile.h"

unsigned char* BuildCarvedTileData(int* size, const CarvedTileInput&, const dtMeshTile&, const float*)
{
    if (size)
        *size = 0;
    return nullptr;
}
