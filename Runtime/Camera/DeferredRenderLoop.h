#pragma once
// The deferred lighting path: a base pass draws each object's PREPASSBASE
// passes into a normals buffer and the depth buffer and marks the stencil
// buffer; a light pass draws every visible light into a light buffer; a final
// pass draws every object again with its PREPASSFINAL passes, reading the
// light buffer. Records whose shader has no deferred subshader go back to the
// forward loop. Main thread, inside a camera's render.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderLoop;
struct RenderQueueNode;
// The loop's queue array (the default alignment spelled out, so that the
// record may stay incomplete here).
using RenderQueueNodes = dynamic_array<RenderQueueNode, 16>;
struct ActiveLights;
struct ActiveLight;
class RenderTexture;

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
// The stencil value the base pass writes for one object.
int PrePassBaseStencilRef(bool lightmappedForDrawing, bool probeLit, bool inShadowRange, int layerBit);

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

// How a light's volume is drawn.
enum DeferredLightShape : int
{
    kLightShapeQuad = 0,
    kLightShapePyramid = 1,
    kLightShapeIcosphere = 2,
    kLightShapeIcosahedron = 3,
};
// lightType: 0 spot, 1 directional, 2 point (as Light::GetType);
// screenRectHeight in viewport units.
DeferredLightShape ChooseDeferredLightShape(int lightType, bool touchesNear, bool touchesFar,
                                            float screenRectHeight);

// The neutral light buffer colour: black for HDR, white for LDR.
Vector4f DeferredLightBufferClearColor(bool hdr);

// Runs the path over the opaque queue (sorted in place); the records without
// a deferred base pass are appended to forwardRecords. The depth, depth-normals
// and main shadow textures are recorded in the loop (null when not made).
void RenderPrePass(RenderLoop& loop, RenderQueueNodes& opaqueQueue,
                   RenderQueueNodes& forwardRecords, RenderTexture*& depthTexture,
                   RenderTexture*& depthNormalsTexture, RenderTexture*& mainShadowTexture, ActiveLights& activeLights,
                   bool linear, bool& depthHasOwnDepth);

// Draws every visible light into the light buffer (made here; a neutral
// 16 x 16 one when no light drew) and returns the main directional light's
// screen-space shadow texture in mainShadowTexture (null without).
void RenderLighting(RenderLoop& loop, RenderTexture* normalsBuffer, RenderTexture* depthTexture,
                    const Vector4f& shadowFadeValues, const LayerStencilMap& layerStencilMap, AABB receiverBounds,
                    ActiveLights& activeLights, RenderTexture*& lightBuffer, RenderTexture*& mainShadowTexture);
