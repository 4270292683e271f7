/*
 * Renders the shadow map of a point, spot or directional light and publishes what shaders need to
 * read it: matrices, split distances and spheres, keywords and blur offsets. One shared
 * implementation sizes the map, shrinks it to a memory budget, collects the casters, takes a
 * pooled texture and hands over to the drawing for the light's type, which sorts and batches
 * casters per cascade or cube face. The culling record is shared state: rendering writes its
 * splits and spheres, so SetCascadedShadowConstants has to follow the rendering of the same light.
 * A returned texture is still taken from the pool and is the caller's to release.
 */
#include "Runtime/Camera/Shadows.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Indexed by the shadow keyword number, so the order here must match the order of the keyword
// constants.
const char* const kShadowKeywordNames[kShadowKeywordCount] = {
    "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE"};

// Float to int without undefined behaviour: NaN and negatives give 0.
int SaturateToNonNegativeInt(float v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands here too.
    if (!(v > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31. Anything above it would not fit an int, and such
    // a conversion is undefined.
    if (v >= 2147483520.0f)
        return INT_MAX;
    return int(v);
}

// Zero and negatives give 0, not 1, so callers apply their own minimum size afterwards. The cap at
// 2^30 is there because the next power, 2^31, does not fit an int.
int PowerOfTwoAtLeast(int v)
{
    if (v <= 1)
        return v <= 0 ? 0 : 1;
    if (v > (1 << 30))
        return 1 << 30;
    return NextPowerOfTwo(v);
}

// A built-in vector when the name is one, else a global property.
void SetVector(const char* name, const Vector4f& value)
{
    // The lookup is by name on each call. Without a global property sheet, a name that is not
    // built in is dropped silently.
    const int index = FindBuiltinVectorParam(name);
    if (index >= 0)
        GetBuiltinShaderParamValues().SetVectorParam(index, value);
    else if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetVectorComponents(FastPropertyName(name).index, value.x, value.y, value.z,
                                                           value.w);
}
void SetMatrix(const char* name, const Matrix4x4f& value)
{
    // Matrices have no global property to fall back on: a name that is not a built-in parameter
    // sets nothing.
    const int index = FindBuiltinMatrixParam(name);
    if (index >= 0)
        GetBuiltinShaderParamValues().SetMatrixParam(index, value);
}

void SetKeyword(int keyword, bool on)
{
    const int index = GetShadowKeywordIndex(keyword);
    if (on)
        g_ShaderKeywords.Enable(index);
    else
        g_ShaderKeywords.Disable(index);
}

// Both the map's format and the native keyword for directly sampled maps come from this test, so
// the shader variant and the texture agree. Spot lights can be excluded on their own.
bool NativeShadowMapsFor(int lightType, const GraphicsCaps& caps)
{
    return caps.hasNativeShadowMaps && !(lightType == kLightSpot && caps.noNativeShadowMapsForSpot);
}

// x, y, z scaled by 0.5 and offset by 0.5.
Matrix4x4f TextureBiasMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        // Takes clip space to texture space: -1 becomes -0.5 + 0.5 = 0 and 1 becomes 1. The offset
        // sits in the fourth column, so it is multiplied by w and still holds after a perspective
        // divide.
        m.Get(i, i) = 0.5f;
        m.Get(i, 3) = 0.5f;
    }
    return m;
}

void ClearShadowTarget(GfxDevice& device)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kClearAll, white, 1.0f, 0);
}

// The face rotations of the cube map: three rows each.
const float kCubeFaceRows[6][9] = {
    {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, 1, 0, -1, 0},
    {1, 0, 0, 0, 0, -1, 0, 1, 0},   {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}};
} // namespace

// Gives null for a number outside the keyword range.
const char* GetShadowKeywordName(int keyword)
{
    return keyword >= 0 && keyword < kShadowKeywordCount ? kShadowKeywordNames[keyword] : nullptr;
}

int GetShadowKeywordIndex(int keyword)
{
    static int indices[kShadowKeywordCount] = {-1, -1, -1, -1, -1, -1, -1};
    // An invalid keyword gives kMaxShaderKeywords, one past the last valid index, and leaves the
    // cached indices alone.
    if (keyword < 0 || keyword >= kShadowKeywordCount)
        return kMaxShaderKeywords;
    // Checking the first entry is enough because all of them are filled together. An empty
    // registry means the cached indices are stale, so they are interned again.
    if (indices[0] < 0 || ShaderKeywordRegistry::GetKeywordCount() == 0)
    {
        // Interned together, in their order.
        for (int i = 0; i < kShadowKeywordCount; ++i)
            indices[i] = ShaderKeywordRegistry::GetKeywordIndex(kShadowKeywordNames[i]);
    }
    return indices[keyword];
}

// Splits the range from nearPlane to farPlane so that each of four cascades is twice as deep as
// the one before: 1, 2, 4 and 8 fifteenths. With near 0.3 and far 15 the distances are 0.3, 1.28,
// 3.24, 7.16 and 15; with two cascades the middle split is at 5.2. A count other than 2 or 4 is
// treated as 1. Entries past the count are not touched.
void CalculateShadowCascadeSplits(float nearPlane, float farPlane, int cascadeCount, ShadowCascadeSplits& out)
{
    out.distances[0] = nearPlane;
    out.fractions[0] = 0.0f;
    const int count = (cascadeCount == 2 || cascadeCount == 4) ? cascadeCount : 1;
    out.distances[count] = farPlane;
    out.fractions[count] = 1.0f;
    if (count == 4)
    {
        out.fractions[1] = 1.0f / 15.0f;
        out.fractions[2] = 3.0f / 15.0f;
        out.fractions[3] = 7.0f / 15.0f;
    }
    else if (count == 2)
        out.fractions[1] = 1.0f / 3.0f;
    for (int i = 1; i < count; ++i)
        out.distances[i] = nearPlane + (farPlane - nearPlane) * out.fractions[i];
}

// Fills the entries past the last cascade, each 1.1 times the one before, because the shader
// constants upload all five distances whatever the count. Two cascades ending at 15 continue with
// 16.5 and 18.15. It reads the last valid entry, so CalculateShadowCascadeSplits must have run
// with the same count.
void ExtendShadowCascadeSplits(int cascadeCount, ShadowCascadeSplits& splits)
{
    const int count = (cascadeCount == 2 || cascadeCount == 4) ? cascadeCount : 1;
    for (int i = count; i < kMaxShadowCascades; ++i)
    {
        splits.distances[i + 1] = splits.distances[i] * 1.1f;
        splits.fractions[i + 1] = splits.fractions[i] * 1.1f;
    }
}

