#pragma once
// The vertex-lit path: one render queue drawn with the shaders' vertex-lit
// subshaders (passes ALWAYS, VERTEX, VERTEXLM, VERTEXLMRGBM), lit by
// fixed-function vertex lights and lightmaps only; no shadows. Main thread,
// inside a camera's render.
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderLoop;
struct ActiveLights;

// Whether a pass of the given light-mode type draws in this path.
bool VertexLitPassAccepted(int passMask, int requiredMask, int passType, bool lightmapped, bool rgbmLightmaps);

// Builds one sort element per accepted pass, sorts them (opaque or
// transparent order), and draws; clears the camera's target first when asked.
void RenderVertexLitQueue(RenderLoop& loop, RenderQueue& queue, bool opaque,
                          ActiveLights& activeLights, bool linear, bool clearFirst);
