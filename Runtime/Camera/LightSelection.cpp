/*
 * Ranks the lights listed for one object and packs the result into a byte buffer as a header
 * followed by light pointers. Each light gets an importance, the list is sorted by it, and a
 * single walk in that order hands lights to the main slot, the pixel list, the vertex list or the
 * SH sums. Lights at the edge of a list get a blend factor taken from their neighbours'
 * importance, so a small change in ranking does not pop. Results are returned as byte offsets,
 * because a later append may move the buffer. The pointers refer to elements of lights.lights, so
 * that array must not be resized while a block is in use.
 */
#include "Runtime/Camera/LightSelection.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

namespace
{
float Luminance(const ColorRGBAf& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Places entry k between its two neighbours: near 0 when it is about to be overtaken by k + 1,
// near 1 when it ties with k - 1. Importances 5, 3, 2 give (3 - 2) / (5 - 2 + 0.001), about 0.33.
// It reads both neighbours, so FadeApplies must have accepted k first.
float FadeQuotient(const LightImportanceEntry* entries, int k)
{
    // The 0.001 keeps the divisor above zero when all three importances are equal.
    float q = (entries[k].importance - entries[k + 1].importance) /
              (entries[k - 1].importance - entries[k + 1].importance + 0.001f);
    // Written as a negated comparison so that a NaN quotient also becomes 0.
    if (!(q > 0.0f))
        q = 0.0f;
    return q > 1.0f ? 1.0f : q;
}

// Needs a neighbour on both sides of k within the considered entries. A gap of 1000 or more is the
// size of the render mode offsets added in GetLightImportance, and such a step gets no fade.
bool FadeApplies(const LightImportanceEntry* entries, int k, int considered)
{
    return k >= 1 && k < considered - 1 && (entries[k - 1].importance - entries[k + 1].importance) < 1000.0f;
}
} // namespace

float GetLightImportance(const ActiveLight& active, const Vector3f& objectCenter)
{
    const Light& light = *active.light;
    float importance = light.GetIntensity() * Luminance(light.GetColor());
    if (light.GetType() == kLightDirectional)
    {
        // A directional light with shadows outranks an equally bright one without them, 16 to 1.
        if (light.GetShadows().m_Type != 0)
            importance *= 16.0f;
    }
    else
    {
        const float range = light.GetRange();
        const float d2 = SqrMagnitude(light.GetWorldPosition() - objectCenter);
        // Falls off with squared distance relative to the range: 1 at the light, 1 / 7.25 at half
        // the range and 1 / 26 at the full range. It does not reach zero beyond the range; a range
        // of zero or less gives 0 and avoids the division.
        importance *= range > 0.0f ? 1.0f / (1.0f + d2 * 25.0f / (range * range)) : 0.0f;
    }
    // The offset lifts important lights above automatic ones and drops unimportant ones below them
    // as long as the brightness terms stay well under 1000.
    switch (active.renderMode)
    {
    case kLightRenderImportant: importance += 1000.0f; break;
    case kLightRenderNotImportant: importance -= 1000.0f; break;
    default: break;
    }
    return importance;
}

// The caller provides room for count entries. Each entry keeps the index into lights.lights, not
// the position in lightIndices, so it stays usable after sorting. std::sort is not stable, so
// lights of equal importance may come out in any order.
void SortLightsByImportance(LightImportanceEntry* entries, const int* lightIndices, int count,
                            const ActiveLights& lights, const Vector3f& objectCenter)
{
    for (int i = 0; i < count; ++i)
    {
        entries[i].index = lightIndices[i];
        entries[i].importance = GetLightImportance(lights.lights[size_t(lightIndices[i])], objectCenter);
    }
    std::sort(entries, entries + count,
              [](const LightImportanceEntry& a, const LightImportanceEntry& b) { return a.importance > b.importance; });
}

// Expects a unit vector, since the quadratic terms do not normalise. A zero vector leaves out[0]
// at 0.282095 and out[6] at about -0.3154, with the rest zero.
void EvaluateSHBasis(const Vector3f& d, float out[kSHCoefficientCount])
{
    out[0] = 0.282095f;
    out[1] = -0.488603f * d.y;
    out[2] = 0.488603f * d.z;
    out[3] = -0.488603f * d.x;
    out[4] = 1.092548f * d.x * d.y;
    out[5] = -1.092548f * d.y * d.z;
    out[6] = 0.946175f * (d.z * d.z - 1.0f / 3.0f);
    out[7] = -1.092548f * d.x * d.z;
    out[8] = 0.546274f * (d.x * d.x - d.y * d.y);
}

// Accumulates into sh, so the caller must have initialised it. The weight lets a caller add just a
// share of a light, as the pixel light fade does with 1 - fade.
void AddLightToSH(const ForwardLightObject& object, const Light& light, float sh[kSHCoefficientCount][3], float weight,
                  bool linearColorSpace)
{
    Vector3f direction(0.0f, 0.0f, 0.0f);
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
        direction = LightDirectionToLight(light);
    else
    {
        const Vector3f v = light.GetWorldPosition() - object.worldBounds.m_Center;
        const float length = Magnitude(v);
        // A light practically at the object's centre has no usable direction; the vector stays
        // zero instead of being divided by a tiny length.
        if (length > 1e-5f)
            direction = v / length;
        const float invScale = object.invScale != 0.0f ? object.invScale : 1.0f;
        // Squared half-diagonal of the local bounds after scaling, used as the object's squared
        // size. An invScale of 0 was replaced by 1 above to keep this division finite.
        const float s2 = SqrMagnitude(object.localBounds.m_Extent / invScale);
        const float range2 = light.GetRange() * light.GetRange();
        // An object larger than the light's reach is lit only in part, so the intensity shrinks:
        // range 2 and s2 16 give 4 / 16, a quarter.
        if (s2 > range2)
            intensity *= range2 / s2;
        // The distance is never taken as less than the object's size, so a light inside a large
        // object does not count as if it touched all of it.
        const float d2 = std::max(length * length, s2);
        intensity *= range2 > 0.0f ? 1.0f / (1.0f + d2 * 25.0f / range2) : 0.0f;
    }
    const ColorRGBAf color = GammaToActiveColorSpace(light.GetColor(), linearColorSpace);
    const float scale = intensity * 2.0f * weight * 2.956793f;
    float basis[kSHCoefficientCount];
    EvaluateSHBasis(direction, basis);
    for (int k = 0; k < kSHCoefficientCount; ++k)
    {
        sh[k][0] += color.r * scale * basis[k];
        sh[k][1] += color.g * scale * basis[k];
        sh[k][2] += color.b * scale * basis[k];
    }
}

size_t BuildForwardLightsBlock(dynamic_array<UInt8>& buffer, const int* lightIndices, int count,
                               const ActiveLights& lights, const ForwardLightObject& object,
                               const ForwardLightsSettings& settings)
{
    // A layer outside 0 to 31 gives an empty mask, which avoids an undefined shift and makes the
    // culling mask test below fail.
    const UInt32 layerBit = object.layer >= 0 && object.layer < 32 ? 1u << object.layer : 0u;
    const bool useProbes = object.lightProbeSH != nullptr;

    int considered = count;
    if (!settings.vertexLitPass)
    {
        // Cuts the list at the first off-screen light, so on-screen lights must come first in
        // lightIndices. The vertex-lit pass keeps the whole list.
        for (int i = 0; i < count; ++i)
            if (lights.lights[size_t(lightIndices[i])].offScreen)
            {
                considered = i;
                break;
            }
    }
    dynamic_array<LightImportanceEntry> entries(kMemTempAlloc);
    entries.resize_uninitialized(size_t(std::max(considered, 0)));
    SortLightsByImportance(entries.data(), lightIndices, considered, lights, object.worldBounds.m_Center);

    ForwardLightsBlock block;
    // Clears the SH sums that AddLightToSH adds to, and any padding bytes that are later copied
    // into the buffer.
    std::memset(&block, 0, sizeof(block));
    block.mainLight = nullptr;
    block.lightCount = 0;
    block.vertexLightCount = 0;
    block.lastAddLightBlend = 1.0f;
    block.lastVertexLightBlend = 1.0f;

    dynamic_array<const ActiveLight*> pixelLights(kMemTempAlloc);
    dynamic_array<const ActiveLight*> vertexLights(kMemTempAlloc);

    if (settings.vertexLitPass)
    {
        const int n = std::min(std::min(settings.deviceMaxLights, kMaxVertexLitLights), considered);
        for (int i = 0; i < n; ++i)
            vertexLights.push_back(&lights.lights[size_t(entries[size_t(i)].index)]);
    }
    else
    {
        // The camera's main light is taken from slot 0 of the active lights, whatever its
        // importance here. It is refused when its culling mask excludes the layer, when it has a
        // cookie, or when the object uses probes without dual lightmaps and the light's
        // lightmapping is automatic.
        if (lights.hasMainLight && !lights.lights.empty())
        {
            const ActiveLight& main = lights.lights[0];
            if ((main.cullingMask & layerBit) != 0 && !main.hasCookie &&
                !(useProbes && !settings.dualLightmaps && main.lightmappingMode == kLightmappingAuto))
                block.mainLight = &main;
        }
        // 3.5449078 is the reciprocal of the constant basis value 0.282095, so this coefficient
        // times that value gives back the ambient colour.
        block.sh[0][0] = settings.ambient.r * 3.5449078f;
        block.sh[0][1] = settings.ambient.g * 3.5449078f;
        block.sh[0][2] = settings.ambient.b * 3.5449078f;

        int lastAutoPixel = -1;
        for (int j = 0; j < considered; ++j)
        {
            const int index = entries[size_t(j)].index;
            const ActiveLight& active = lights.lights[size_t(index)];
            const int mode = active.renderMode;
            const bool lightmappedHere = settings.objectLightmapped && active.lightmappingMode == kLightmappingRealtimeOnly;
            // The main light chosen before the loop is not lit twice.
            if (index == 0 && block.mainLight == &active && !lightmappedHere)
                continue;
            // With no main light chosen yet, the most important directional light that qualifies
            // takes the slot. Later ones are treated like other lights.
            if (block.mainLight == nullptr && active.type == kLightDirectional && mode != kLightRenderNotImportant &&
                !active.hasCookie && !lightmappedHere)
            {
                block.mainLight = &active;
                continue;
            }
            // Important lights ignore the budget but use it up. With a budget of 2, one important
            // and two automatic lights, the second automatic light is no longer a candidate.
            const bool candidate = mode == kLightRenderImportant ||
                                   (mode == kLightRenderAuto && int(pixelLights.size()) < settings.pixelLightBudget);
            if (candidate && !settings.noAdditivePass)
            {
                pixelLights.push_back(&active);
                // Remembers the automatic light that took the last budgeted slot, the one that
                // would drop out first. It stays -1 when the budget is not filled or an important
                // light fills it.
                if (int(pixelLights.size()) == settings.pixelLightBudget && mode != kLightRenderImportant)
                    lastAutoPixel = j;
                continue;
            }
            // A lightmapped object takes nothing but its main and pixel lights; the rest are
            // dropped, not added to vertex lights or SH.
            if (settings.objectLightmapped)
                continue;
            if (active.type == kLightDirectional || vertexLights.size() == kMaxForwardVertexLights)
                AddLightToSH(object, *active.light, block.sh, 1.0f, settings.linearColorSpace);
            else
                vertexLights.push_back(&active);
        }

        // Counted before the fade below may put a pixel light into the vertex list as well, which
        // would count that light twice.
        const int listedAfterLoop = int(pixelLights.size() + vertexLights.size());
        bool capped = false;
        if (lastAutoPixel >= 0 && FadeApplies(entries.data(), lastAutoPixel, considered))
        {
            const float fade = FadeQuotient(entries.data(), lastAutoPixel);
            block.lastAddLightBlend = fade;
            // The share the pixel light loses is given to the cheaper treatment, so the total
            // stays even as the light crosses the budget edge.
            if (!settings.objectLightmapped)
            {
                const ActiveLight& active = lights.lights[size_t(entries[size_t(lastAutoPixel)].index)];
                if (active.type == kLightDirectional)
                    AddLightToSH(object, *active.light, block.sh, 1.0f - fade, settings.linearColorSpace);
                else
                {
                    // Goes in front because it outranks the lights already in the vertex list. If
                    // that makes five, the resize drops the least important one at the end.
                    vertexLights.insert(vertexLights.begin(), &active);
                    if (vertexLights.size() > kMaxForwardVertexLights)
                    {
                        vertexLights.resize_uninitialized(kMaxForwardVertexLights);
                        capped = true;
                    }
                }
            }
        }
        if (!vertexLights.empty())
        {
            // With 2 pixel and 4 vertex lights the list count is 6 and k is 5; when the insertion
            // pushed one out, k is 4. FadeApplies rejects a k without two neighbours.
            const int k = listedAfterLoop - 1 - (capped ? 1 : 0);
            if (FadeApplies(entries.data(), k, considered))
                block.lastVertexLightBlend = FadeQuotient(entries.data(), k);
        }
        if (useProbes)
            for (int k = 0; k < kSHCoefficientCount; ++k)
                for (int c = 0; c < 3; ++c)
                    block.sh[k][c] += object.lightProbeSH[k * 3 + c];
    }

    // Both counts must be set before GetTotalSize, which computes the bytes to reserve from them.
    block.lightCount = SInt32(pixelLights.size());
    block.vertexLightCount = SInt32(vertexLights.size());
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + block.GetTotalSize());
    std::memcpy(buffer.data() + offset, &block, sizeof(block));
    UInt8* list = buffer.data() + offset + sizeof(block);
    if (!pixelLights.empty())
        std::memcpy(list, pixelLights.data(), pixelLights.size() * sizeof(const ActiveLight*));
    // Vertex lights go directly after the pixel lights, where GetVertexLights looks for them.
    if (!vertexLights.empty())
        std::memcpy(list + pixelLights.size() * sizeof(const ActiveLight*), vertexLights.data(),
                    vertexLights.size() * sizeof(const ActiveLight*));
    return offset;
}

