#pragma once
// Run-time off-mesh link storage, one store per tile slot. A run-time link's
// reference is its tile's reference with polygon index (polygon count + record
// index); the polygons it joins hold entries in lists kept here, beside the
// tile's own links.
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"

// Records chained through their next field; grows by doubling (4 first).
template<class T> struct NavFreeListPool
{
    int32_t freeHead = -1;
    int32_t capacity = 0;
    T* records = nullptr;

    bool grow(int32_t n);
    int32_t take(); // -1 when it cannot grow
    void give(int32_t index);
    void reset();
    void release();
    bool holds(int64_t index) const { return index >= 0 && index < capacity; }
};

struct NavDynamicOffMeshLink
{
    NavBakedOffMeshLink link;
    int32_t entryHead;
    float startOnMesh[3];
    float endOnMesh[3];
    uint16_t unused;
    uint32_t polygonFlags;
    uint8_t area;
    int32_t next;
};

struct NavTileLinkStore
{
    int32_t polygonCount = 0;
    int32_t* entryHeads = nullptr;
    NavFreeListPool<NavPolygonLink> entries;
    NavFreeListPool<NavDynamicOffMeshLink> links;
    int32_t usedLinks = -1;
};
