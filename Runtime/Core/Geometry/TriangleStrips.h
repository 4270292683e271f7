#pragma once
// Triangle strips. In a strip s of n indices the triangle at position i
// (0 <= i < n - 2) is (s[i], s[i+1], s[i+2]) for even i and (s[i+1], s[i], s[i+2])
// for odd i; a triangle with two equal indices is degenerate: skipped, but its
// position still counts for the parity of the following ones.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Non-degenerate triangles of a strip of count indices; 0 when count < 3.
int CountStripTriangles(const UInt16* strip, int count);
int CountStripTriangles32(const SInt32* strip, int count);

// Write the non-degenerate triangles, three indices each, in strip order. The
// caller provides room for 3 x the triangle count.
void StripToTriangleList(const UInt16* strip, int count, UInt16* triangles);
void StripToTriangles16To32(const UInt16* strip, int count, SInt32* triangles);
void StripToTriangles32(const SInt32* strip, int count, SInt32* triangles);
// The same, appended to a 16-bit list (the collision and particle readers).
void StripToTriangleList(const UInt16* strip, int count, dynamic_array<UInt16>& triangles);

// Grow triangles by 3 x the triangle count and write the triangles into the new end.
void AppendStripTriangles16(const UInt16* strip, int count, dynamic_array<SInt32>& triangles);
void AppendStripTriangles32(const SInt32* strip, int count, dynamic_array<SInt32>& triangles);

// One strip holding the indexCount / 3 triangles of an indexed list with their
// winding; separate strips are joined by degenerate triangles. Leftover indices
// are ignored. False with strip empty when indexCount is 0 or the list is not
// manifold (an edge shared by three or more triangles).
bool Stripify(const SInt32* indices, int indexCount, dynamic_array<SInt32>& strip);
