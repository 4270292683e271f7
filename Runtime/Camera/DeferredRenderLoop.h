#pragma once
// The deferred lighting path: a base pass draws each object's PREPASSBASE
// passes into a normals buffer and the depth buffer and marks the stencil
// buffer; a light pass draws every visible light into a light buffer; a final
// pass draws every object again with its PREPASSFINAL passes, reading the
// light buffer. Records whose shader has no deferred subshader go back to the
// forward loop. Main thread, inside a camera's render.
#include "Runtime/Camera/DeferredStencilRules.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderLoop;
struct ActiveLights;
struct ActiveLight;
class RenderTexture;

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
void RenderPrePass(RenderLoop& loop, RenderQueue& opaqueQueue,
                   RenderQueue& forwardRecords, RenderTexture*& depthTexture,
                   RenderTexture*& depthNormalsTexture, RenderTexture*& mainShadowTexture, ActiveLights& activeLights,
                   bool linear, bool& depthHasOwnDepth);

// Draws every visible light into the light buffer (made here; a neutral
// 16 x 16 one when no light drew) and returns the main directional light's
// screen-space shadow texture in mainShadowTexture (null without).
void RenderLighting(RenderLoop& loop, RenderTexture* normalsBuffer, RenderTexture* depthTexture,
                    const Vector4f& shadowFadeValues, const LayerStencilMap& layerStencilMap, MinMaxAABB receiverBounds,
                    ActiveLights& activeLights, RenderTexture*& lightBuffer, RenderTexture*& mainShadowTexture);