// Cascades are for directional lights seen by a perspective camera; everything else gets one. A
// quality value such as 3 also falls back to one, so callers can rely on the result being 1, 2 or
// 4.
int GetShadowCascadeCount(int lightType, bool orthographic, int qualityCascades, int rendererType)
{
    if (lightType != kLightDirectional || orthographic)
        return 1;
    if (rendererType == 8 || rendererType == 11 || rendererType == 12)
        return 1;
    return (qualityCascades == 2 || qualityCascades == 4) ? qualityCascades : 1;
}

// Derives the side of a square map from how much of the screen the light can cover, rounds it up
// to a power of two, then halves it once for each resolution step below the top. Limits from video
// memory and the device come last, together with a minimum of 32 or 16 texels.
int CalculateShadowMapSize(const ShadowMapSizeInput& in)
{
    const int index = std::clamp(in.resolutionIndex, 0, 3);
    // Index 3 keeps the full size, and index 0 divides it by 8.
    const int shift = 3 - index;
    const bool bigMemory = in.videoMemoryMB >= 480.0f;
    const float maxView = std::fmax(in.viewWidth, in.viewHeight);
    switch (in.lightType)
    {
    case kLightDirectional:
    {
        // A directional light ignores the light rectangle and uses the larger screen side. At
        // 1920x1080 that is about 7296, rounded up to 8192; index 3 is then cut to the limit of
        // 4096 or 2048, while index 1 gives 8192 >> 2 = 2048.
        const int view = SaturateToNonNegativeInt(maxView);
        int size = PowerOfTwoAtLeast(SaturateToNonNegativeInt(float(view) * 3.8f)) >> shift;
        int limit = bigMemory ? 4096 : 2048;
        if (in.maxRenderTextureSize > 0)
            limit = std::min(limit, in.maxRenderTextureSize);
        return size < 32 ? 32 : std::min(size, limit);
    }
    case kLightSpot:
    {
        // The rectangle is a fraction of the view. A spot covering 0.25 by 0.5 of 1920x1080 has
        // extent max(480, 540) = 540, doubled to 1080 and rounded up to 2048; index 2 halves that
        // to 1024.
        const float extent = std::fmax(in.viewWidth * in.rectWidth, in.viewHeight * in.rectHeight);
        int size = PowerOfTwoAtLeast(SaturateToNonNegativeInt(2.0f * extent)) >> shift;
        int limit = bigMemory ? 2048 : 1024;
        if (in.maxRenderTextureSize > 0)
            limit = std::min(limit, in.maxRenderTextureSize);
        size = std::min(size, limit);
        return size < 16 ? 16 : size;
    }
    case kLightPoint:
    {
        // This is the size of one cube face, so the extent is not doubled and the limits are half
        // those of a spot light. An extent of 540 becomes 1024, and index 2 makes it 512.
        const float extent = std::fmax(in.viewWidth * in.rectWidth, in.viewHeight * in.rectHeight);
        int size = PowerOfTwoAtLeast(SaturateToNonNegativeInt(extent)) >> shift;
        int limit = bigMemory ? 1024 : 512;
        if (in.maxCubeMapSize > 0)
            limit = std::min(limit, in.maxCubeMapSize);
        size = std::min(size, limit);
        return size < 16 ? 16 : size;
    }
    default: return 128;
    }
}

// Point lights get a colour format for their cube map; the others get a native shadow map where
// the device has one for that light type, else a depth format.
int ChooseShadowMapFormat(int lightType, const GraphicsCaps& caps)
{
    if (lightType == kLightPoint)
        return kRTFormatARGB32;
    return NativeShadowMapsFor(lightType, caps) ? kRTFormatShadowMap : kRTFormatDepth;
}

// Allows one map 30% of the video memory not yet used by render textures, in KB. With 512 MB in
// total and 64 MB allocated, that is 0.3 * (524288 - 65536) = 137625 KB. When the allocations
// exceed the total the result is 0, which FitShadowMapToBudget can't satisfy.
int CalculateShadowMemoryBudgetKB(float videoMemoryMB, SInt64 allocatedBytes)
{
    const double total = double(SaturateToNonNegativeInt(videoMemoryMB * 1024.0f));
    const double used = double(std::max<SInt64>(allocatedBytes, 0) / 1024);
    const double budget = 0.3 * (total - used);
    if (!(budget > 0.0))
        return 0;
    return budget >= double(INT_MAX) ? INT_MAX : int(budget);
}

int EstimateShadowMapKB(int width, int height, int format, bool cube)
{
    const SInt64 pixels = SInt64(std::max(width, 0)) * SInt64(std::max(height, 0));
    // Where the device stores these formats as a depth texture, there is no separate colour
    // surface to pay for.
    const bool depthAsColor = (format == kRTFormatDepth && gGraphicsCaps.hasDepthTextures) ||
                              (format == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMaps);
    SInt64 color = depthAsColor ? 0 : pixels * RenderTexture::GetColorBytesPerPixel(format);
    // The six faces multiply the colour part alone; the depth buffer is counted once, as shared by
    // the faces. A 512 cube at 4 bytes of colour and 2 of depth per pixel comes to 6144 + 512 =
    // 6656 KB.
    if (cube)
        color *= 6;
    const SInt64 bytes = color + pixels * RenderTexture::GetDepthBytesPerPixel(kDepthFormat16);
    return int(std::min<SInt64>(bytes / 1024, INT_MAX));
}

// Halves both sides until the estimate is strictly below the budget, which keeps the proportions.
// With 2 bytes a pixel and a budget of 5000 KB, 2048x2048 (8192 KB) becomes 1024x1024 (2048 KB).
// Width and height are changed even when the result is false.
bool FitShadowMapToBudget(int& width, int& height, int format, bool cube, int budgetKB)
{
    while (EstimateShadowMapKB(width, height, format, cube) >= budgetKB)
    {
        const int w = width, h = height;
        width /= 2;
        height /= 2;
        // Tests the sizes before the halving. A side below 10 has just become 4 or less, so
        // leaving here means the final check fails; this also ends the loop for a budget of 0.
        if (w < 10 || h < 10)
            break;
    }
    return width >= 5 && height >= 5;
}

// Quantises depth to the 14 bits reserved at the bottom of the draw key: 0.5 gives 8191, and 1 or
// more gives 16383. A larger value would spill into the transform type bits above it.
UInt32 ShadowDepthKey(float clipDepth)
{
    if (!(clipDepth > 0.0f))
        return 0; // below the near plane, or NaN
    if (clipDepth > 1.0f)
        return 0x3FFF;
    return UInt32(clipDepth * 16383.0f) & 0x3FFF;
}

