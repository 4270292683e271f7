/*
 * Works out the stencil values, masks and tests that let a deferred light pick its pixels without
 * reading object data. The base pass writes a reference value per object, holding lighting flags
 * and at most one layer bit from the LayerStencilMap. Each light then turns its culling mask into
 * excluded bits through the same map and tests them along with the flags. Both sides must
 * therefore use one map for the whole frame's buffer.
 */
#include "Runtime/Camera/DeferredStencilRules.h"

namespace
{
// Device compare functions and stencil operations by number.
enum : int
{
    kCompareEqual = 3,
    kCompareLessEqual = 4,
    kCompareGreater = 5,
    kCompareNotEqual = 6,
    kCompareAlways = 8,
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
    kStencilInvert = 5,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

void SetBothFaces(GfxStencilState& state, int func, int passOp, int failOp, int zFailOp)
{
    state.frontFunc = state.backFunc = func;
    state.frontPassOp = state.backPassOp = passOp;
    state.frontFailOp = state.backFailOp = failOp;
    state.frontZFailOp = state.backZFailOp = zFailOp;
}
} // namespace

void BuildLayerStencilMap(UInt32 mask, LayerStencilMap& out)
{
    // Layers get bits 3, 2, 1, 0 in ascending order: mask 0x500 gives layer 8 bit 3 and layer 10
    // bit 2. Later layers keep -1 yet still count, so count can exceed four.
    out.mask = int(mask);
    out.count = 0;
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        out.layerBit[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (given < 4)
            out.layerBit[layer] = 3 - given++;
        ++out.count;
    }
}

UInt32 ComputeLightExcludedLayers(const UInt32* cullingMasks, size_t count)
{
    UInt32 all = ~0u;
    // A zero mask is skipped, since it would mark all 32 layers as excluded. Masks 0xFFFFFFFF and
    // 0xFFFFFEFF return 0x100; an empty list returns 0.
    for (size_t i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            all &= cullingMasks[i];
    return ~all;
}

int LightExcludedStencilBits(const LayerStencilMap& map, UInt32 cullingMask)
{
    int bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && map.layerBit[layer] >= 0)
            bits |= 1 << map.layerBit[layer];
    return bits;
}

int PrePassBaseStencilRef(bool lightmappedForDrawing, bool probeLit, bool inShadowRange, int layerBit)
{
    int ref = lightmappedForDrawing ? kPrePassStencilDrawn
                                    : (probeLit ? kPrePassStencilDrawn : kPrePassStencilDrawn | kPrePassStencilRealtimeLit);
    if (!inShadowRange)
        ref |= kPrePassStencilNoShadows;
    if (layerBit >= 0)
        ref |= 1 << layerBit;
    return ref;
}

GfxStencilState PrePassBaseStencilState()
{
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = 255;
    // 0xEF leaves the bit of value 16 untouched by base pass draws.
    stencil.writeMask = 0xEF;
    SetBothFaces(stencil, kCompareAlways, kStencilReplace, kStencilKeep, kStencilKeep);
    return stencil;
}

int DeferredLightStencilPassCount(int lightmappingMode, bool singleOrDirectionalLightmaps)
{
    if (lightmappingMode == 0 || (lightmappingMode == 1 && singleOrDirectionalLightmaps))
        return 1;
    return 2;
}

int DeferredLightStencilBase(int lightmappingMode, bool singleOrDirectionalLightmaps, int pass)
{
    if (lightmappingMode == 0)
        return 0;
    if (lightmappingMode == 1 && singleOrDirectionalLightmaps)
        return 64;
    // Two-pass lights take pixels with the 64 bit first, then those without it.
    return pass == 0 ? 64 : 0;
}

DeferredLightPassState DeferredLightMarkingState(int excludedBits)
{
    DeferredLightPassState state;
    state.stencil.stencilEnable = true;
    state.stencil.readMask = 255;
    state.stencil.writeMask = kPrePassStencilLightVolume;
    // With culling off, a surface inside a closed convex volume fails depth against the back face
    // only, so the mark flips once. In front of the volume both faces fail and the flips cancel;
    // behind it neither fails.
    SetBothFaces(state.stencil, excludedBits == 0 ? kCompareAlways : kCompareNotEqual, kStencilKeep, kStencilKeep,
                 kStencilInvert);
    state.stencilRef = excludedBits | 0xC0;
    state.depth.depthWrite = false;
    state.depth.depthFunc = kCompareLessEqual;
    state.cullMode = kCullOff;
    return state;
}

DeferredLightPassState DeferredLightPassStateFor(int lightmappingMode, bool singleOrDirectionalLightmaps, int pass,
                                                 int excludedBits, bool marking, bool pointOrSpot, bool touchesNear,
                                                 bool touchesFar)
{
    DeferredLightPassState state;
    GfxStencilState& stencil = state.stencil;
    stencil.stencilEnable = true;
    // Excluded bits are read but stay zero in the reference, so a pixel carrying one fails the
    // equal test. With mode 1, pass 0 and excludedBits 8, the mask is 200 and the reference 192:
    // stencil 192 is lit, 200 is not.
    int readMask = excludedBits | (lightmappingMode == 0 ? 128 : 192);
    if (lightmappingMode != 0 && pass == 1)
        readMask |= kPrePassStencilNoShadows;
    int ref = DeferredLightStencilBase(lightmappingMode, singleOrDirectionalLightmaps, pass) + 128;
    int writeMask = 255;
    int op = kStencilKeep;
    if (marking)
    {
        // Only pixels inside the marked volume; the mark is cleared as it is lit.
        readMask |= kPrePassStencilLightVolume;
        ref |= kPrePassStencilLightVolume;
        writeMask = kPrePassStencilLightVolume;
        // Zeroing on every outcome also clears marks on rejected pixels, so another pass needs the
        // volume marked again.
        op = kStencilZero;
    }
    stencil.readMask = UInt8(readMask);
    stencil.writeMask = UInt8(writeMask);
    SetBothFaces(stencil, kCompareEqual, op, op, op);
    state.stencilRef = ref;
    state.depth.depthWrite = false;
    state.depth.depthFunc = kCompareLessEqual;
    state.cullMode = kCullBack;
    if (pointOrSpot && touchesNear && !touchesFar)
    {
        // The camera is inside the volume: its far side is what bounds the light.
        state.cullMode = kCullFront;
        state.depth.depthFunc = kCompareGreater;
    }
    return state;
}
