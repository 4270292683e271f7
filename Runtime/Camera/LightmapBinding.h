#pragma once
// Binds a renderer's lightmap set before a draw and switches the four
// lightmap keywords. Main thread.
#include "Runtime/Core/Math/Vector4f.h"

class LightmapSettings;

// Binds lightmap set lightmapIndex of the settings with its tiling and offset
// (x, y scale, z, w offset); vertexLitMode also sets velmo_LightmapMatrix.
// True when the renderer draws lightmapped. Without such a set: the OFF
// keywords, nothing bound, false.
bool SetupLightmaps(const LightmapSettings& settings, int lightmapIndex, const Vector4f& tilingOffset,
                    bool vertexLitMode);
