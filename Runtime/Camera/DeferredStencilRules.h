#pragma once
// The deferred path's stencil rules: which bits the base pass writes for each
// object, and the stencil and depth states of each light's marking and
// lighting passes that read them. Pure functions of their arguments; the loop
// (DeferredRenderLoop.cpp) sets what they answer on the device.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Stencil bits the base pass writes.
enum PrePassStencilBits : int
{
    kPrePassStencilDrawn = 128,       // an object was drawn here
    kPrePassStencilRealtimeLit = 64,  // lit in real time (not lightmapped, not probe-lit)
    kPrePassStencilNoShadows = 32,    // wholly beyond the shadow distance
    kPrePassStencilLightVolume = 16,  // one light's volume test; never written by the base pass
    kPrePassStencilLayerBits = 15,    // up to four light-excluded layers
};

// Which of up to four light-excluded layers owns which stencil bit.
struct LayerStencilMap
{
    int mask = 0;          // the layers some light excludes
    int layerBit[32] = {}; // the stencil bit of a layer, -1 for none
    int count = 0;         // layers in the mask (also those past the fourth)
};

// The first four layers of the mask get bits 3, 2, 1, 0; further layers none.
void BuildLayerStencilMap(UInt32 mask, LayerStencilMap& out);
// The complement of the AND of the culling masks that are not 0 (no light: 0).
UInt32 ComputeLightExcludedLayers(const UInt32* cullingMasks, size_t count);
// The stencil bits of the layers a culling mask excludes.
int LightExcludedStencilBits(const LayerStencilMap& map, UInt32 cullingMask);
// The stencil value the base pass writes for one object, and the state it writes it with (bit 4 left alone).
int PrePassBaseStencilRef(bool lightmappedForDrawing, bool probeLit, bool inShadowRange, int layerBit);
GfxStencilState PrePassBaseStencilState();

// The stencil and depth state of a light's stencil pass i (of its passes).
struct DeferredLightPassState
{
    GfxStencilState stencil;
    int stencilRef = 0;
    GfxDepthState depth;
    int cullMode = 2; // 0 off, 1 front, 2 back
};

// Lightmapping mode 0 (real-time), 1 (lightmapped, and the light is
// lightmapped) or 2 (area): how many stencil passes and their reference bases.
int DeferredLightStencilPassCount(int lightmappingMode, bool singleOrDirectionalLightmaps);
int DeferredLightStencilBase(int lightmappingMode, bool singleOrDirectionalLightmaps, int pass);
// The volume-marking state (draws the shape into bit 4 without colour).
DeferredLightPassState DeferredLightMarkingState(int excludedBits);
// The lighting state of stencil pass i; touchesNear/Far are the active
// light's flags, pointOrSpot its kind.
DeferredLightPassState DeferredLightPassStateFor(int lightmappingMode, bool singleOrDirectionalLightmaps, int pass,
                                                 int excludedBits, bool marking, bool pointOrSpot, bool touchesNear,
                                                 bool touchesFar);