// Half a texel towards each of the four diagonal neighbours, in texture coordinates: for a 1024
// map the step is 0.5 / 1024, about 0.00049. An empty size gives zero offsets instead of a
// division by zero.
void CalculateShadowOffsets(int width, int height, Vector4f out[4])
{
    const float dx = width > 0 ? 0.5f / float(width) : 0.0f;
    const float dy = height > 0 ? 0.5f / float(height) : 0.0f;
    out[0] = Vector4f(-dx, -dy, 0.0f, 0.0f);
    out[1] = Vector4f(dx, -dy, 0.0f, 0.0f);
    out[2] = Vector4f(-dx, dy, 0.0f, 0.0f);
    out[3] = Vector4f(dx, dy, 0.0f, 0.0f);
}

// The loop relies on the other shadow keywords being numbered without gaps from
// kShadowKeywordDepth upwards.
void SetNoShadowKeywords()
{
    SetKeyword(kShadowKeywordOff, true);
    for (int k = kShadowKeywordDepth; k < kShadowKeywordCount; ++k)
        SetKeyword(k, false);
}

// Each shadow keyword is set one way or the other on every path, so nothing is left over from the
// previous light. Exactly one of the screen, cube and depth keywords ends up on.
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softShadowsAllowed)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    SetKeyword(kShadowKeywordOff, false);
    SetKeyword(kShadowKeywordNative, false);
    SetKeyword(kShadowKeywordSoft, shadowType == kShadowSoft && softShadowsAllowed);
    // Split spheres belong to the stable fit of directional lights, the case in which the map's
    // rendering writes real cascade spheres.
    SetKeyword(kShadowKeywordSplitSpheres, shadowType != kShadowNone && lightType == kLightDirectional &&
                                               GetCameraSettings().shadowProjection == 1);
    if (screenSpace)
    {
        SetKeyword(kShadowKeywordScreen, true);
        SetKeyword(kShadowKeywordDepth, false);
        SetKeyword(kShadowKeywordCube, false);
        // In the screen-space case the native keyword goes on just when the hardware has native
        // shadow maps but can't filter them. The directly sampled case below has a different rule:
        // there it follows the map's format.
        if (caps.hasNativeShadowMaps && !caps.hasNativeShadowMapFiltering)
            SetKeyword(kShadowKeywordNative, true);
    }
    else if (lightType == kLightPoint)
    {
        SetKeyword(kShadowKeywordCube, true);
        SetKeyword(kShadowKeywordDepth, false);
        SetKeyword(kShadowKeywordScreen, false);
    }
    else
    {
        SetKeyword(kShadowKeywordDepth, true);
        SetKeyword(kShadowKeywordScreen, false);
        SetKeyword(kShadowKeywordCube, false);
        if (NativeShadowMapsFor(lightType, caps))
            SetKeyword(kShadowKeywordNative, true);
    }
}

