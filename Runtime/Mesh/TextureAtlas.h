#pragma once
// Packs textures into one atlas texture and tells each source's place in it
// (fractions of the atlas size). The atlas keeps DXT1 / DXT5 blocks when
// every source has that format at full size with the same mip-map presence,
// else it is ARGB32. The layout is a binary split tree; the atlas grows by
// powers of two up to the maximum size, then the sources shrink. The caller
// keeps the textures and the rectangle array. Main thread.
#include "Runtime/Core/Math/Rectf.h"

class Texture2D;

// Fills atlas (re-created) with count sources (null entries get (0, 0, 0, 0);
// a repeated texture shares its place) and writes one rectangle per entry.
// With update the atlas rebuilds its mips (uncompressed), loses readability
// when makeNotReadable, and uploads. False, touching neither the atlas nor
// the rectangles of the other entries, when the sources never fit.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, int count, Texture2D* const* sources, Rectf* rects,
                           int padding, bool update, bool makeNotReadable);

// A node of the layout tree: a leaf is free or used; an inner node has both children.
struct AtlasNode
{
    AtlasNode* first = nullptr;
    AtlasNode* second = nullptr;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool used = false;

    // The leaf that takes a w x h source with padding p (sizes rounded up to
    // blocks of 4 when align), or null.
    AtlasNode* Insert(int w, int h, int p, bool align);
};

// Frees the node's children, recursively (not the node itself).
void FreeAtlasTree(AtlasNode& node);
