#pragma once
// The vertex-lit path: one render queue drawn with the shaders' vertex-lit
// subshaders (passes ALWAYS, VERTEX, VERTEXLM, VERTEXLMRGBM), lit by
// fixed-function vertex lights and lightmaps only; no shadows. Main thread,
// inside a camera's render.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderLoop;
struct RenderQueueNode;
// The loop's queue array (the default alignment spelled out, so that the
// record may stay incomplete here).
using RenderQueueNodes = dynamic_array<RenderQueueNode, 16>;
struct ActiveLights;

// Whether a pass of the given light-mode type draws in this path.
bool VertexLitPassAccepted(int passMask, int requiredMask, int passType, bool lightmapped, bool rgbmLightmaps);

// Builds one sort element per accepted pass, sorts them (opaque or
// transparent order), and draws; clears the camera's target first when asked.
void RenderVertexLitQueue(RenderLoop& loop, RenderQueueNodes& queue, bool opaque,
                          ActiveLights& activeLights, bool linear, bool clearFirst);