// Uploads everything except the first cascade's matrix, which the caller sets. All four cascades
// are sent whatever the count, so the unused entries must hold harmless values;
// RenderShadowMapImpl prepares them.
void SetCascadeShaderParams(const Matrix4x4f matrices[kMaxShadowCascades], const float splitDistances[5],
                            const Vector4f splitSpheres[kMaxShadowCascades])
{
    SetMatrix("_World2Shadow1", matrices[1]);
    SetMatrix("_World2Shadow2", matrices[2]);
    SetMatrix("_World2Shadow3", matrices[3]);
    // The two vectors are the same five distances shifted by one, so component i holds the near
    // and far end of cascade i. With splits 0.3, 1.28, 3.24, 7.16 and 15, cascade 1 reads 1.28 and
    // 3.24.
    SetVector("_LightSplitsNear", Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetVector("_LightSplitsFar", Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static const char* const kSphereNames[4] = {"velmo_ShadowSplitSpheres0", "velmo_ShadowSplitSpheres1",
                                                "velmo_ShadowSplitSpheres2", "velmo_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetVector(kSphereNames[i], splitSpheres[i]);
    // Each sphere's w already holds the squared radius; gathering the four in one vector lets a
    // shader compare all cascades at once.
    SetVector("velmo_ShadowSplitSqRadii",
              Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
}

// Takes splits and spheres from the record, so it needs the record as the light's RenderShadowMap
// call left it, along with the matrices from that call.
void SetCascadedShadowConstants(const Matrix4x4f matrices[kMaxShadowCascades], const ShadowCullData& cullData)
{
    SetMatrix("_World2Shadow", matrices[0]);
    SetCascadeShaderParams(matrices, cullData.splits.distances, cullData.splitSphereCentersAndSquaredRadii);
}

// Soft shadows need the build, the device and the quality level to agree: a shadows value of 2 or
// more means hard and soft, and a shadow distance of zero turns them off.
bool SoftShadowsEnabled()
{
    const CameraSettings& settings = GetCameraSettings();
    return settings.buildHasShadows && settings.buildHasSoftShadows && !gGraphicsCaps.disableSoftShadows &&
           settings.shadows >= 2 && settings.shadowDistance > 0.0f;
}

// All of these are needed together: the depth format, cube map rendering and at least some support
// for render textures whose sides are not powers of two, as a screen-sized target usually has.
bool ScreenSpaceShadowsSupported()
{
    const GraphicsCaps& caps = gGraphicsCaps;
    return caps.shaderLevel >= 20 && caps.hasRenderToTexture && caps.supportsRenderTextureFormat[kRTFormatDepth] &&
           caps.hasRenderToCubemap && caps.npotRenderTextureLevel > 0;
}

bool IsShadowRenderingSupported()
{
    return GetCameraSettings().buildHasShadows && ScreenSpaceShadowsSupported();
}

// Scales the softness by the screen's area relative to 640x480, held between 1 and 2 so that the
// blur does not keep growing with resolution. 800x600 gives 1.5625, and 1280x720 gives 3, cut to
// 2. NaN counts as 1.
float CalculateShadowBlurSpread(float screenWidth, float screenHeight, float softness)
{
    float f = (screenWidth / 640.0f) * (screenHeight / 480.0f);
    if (!(f > 1.0f))
        f = 1.0f;
    if (f > 2.0f)
        f = 2.0f;
    return f * softness;
}

// ---------------------------------------------------------------------------
// Caster drawing

namespace
{
// One part of one caster. Sorting by the 64-bit key groups by material hash first, then mesh, then
// transform type, and last by depth, so that items able to share a batch end up next to each
// other.
struct ShadowDrawItem
{
    UInt32 keyLow;
    UInt32 keyHigh;
    UInt32 casterIndex;
    UInt32 partIndex;
    UInt64 Key() const { return (UInt64(keyHigh) << 32) | keyLow; }
};
} // namespace

// Draws the casters whose bit for this cascade or cube face is set, into the target, viewport,
// view and projection the caller has already set. It first builds and sorts one item per material
// part, then walks them and starts a new batch whenever the state changes.
void DrawShadowCasters(int cascadeIndex, const ShadowCasters& casters, const ShadowCasterParts& parts,
                       const ShadowCullData& cullData)
{
    GfxDevice& device = GetGfxDevice();
    const SavedDeviceMatrices saved(device);
    device.SetInverseScale(1.0f);
    const UInt32 bit = 1u << cascadeIndex;

    dynamic_array<ShadowDrawItem> items(kMemTempAlloc);
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCasterData& caster = casters[c];
        if ((caster.visibleCascades & bit) == 0 || caster.node == nullptr || caster.node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *caster.node->renderer;
        // The returned bounds are not used: the call is made for its effect on a renderer whose
        // transform or bounds are out of date.
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
            renderer.GetWorldBounds();
        const Vector3f center = caster.worldAABB->m_Center;
        // Depth is measured with the camera's culling matrix, not the light's, so a caster has the
        // same depth key in each cascade.
        const Matrix4x4f& vp = cullData.cullingViewProj;
        const float z = vp.Get(2, 0) * center.x + vp.Get(2, 1) * center.y + vp.Get(2, 2) * center.z + vp.Get(2, 3);
        const float w = vp.Get(3, 0) * center.x + vp.Get(3, 1) * center.y + vp.Get(3, 2) * center.z + vp.Get(3, 3);
        // No check on w is needed: if it is 0 the quotient is infinite or NaN, and ShadowDepthKey
        // turns those into 0 or 0x3FFF.
        const UInt32 depth = ShadowDepthKey(z / w);
        // From the top: 16 bits of mesh key, 2 of transform type, 14 of depth. The shift into 32
        // bits keeps just the low 16 bits of the mesh key.
        const UInt32 low = (renderer.GetMeshSortKey() << 16) | (UInt32(renderer.GetTransformType() & 3) << 14) | depth;
        for (UInt32 p = caster.partsStart; p < caster.partsEnd && p < parts.size(); ++p)
        {
            Material* material = parts[p].material;
            ShadowDrawItem item = {low, material ? material->GetShadowCasterHash() : 0u, UInt32(c), p};
            items.push_back(item);
        }
    }
    std::sort(items.begin(), items.end(),
              [](const ShadowDrawItem& a, const ShadowDrawItem& b) { return a.Key() < b.Key(); });
    // Counts parts per pass: a caster with two parts drawn into three cascades adds 6.
    device.GetFrameStats().counters[GfxDeviceStats::kShadowCasters] += UInt32(items.size());

    BatchRenderer batch;
    const ChannelAssigns* channels = nullptr;
    UInt64 previousKey = 0;
    UInt32 previousHash = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const ShadowDrawItem& item = items[i];
        const ShadowCasterPartData& part = parts[item.partIndex];
        BaseRenderer& renderer = *casters[item.casterIndex].node->renderer;
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
            renderer.GetWorldBounds();
        if (MaterialPropertyBlock* properties = renderer.GetCustomProperties())
            device.SetMaterialProperties(*properties);
        // Depth influences the order but must not break a batch, so its 14 bits are masked out
        // before the comparison.
        const UInt64 key = item.Key() & ~UInt64(0x3FFF);
        // The property block hash is not part of the sort key, so it has to be compared
        // separately: equal keys may still need different properties.
        const UInt32 hash = renderer.GetPropertyBlockHash();
        // The first item needs its own test because its key and hash can both be 0, like the
        // starting values; without it the pass would not be set.
        if (i == 0 || key != previousKey || hash != previousHash)
        {
            // What is queued belongs to the previous pass, so it must be drawn before the next
            // pass changes the device state.
            batch.Flush();
            // If the pass can't be set, or there is no material, channels stays null and the items
            // are skipped until the state changes again.
            channels = part.material ? part.material->SetShadowCasterPassWithShader(part.shader, part.subShaderIndex)
                                     : nullptr;
        }
        previousKey = key;
        previousHash = hash;
        if (channels != nullptr)
            batch.Add(&renderer, part.subsetIndex, channels, renderer.GetWorldMatrix(), renderer.GetTransformType());
    }
    // The last batch is still queued here and needs the current matrices, so it goes out before
    // they are restored.
    batch.Flush();
    saved.Restore(device, false);
}

// ---------------------------------------------------------------------------
// The map

namespace
{
void SetShadowProjectionParams(float nearPlane, float farPlane)
{
    // A global vector property, not a built-in: through the device's pending properties.
    SetVector("_ShadowProjectionParams", Vector4f(0.0f, nearPlane, farPlane, 0.0f));
}

// Draws the scene six times, once per cube face, and reuses the cascade bits as face bits. The
// faces follow the world axes: the light's own rotation plays no part.
void RenderPointShadow(RenderTexture& map, const ShadowLightData& light, ShadowCasters& casters,
                       const ShadowCasterParts& parts, const ShadowCullData& cullData)
{
    GfxDevice& device = GetGfxDevice();
    SetVector("_LightPositionRange",
              Vector4f(light.position.x, light.position.y, light.position.z, light.range > 0.0f ? 1.0f / light.range : 0.0f));
    // For ranges of 1 or more the near plane is 0.01; smaller lights scale it down, so a range of
    // 0.5 gives 0.005. The far plane lies 1% beyond the range, which leaves casters at the very
    // edge inside.
    const float nearPlane = std::fmin(0.01f, 0.01f * light.range);
    const float farPlane = 1.01f * light.range;
    Matrix4x4f proj;
    // Six square views of 90 degrees together cover every direction exactly once.
    proj.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(&map, 0, face, 12);
        ClearShadowTarget(device);
        Matrix4x4f rotation;
        rotation.SetIdentity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rotation.Get(r, c) = kCubeFaceRows[face][r * 3 + c];
        Matrix4x4f translate;
        // The light moves to the origin before the rotation is applied; in the other order the
        // offset would have to be given in face space.
        translate.SetTranslate(-light.position);
        Matrix4x4f view;
        MultiplyMatrices4x4(rotation, translate, view);
        device.SetProjectionMatrix(proj.m_Data);
        device.SetViewMatrix(view.m_Data);
        SetShadowProjectionParams(nearPlane, farPlane);
        Matrix4x4f viewProj;
        MultiplyMatrices4x4(proj, view, viewProj);
        Plane planes[6];
        FrustumPlanesFromMatrix(viewProj, planes);
        for (ShadowCasterData& caster : casters)
        {
            const UInt32 bit = 1u << face;
            // Mask 15 selects the first four of the six planes, so the last two can't reject a
            // caster. The bit is cleared as well as set, because casters arrive with bits from
            // their collection.
            if (BoundsInsidePlanesMasked(*caster.worldAABB, planes, 15))
                caster.visibleCascades |= bit;
            else
                caster.visibleCascades &= ~bit;
        }
        DrawShadowCasters(face, casters, parts, cullData);
    }
}

void RenderSpotShadow(RenderTexture& map, const ShadowLightData& light, const ShadowSettings& settings,
                      const ShadowCasters& casters, const ShadowCasterParts& parts, const ShadowCullData& cullData,
                      Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(&map, 0, kCubeFaceUnknown, 12);
    ClearShadowTarget(device);
    Matrix4x4f view;
    // The light shines along its local +z while views look down -z, so z is flipped after the
    // transform into light space.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view *= light.worldToLocal;
    // The near plane is 4% of the range: a light reaching 10 covers depths from 0.4 to 10.
    const float nearPlane = 0.04f * light.range;
    const float farPlane = light.range;
    Matrix4x4f proj;
    proj.SetPerspectiveCotan(light.spotCotangent, nearPlane, farPlane);
    device.SetProjectionMatrix(proj.m_Data);
    device.SetViewMatrix(view.m_Data);
    SetVector("velmo_LightShadowBias", Vector4f(settings.m_Bias, 0.0f, 0.0f, 0.0f));
    // Read from the right: world to light view, to clip space, to the 0..1 texture range.
    outMatrices[0] = TextureBiasMatrix() * proj * view;
    SetShadowProjectionParams(nearPlane, farPlane);
    // Draws as cascade 0, so a caster needs bit 0 set already; nothing here sets it.
    DrawShadowCasters(0, casters, parts, cullData);
}

bool IsMinMaxEmpty(const MinMaxAABB& b) { return b.IsEmpty(); }

// Fits one orthographic view to each cascade's slice of the camera frustum, decides which casters
// go into which cascade, then draws each cascade into its own tile of the map. It also writes the
// cascades' spheres back to the record and the world-to-tile matrices for the receivers.
void RenderDirectionalShadow(RenderTexture& map, const ShadowLightData& light, const ShadowSettings& settings,
                             const MinMaxAABB& receiverBounds, const MinMaxAABB& casterBounds, ShadowCasters& casters,
                             const ShadowCasterParts& parts, ShadowCullData& cullData,
                             Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(&map, 0, kCubeFaceUnknown, 12);
    ClearShadowTarget(device);
    const int cascadeCount = cullData.shadowCascadeCount;
    // Four cascades make a 2x2 grid, two lie side by side and one takes the whole map. A 4096 map
    // with four cascades has tiles of 2048.
    const int columns = cascadeCount >= 2 ? 2 : 1;
    const int rows = cascadeCount == 4 ? 2 : 1;
    const int tileWidth = map.GetWidth() / columns;
    const int tileHeight = map.GetHeight() / rows;
    const bool stable = cullData.shadowProjection == 1;

    // Normalised because the matrix may carry scale, and the later steps need unit axes.
    const Vector3f right = Normalize(light.localToWorld.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f)));
    const Vector3f up = Normalize(light.localToWorld.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = light.forward;

    // The camera's frustum in camera space (stable fit) or world space.
    Matrix4x4f invProj;
    InvertMatrix4x4Full(cullData.implicitProjection, invProj);
    Vector3f frustum[8];
    // In camera space the slices don't change as the camera turns or moves, so the spheres around
    // them keep a constant radius. That is what makes the stable fit stable.
    GetFrustumCornersFromMatrix(stable ? invProj : cullData.invCullingViewProj, frustum);

    float t = 1.0f;
    if (stable)
    {
        // The far top-right corner: the inverse projection of (1, 1, 1, 1).
        Vector3f corner(invProj.Get(0, 0) + invProj.Get(0, 1) + invProj.Get(0, 2) + invProj.Get(0, 3),
                        invProj.Get(1, 0) + invProj.Get(1, 1) + invProj.Get(1, 2) + invProj.Get(1, 3),
                        invProj.Get(2, 0) + invProj.Get(2, 1) + invProj.Get(2, 2) + invProj.Get(2, 3));
        const float w = invProj.Get(3, 0) + invProj.Get(3, 1) + invProj.Get(3, 2) + invProj.Get(3, 3);
        if (w != 0.0f)
            corner = corner / w;
        const float s = cullData.projectionFar > 0.0f ? Magnitude(corner) / cullData.projectionFar : 0.0f;
        const float k = CalcShadowSphereOffset(cullData.fieldOfView);
        // Finds the depth, in units of the shadow distance, at which the frustum's corner ray
        // leaves a sphere centred k ahead with radius 1 - k; s is the ray's length per unit of
        // depth. With a 60 degree view at 16:9, k is 0.267, s is about 1.545 and t about 0.568, so
        // a shadow distance of 15 needs slices just 8.5 deep. Straight ahead, where s is 1, t is
        // 1. As k is at most 0.4, the root is real.
        if (s > 0.0f)
            t = (k + std::sqrt(k * k + s * s * ((1.0f - k) * (1.0f - k) - k * k))) / (s * s);
    }
    const float camNear = cullData.projectionNear, camFar = cullData.projectionFar;
    // The end of the shadowed depth as a fraction of the camera's near to far range, the scale in
    // which the frustum is sliced.
    const float f = (camFar - camNear) != 0.0f ? (cullData.shadowDistance * t - camNear) / (camFar - camNear) : 0.0f;

    MinMaxAABB casterBox = casterBounds;
    ShadowCascadeInfo infos[kMaxShadowCascades];
    for (int c = 0; c < cascadeCount; ++c)
    {
        ShadowCascadeInfo& info = infos[c];
        info.lightRight = right;
        info.lightUp = up;
        // Defaults for a cascade that ends up disabled: an identity matrix and a sphere so large
        // that practically any receiver lies in it. The fit without spheres keeps this sphere too.
        outMatrices[c].SetIdentity();
        cullData.splitSphereCentersAndSquaredRadii[c] = Vector4f(0.0f, 0.0f, 0.0f, 1e18f);
        // Also catches NaN. With no depth to cover, no cascade is enabled, so the map stays as
        // cleared.
        if (!(f > 0.00001f))
            continue;
        const float a = f * cullData.splits.fractions[c];
        const float b = f * cullData.splits.fractions[c + 1];
        info.minViewDistance = camNear + (camFar - camNear) * a;
        info.maxViewDistance = camNear + (camFar - camNear) * b;
        Vector3f slice[8];
        GetFrustumSliceCorners(frustum, a, b, slice);

        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        // Just a reference point for measuring depth along the light. It is subtracted here and
        // added back when the centre is computed, so its exact place does not affect the fit.
        Vector3f eyeBase = casterBox.GetCenter() - forward * (1.2f * Magnitude(casterBox.GetExtent()));
        MinMaxAABB depthBox;
        // The depth range spans casters and receivers, so that casters between the light and the
        // visible slice are not cut off.
        MergeMinMaxBounds(depthBox, casterBox, receiverBounds);
        Vector3f corners[8];
        GetMinMaxBoundsCorners(depthBox, corners);
        float minZ = 1e30f, maxZ = -1e30f;
        for (const Vector3f& p : corners)
        {
            const float z = Dot(p - eyeBase, forward);
            minZ = std::fmin(minZ, z);
            maxZ = std::fmax(maxZ, z);
        }
        if (stable)
        {
            Vector3f center;
            float radius;
            BoundingSphereOfFrustumSlice(slice, center, radius);
            // Uses z as the distance along the view, so it must run while the centre is still in
            // camera space, before the next line moves it to the world. The camera looks down -z,
            // hence the absolute value.
            info.maxViewDistance = std::fmin(cullData.shadowDistance, std::fabs(center.z) + radius);
            center = cullData.cameraToWorld.MultiplyPoint3(center);
            info.sphereCenter = center;
            info.sphereRadius = radius;
            const float cz = Dot(center - eyeBase, forward);
            // Widens the depth range to hold the whole sphere, which can reach past the caster and
            // receiver boxes.
            minZ = std::fmin(minZ, cz - radius);
            maxZ = std::fmax(maxZ, cz + radius);
            // The window is a square of twice the radius, so the texel size stays the same from
            // frame to frame. Without that, the snapping below could not hold the texels still.
            const float cx = Dot(center, right), cy = Dot(center, up);
            minX = cx - radius;
            maxX = cx + radius;
            minY = cy - radius;
            maxY = cy + radius;
        }
        else
        {
            dynamic_array<Vector3f> clipped(kMemTempAlloc);
            // The tighter fit covers just the part of the slice that holds receivers, giving more
            // texels to it at the price of a window that changes size with the camera.
            ClipFrustumByBoxAndExtrude(slice, forward, receiverBounds, clipped);
            // No receiver lies in this slice. The cascade stays disabled but gets valid matrices,
            // because all the infos are still passed to the caster masks.
            if (clipped.empty())
            {
                info.viewMatrix.SetIdentity();
                info.projMatrix.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
                continue;
            }
            minX = minY = 1e30f;
            maxX = maxY = -1e30f;
            for (const Vector3f& p : clipped)
            {
                minX = std::fmin(minX, Dot(p, right));
                maxX = std::fmax(maxX, Dot(p, right));
                minY = std::fmin(minY, Dot(p, up));
                maxY = std::fmax(maxY, Dot(p, up));
            }
        }
        const float width = maxX - minX, height = maxY - minY;
        float cx = 0.5f * (minX + maxX), cy = 0.5f * (minY + maxY);
        // Texel snapping keeps the map from shimmering as the camera moves.
        const float texelX = tileWidth > 0 ? width / float(tileWidth) : 0.0f;
        const float texelY = tileHeight > 0 ? height / float(tileHeight) : 0.0f;
        // Drops the part of the centre that is not a whole number of texels: a window 20.48 wide
        // on 2048 texels has texels of 0.01, so a centre at 3.127 moves to 3.12. fmod keeps the
        // sign, so negative centres also move towards zero.
        if (texelX > 0.0f)
            cx -= std::fmod(cx, texelX);
        if (texelY > 0.0f)
            cy -= std::fmod(cy, texelY);
        // With depths from 2 to 42 the half depth is 20 and the eye stands 22 before the centre.
        // The near plane is then at 2, exactly where the content starts, and the far plane at 44,
        // with 2 to spare.
        const float halfDepth = 0.5f * (maxZ - minZ);
        const float cz = Dot(eyeBase, forward) + 0.5f * (minZ + maxZ);
        // World position of the snapped centre: the light basis is orthonormal.
        const Vector3f centerWorld = right * cx + up * cy + forward * cz;
        const Vector3f eye = centerWorld - forward * (1.1f * halfDepth);
        Matrix4x4f lightToWorld;
        lightToWorld.SetPositionAndOrthoNormalBasis(eye, right, up, forward);
        // Views look down -z.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f worldToLight;
        InvertMatrix3x4(lightToWorld, worldToLight);
        info.viewMatrix = flip * worldToLight;
        info.nearPlane = 0.1f * halfDepth;
        info.farPlane = 2.2f * halfDepth;
        info.projMatrix.SetOrtho(-0.5f * width, 0.5f * width, -0.5f * height, 0.5f * height, info.nearPlane, info.farPlane);
        info.enabled = true;

        // Shrinks the 0..1 texture range into the cascade's tile. Of four cascades, number 1
        // covers x 0.5 to 1 and y 0 to 0.5. The column and row must match the viewport chosen in
        // the drawing loop.
        Matrix4x4f tile;
        tile.SetIdentity();
        const int column = c % columns, row = c / columns;
        tile.Get(0, 0) = 1.0f / float(columns);
        tile.Get(1, 1) = 1.0f / float(rows);
        tile.Get(0, 3) = float(column) / float(columns);
        tile.Get(1, 3) = float(row) / float(rows);
        outMatrices[c] = tile * TextureBiasMatrix() * info.projMatrix * info.viewMatrix;
        if (stable)
            cullData.splitSphereCentersAndSquaredRadii[c] =
                Vector4f(info.sphereCenter.x, info.sphereCenter.y, info.sphereCenter.z, info.sphereRadius * info.sphereRadius);
    }
    // Needs all the cascades finished and must come before the first draw, which picks its casters
    // by these bits.
    ComputeCascadeCasterMasks(casters, infos, cascadeCount, light, cullData);

    for (int c = 0; c < cascadeCount; ++c)
    {
        const ShadowCascadeInfo& info = infos[c];
        if (!info.enabled)
            continue;
        device.SetProjectionMatrix(info.projMatrix.m_Data);
        device.SetViewMatrix(info.viewMatrix.m_Data);
        // Has to follow SetProjectionMatrix, since it reads the depth scale from the matrix as the
        // device holds it. Multiplying by it turns a bias in world units into depth units, so the
        // bias means the same length in cascades of different depth.
        const float p22 = device.GetDeviceProjectionMatrix()[10];
        SetVector("velmo_LightShadowBias", Vector4f(-p22 * settings.m_Bias, 1.0f, 0.0f, 0.0f));
        SetShadowProjectionParams(info.nearPlane, info.farPlane);
        const int column = c % columns, row = c / columns;
        int x = column * tileWidth, y = row * tileHeight, w = tileWidth, h = tileHeight;
        // A single map keeps a border of one texel at the cleared depth: a 1024 map is drawn into
        // 1022x1022 starting at (1, 1). The clear ran over the full target before this viewport
        // was set.
        if (cascadeCount == 1)
        {
            x += 1;
            y += 1;
            w -= 2;
            h -= 2;
        }
        device.SetViewport(x, y, w, h);
        DrawShadowCasters(c, casters, parts, cullData);
    }
}
} // namespace

namespace
{
// notifyScene: the candidates are the renderer scene's lists (0 static, 1 dynamic).
RenderTexture* RenderShadowMapImpl(ShadowCullData& cullData, Light& light, const Rectf& lightRect,
                                   const MinMaxAABB& receiverBounds, bool excludeLightmapped,
                                   const ShadowCandidateLists& candidates, bool notifyScene,
                                   Matrix4x4f outShadowMatrices[kMaxShadowCascades])
{
    // Zeroed before any early return, so the caller never sees a previous light's matrices along
    // with a null map. Null means no shadow map: no receivers, no device or pool, no budget, no
    // casters or no texture.
    for (int i = 0; i < kMaxShadowCascades; ++i)
        outShadowMatrices[i].SetZero();
    if (IsMinMaxEmpty(receiverBounds))
        return nullptr;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr || !IsGfxDevicePresent())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = gGraphicsCaps;
    const ShadowSettings& settings = light.GetShadows();
    const int type = light.GetType();
    const ShadowQuality quality = GetCurrentShadowQuality();
    const int resolution = std::clamp(light.GetShadowResolution(), 0, 3);

    // Cascades and their splits.
    cullData.shadowCascadeCount =
        GetShadowCascadeCount(type, cullData.orthographic, quality.shadowCascades, int(device.GetRenderer()));
    // Starts from a fresh set and recomputes it per light, because the record is reused for
    // several lights. The order matters: the extension reads what the split calculation wrote.
    cullData.splits = ShadowCascadeSplits();
    CalculateShadowCascadeSplits(cullData.projectionNear, cullData.shadowDistance, cullData.shadowCascadeCount,
                                 cullData.splits);
    ExtendShadowCascadeSplits(cullData.shadowCascadeCount, cullData.splits);
    // A squared distance can't be below minus infinity, so unused cascades contain no point. The
    // directional drawing overwrites the entries it uses.
    for (int i = 0; i < kMaxShadowCascades; ++i)
        cullData.splitSphereCentersAndSquaredRadii[i] = Vector4f(0.0f, 0.0f, 0.0f, -INFINITY);
    cullData.resolutionShift = 3 - resolution;

    // Size, format and budget.
    ShadowMapSizeInput size;
    size.lightType = type;
    size.viewWidth = cullData.viewWidth;
    size.viewHeight = cullData.viewHeight;
    size.rectWidth = lightRect.width;
    size.rectHeight = lightRect.height;
    size.resolutionIndex = resolution;
    size.videoMemoryMB = caps.videoMemoryMB;
    size.maxRenderTextureSize = caps.maxRenderTextureSize;
    size.maxCubeMapSize = caps.maxCubeMapSize;
    int width = CalculateShadowMapSize(size);
    // Two cascades sit side by side, so half the height gives square tiles: 2048x1024 holds two of
    // 1024.
    int height = cullData.shadowCascadeCount == 2 ? width / 2 : width;
    const bool cube = type == kLightPoint;
    if (cube && !caps.hasRenderToCubemap)
        return nullptr;
    const int format = ChooseShadowMapFormat(type, caps);
    const int budget = CalculateShadowMemoryBudgetKB(caps.videoMemoryMB, RenderTexture::GetTotalMemory());
    // May shrink the map considerably; the drawing reads the size back from the texture, not from
    // the first calculation.
    if (!FitShadowMapToBudget(width, height, format, cube, budget))
        return nullptr;

    // Casters first: a light without any needs no texture at all.
    ShadowLightData lightData;
    GetShadowLightData(light, lightData);
    ShadowCasterIndexLists indices;
    CullShadowCasters(lightData, cullData, excludeLightmapped, candidates, indices);
    ShadowCasters casters(kMemTempAlloc);
    ShadowCasterParts parts(kMemTempAlloc);
    casters.reserve(64);
    parts.reserve(64);
    MinMaxAABB casterBounds;
    CollectShadowCasters(lightData, cullData, candidates, indices, casterBounds, casters, parts);
    // The indices are meaningful to the scene just when the candidates are its own lists. The
    // notice goes out before the check for no casters, so it does not depend on a map being made.
    if (notifyScene)
        if (RendererScene* scene = GetRendererScenePtr())
            scene->NotifyVisible(indices.lists[0].data(), int(indices.lists[0].size()), indices.lists[1].data(),
                                 int(indices.lists[1].size()));
    if (casters.empty())
        return nullptr;

    RenderTexture* map = pool->GetTempBuffer(width, height, kDepthFormat16, format, cube ? UInt32(kTempBufferCubemap) : 0u,
                                             kTempBufferReadWriteLinear, 1);
    if (map == nullptr)
        return nullptr;
    // Soft shadows, native maps and devices that filter shadow maps themselves use bilinear
    // sampling; a device marked as faulty in this respect gets nearest regardless.
    const bool bilinear = (format == kRTFormatShadowMap || settings.m_Type == kShadowSoft ||
                           caps.hasNativeShadowMapFiltering) &&
                          !caps.buggyBilinearShadowSampling;
    map->SetFilterMode(bilinear ? kTexFilterBilinear : kTexFilterNearest);
    map->ApplySettings();
    // A pooled texture may lack its device surface. If it can't be created it has to go back to
    // the pool here, as the caller receives null and could not release it.
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTempBuffer(map);
        return nullptr;
    }

    // Wireframe would leave holes in the casters, so it is switched off while the map is drawn.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    RenderTexture* previousTarget = RenderTexture::GetActive();
    int previousViewport[4];
    device.GetViewport(previousViewport);
    const SavedDeviceMatrices saved(device);
    // The directional fit measures from the casters' box, so it needs a usable one even if no
    // caster contributed bounds.
    if (casterBounds.IsEmpty())
        casterBounds = receiverBounds;
    // Point lights are not given the matrices, which therefore stay zero; their receivers work
    // from the light's position and range.
    if (type == kLightPoint)
        RenderPointShadow(*map, lightData, casters, parts, cullData);
    else if (type == kLightSpot)
        RenderSpotShadow(*map, lightData, settings, casters, parts, cullData, outShadowMatrices);
    else
        RenderDirectionalShadow(*map, lightData, settings, receiverBounds, casterBounds, casters, parts, cullData,
                                outShadowMatrices);
    saved.Restore(device, true);
    device.SetWireframe(wireframe);
    // The caller's target again, so that releasing the map never releases the active target.
    RenderTexture::SetActive(previousTarget);
    // Comes after the target switch because setting a target also sets the viewport: the spot and
    // point drawing rely on that and set none themselves.
    device.SetViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    return map;
}
} // namespace

