#pragma once
// Shadow maps: one light's map for one camera, drawn from the casters the
// shadow culling collects, into a temporary render texture the caller
// releases; the receiver keywords; the cascade parameters; the soft-shadow
// blur of a screen-space shadow texture. A light that cannot get a map is
// rendered without shadows: nothing is reported.
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Math/Matrix4x4f.h"

class RenderTexture;
class GfxDevice;
struct ActiveLight;
struct GraphicsCaps;

// The interned receiver keywords, in this order.
enum ShadowKeyword
{
    kShadowKeywordOff = 0,
    kShadowKeywordDepth,
    kShadowKeywordScreen,
    kShadowKeywordCube,
    kShadowKeywordSoft,
    kShadowKeywordSplitSpheres,
    kShadowKeywordNative,
    kShadowKeywordCount
};
// "SHADOWS_OFF" ... "SHADOWS_NATIVE".
const char* GetShadowKeywordName(int keyword);
// Their indices in the keyword registry (interned on first use).
int GetShadowKeywordIndex(int keyword);

// Shadow types of a light's settings.
enum ShadowType
{
    kShadowNone = 0,
    kShadowHard = 1,
    kShadowSoft = 2,
};

// distances[0] = near, distances[count] = far; count 1, 2 or 4 (others as 1).
void CalculateShadowCascadeSplits(float nearPlane, float farPlane, int cascadeCount, ShadowCascadeSplits& out);
// Above the count (up to index 4) the entries grow by 1.1 each.
void ExtendShadowCascadeSplits(int cascadeCount, ShadowCascadeSplits& splits);
// 1 on the OpenGL ES devices, for non-directional lights and orthographic cameras; else the quality level's.
int GetShadowCascadeCount(int lightType, bool orthographic, int qualityCascades, int rendererType);

// What the map's size, format and budget depend on.
struct ShadowMapSizeInput
{
    int lightType = 1;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float rectWidth = 1.0f; // the light's screen rectangle, fractions of the view
    float rectHeight = 1.0f;
    int resolutionIndex = 0; // 0..3
    float videoMemoryMB = 0.0f;
    int maxRenderTextureSize = 0;
    int maxCubeMapSize = 0;
};
// The edge length before the memory budget; conversions saturate (NaN -> 0).
int CalculateShadowMapSize(const ShadowMapSizeInput& in);
// The render-texture format: 0 (colour) for point lights, 3 native, else 1 (depth).
int ChooseShadowMapFormat(int lightType, const GraphicsCaps& caps);
// 30 % of the free video memory in kilobytes, never negative.
int CalculateShadowMemoryBudgetKB(float videoMemoryMB, SInt64 allocatedBytes);
// Halves width and height while the map does not fit the budget; false when
// the result is below 5 pixels (no map).
bool FitShadowMapToBudget(int& width, int& height, int format, bool cube, int budgetKB);
// The device's size estimate of a map in kilobytes.
int EstimateShadowMapKB(int width, int height, int format, bool cube);

// The 14-bit depth key of a bounds centre's clip-space depth: 0 below 0 and
// for NaN, 0x3FFF above 1.
UInt32 ShadowDepthKey(float clipDepth);
// (-dx, -dy), (dx, -dy), (-dx, dy), (dx, dy) with dx = 0.5 / width, dy = 0.5 / height.
void CalculateShadowOffsets(int width, int height, Vector4f out[4]);

// Map rendering: the map (the caller releases it to the temporary pool) and
// the four world-to-shadow matrices, or null. excludeLightmapped leaves out
// casters with a lightmap.
RenderTexture* RenderShadowMap(ShadowCullData& cullData, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                               bool excludeLightmapped, Matrix4x4f outShadowMatrices[kMaxShadowCascades]);
// The same on explicit caster candidates (the culling lists of the record
// give them in the loops).
RenderTexture* RenderShadowMap(ShadowCullData& cullData, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                               bool excludeLightmapped, const ShadowCandidateLists& candidates,
                               Matrix4x4f outShadowMatrices[kMaxShadowCascades]);

// Draws the casters whose mask has the bit, sorted by material, mesh and depth.
void DrawShadowCasters(int cascadeIndex, const ShadowCasters& casters, const ShadowCasterParts& parts,
                       const ShadowCullData& cullData);

void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softShadowsAllowed);
void SetNoShadowKeywords();
// _World2Shadow1..3, _LightSplitsNear/Far, the split spheres and their squared radii.
void SetCascadeShaderParams(const Matrix4x4f matrices[kMaxShadowCascades], const float splitDistances[5],
                            const Vector4f splitSpheres[kMaxShadowCascades]);
// The above with _World2Shadow from matrix 0, from the record.
void SetCascadedShadowConstants(const Matrix4x4f matrices[kMaxShadowCascades], const ShadowCullData& cullData);

// The device does not disable them, the build and quality level allow them, the shadow distance is above 0.
bool SoftShadowsEnabled();
// Shader level 20, render to texture, depth and cube render textures, NPOT render textures.
bool ScreenSpaceShadowsSupported();
// The build has shadows and the device can draw them.
bool IsShadowRenderingSupported();

// Softens a screen-space shadow texture (the input goes back to the pool).
RenderTexture* BlurScreenSpaceShadows(RenderTexture* screenShadowMap, float farPlane, float softness,
                                      float softnessFade);
// The blur spread: clamp((w / 640) * (h / 480), 1, 2) * softness.
float CalculateShadowBlurSpread(float screenWidth, float screenHeight, float softness);