// Keeps the most important lights up to the smallest of the device limit, kMaxVertexLitLights and
// count. Off-screen lights are not cut here, and no SH or fade is computed.
size_t BuildVertexLightList(dynamic_array<UInt8>& buffer, const int* lightIndices, int count, const ActiveLights& lights,
                            const ForwardLightObject& object, int deviceMaxLights)
{
    dynamic_array<LightImportanceEntry> entries(kMemTempAlloc);
    entries.resize_uninitialized(size_t(std::max(count, 0)));
    SortLightsByImportance(entries.data(), lightIndices, count, lights, object.worldBounds.m_Center);
    // The outer max turns a negative limit or count into an empty list, so the size computed below
    // cannot wrap.
    const int n = std::max(0, std::min(std::min(deviceMaxLights, kMaxVertexLitLights), count));
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + sizeof(VertexLightList) + size_t(n) * sizeof(const ActiveLight*));
    VertexLightList header = {SInt32(n)};
    std::memcpy(buffer.data() + offset, &header, sizeof(header));
    for (int i = 0; i < n; ++i)
    {
        const ActiveLight* light = &lights.lights[size_t(entries[size_t(i)].index)];
        std::memcpy(buffer.data() + offset + sizeof(header) + size_t(i) * sizeof(light), &light, sizeof(light));
    }
    return offset;
}