RenderTexture* RenderShadowMap(ShadowCullData& cullData, Light& light, const Rectf& lightRect,
                               const MinMaxAABB& receiverBounds, bool excludeLightmapped,
                               const ShadowCandidateLists& candidates, Matrix4x4f outShadowMatrices[kMaxShadowCascades])
{
    // The candidates here are the caller's own lists, so the renderer scene is not notified of
    // indices that may not refer to it.
    return RenderShadowMapImpl(cullData, light, lightRect, receiverBounds, excludeLightmapped, candidates, false,
                               outShadowMatrices);
}

// ---------------------------------------------------------------------------
// From an active light

RenderTexture* RenderShadowMap(ShadowCullData& cullData, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                               bool excludeLightmapped, const ShadowCandidateLists& candidates,
                               Matrix4x4f outShadowMatrices[kMaxShadowCascades])
{
    if (light.light == nullptr)
    {
        // Keeps the same promise as the other null results: no map, and zeroed matrices.
        for (int i = 0; i < kMaxShadowCascades; ++i)
            outShadowMatrices[i].SetZero();
        return nullptr;
    }
    return RenderShadowMap(cullData, *light.light, light.screenRect, receiverBounds, excludeLightmapped, candidates,
                           outShadowMatrices);
}

RenderTexture* RenderShadowMap(ShadowCullData& cullData, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                               bool excludeLightmapped, Matrix4x4f outShadowMatrices[kMaxShadowCascades])
{
    ShadowCandidateLists candidates;
    // Borrows the scene's lists by pointer, so the culling parameters must stay alive during the
    // call. Without them the candidate lists stay empty.
    if (const CullingParameters* parameters = cullData.sceneCullParameters)
    {
        for (int i = 0; i < kShadowCandidateListCount && i < kCullingListCount; ++i)
        {
            candidates.lists[i].bounds = parameters->nodeLists[i].bounds;
            candidates.lists[i].nodes = parameters->nodeLists[i].nodes;
            candidates.lists[i].count = parameters->nodeLists[i].count;
        }
        candidates.lodMasks = parameters->lodMasks;
        candidates.lodMaskCount = parameters->lodMaskCount;
    }
    if (light.light == nullptr)
    {
        for (int i = 0; i < kMaxShadowCascades; ++i)
            outShadowMatrices[i].SetZero();
        return nullptr;
    }
    // These candidates come from the scene's own culling, so the scene is told which of them the
    // shadow pass uses.
    return RenderShadowMapImpl(cullData, *light.light, light.screenRect, receiverBounds, excludeLightmapped, candidates,
                               true, outShadowMatrices);
}

