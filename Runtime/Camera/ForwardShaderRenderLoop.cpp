#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include <cmath>
#include "Runtime/Shaders/ShaderKit/Pass.h"

bool IsPassSuitable(UInt32 qualityOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                    bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights)
{
    if ((qualityOptions & requiredOptions) != requiredOptions)
        return false;
    if (vertexLitFallback)
    {
        switch (lightMode)
        {
        case ShaderKit::kLightModeAlways: return true;
        case ShaderKit::kLightModeVertex: return !lightmapped;
        case ShaderKit::kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
        case ShaderKit::kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
        }
    }
    switch (lightMode)
    {
    case ShaderKit::kLightModeAlways:
    case ShaderKit::kLightModeForwardBase: return true;
    case ShaderKit::kLightModeForwardAdd: return hasAdditiveLights;
    default: return false;
    }
}

UInt32 QuantizeCollectorDepth(float depth)
{
    if (!(depth > 0.0f)) // NaN too
        return 0;
    if (depth > 1.0f)
        return 0x3FFF;
    return static_cast<UInt32>(depth * 16383.0f) & 0x3FFF;
}

void DoForwardShaderRenderLoop(RenderLoop& context, const RenderQueueNode* nodes, size_t nodeCount, bool opaque,
                               bool disableBatching, RenderTexture* deferredShadowTexture,
                               const ActiveLights& activeLights, bool linearLighting, bool clearFirst)
{
}