// ---------------------------------------------------------------------------
// Soft shadows: the screen-space blur


namespace
{
// Made once from the named hidden shader and kept (by ID: the material may go with a reload).
Material* GetBlurMaterial(const char* shaderName, SInt32& instanceID)
{
    // Looks the material up by ID on each call, so one destroyed in the meantime gives null
    // instead of a dangling pointer.
    if (instanceID != 0)
        if (Material* material = dynamic_cast<Material*>(Object::IDToPointer(instanceID)))
            if (material->GetShader() != nullptr) // an unloaded shader gets a new material
                return material;
    // Forgets the old ID first. If no shader or material is found it stays 0, and the next call
    // tries again.
    instanceID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->LookupShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateForShader(shader, 13);
    if (material != nullptr)
        instanceID = material->GetInstanceID();
    return material;
}

// Eight sample positions scattered around the centre, each coordinate below one texel in size. The
// spread scales them before use.
const float kBlurOffsets[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                  {0.59923f, -0.8810998f},  {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},
                                  {0.9541f, -0.130284f},    {-0.455428f, 0.317178f}};
} // namespace

// Draws the screen shadow map through a blur shader into a new pooled texture. On success the
// input goes back to the pool and the new texture is returned; on any failure the input itself is
// returned, still taken. Either way the caller continues with, and later releases, the returned
// texture alone.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* screenShadowMap, float farPlane, float softness,
                                      float softnessFade)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (screenShadowMap == nullptr || pool == nullptr || !IsGfxDevicePresent())
        return screenShadowMap;
    static SInt32 s_Plain = 0, s_Rotated = 0;
    Material* rotated = GetBlurMaterial("Hidden/Shadow-ScreenBlurRotated", s_Rotated);
    Material* material = nullptr;
    // Prefers the rotated blur where the device supports its shader, with the softness reduced to
    // 0.8 of its value; otherwise it uses the plain blur at full softness.
    if (rotated != nullptr && rotated->GetShader() != nullptr && rotated->GetShader()->IsSupported())
    {
        material = rotated;
        softness *= 0.8f;
    }
    else
        material = GetBlurMaterial("Hidden/Shadow-ScreenBlur", s_Plain);
    if (material == nullptr)
        return screenShadowMap; // no blur shader: hard-edged but shadowed

    const float invFar = farPlane != 0.0f ? 1.0f / farPlane : 0.0f;
    // Distances are divided by the far plane, matching depth stored as a 0..1 fraction: with a far
    // plane of 1000 and a fade of 1, the values are 0.0002 and 0.004.
    SetVector("velmo_ShadowBlurParams", Vector4f(0.2f * invFar, 4.0f * invFar * softnessFade, 0.0f, 0.0f));
    screenShadowMap->SetFilterMode(kTexFilterNearest);

    const int width = screenShadowMap->GetWidth(), height = screenShadowMap->GetHeight();
    RenderTexture* target = pool->GetTempBuffer(width, height, kDepthFormatNone, kRTFormatARGB32);
    if (target == nullptr)
        return screenShadowMap;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    RenderTexture::SetActive(target);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kClearColor, white, 1.0f, 0);

    const float spread = CalculateShadowBlurSpread(float(width), float(height), softness);
    static const char* const kOffsetNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                                "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
    // Converts texels to texture coordinates, separately per axis so that the pattern stays
    // undistorted on wide screens. With a spread of 2 at a width of 1280, the offset 0.9541
    // becomes about 0.0015.
    for (int i = 0; i < 8; ++i)
        SetVector(kOffsetNames[i], Vector4f(spread * kBlurOffsets[i][0] / float(width),
                                            spread * kBlurOffsets[i][1] / float(height), 0.0f, 0.0f));
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, screenShadowMap);

    const SavedDeviceMatrices saved(device);
    Matrix4x4f ortho, identity;
    // Maps 0..1 across the whole target, so the quad's corners can double as its texture
    // coordinates. Its depth of 0.1 lies within the -1 to 100 range.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho.m_Data);
    device.SetViewMatrix(identity.m_Data);
    device.SetWorldMatrix(identity.m_Data);
    if (material->SetPass(0) != nullptr && device.ImmediateBegin(kPrimitiveQuads))
    {
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
        {
            device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // Must follow the draw, which samples this texture; once released, the pool may hand it to
    // someone else.
    pool->ReleaseTempBuffer(screenShadowMap);
    // Matrices and wireframe are put back, but the blurred target remains the active one when the
    // function returns.
    saved.Restore(device, true);
    device.SetWireframe(wireframe);
    return target;
}
