#pragma once
// Per-object light selection: which of the camera's active lights light an
// object and how (one main directional light, per-pixel lights, up to four
// vertex lights, the rest folded into nine SH coefficients), ranked by
// importance so the hand-off between treatments fades. Blocks are appended
// to the render loop's byte buffer and read back by the forward light
// constants. Main thread, inside one camera's render loop.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct ActiveLight;
struct ActiveLights;
class Light;

constexpr int kSHCoefficientCount = 9;
constexpr int kSHFloatCount = 27;
constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

struct LightImportanceEntry
{
    SInt32 index;
    float importance;
};

// One object's lights. The light pointers (pixel lights, then vertex lights)
// follow the block in the buffer; they point into the camera's ActiveLights
// and live as long as it does.
struct ForwardLightsBlock
{
    float sh[kSHCoefficientCount][3];
    const ActiveLight* mainLight;
    SInt32 lightCount;       // pixel lights
    SInt32 vertexLightCount;
    float lastAddLightBlend;    // fade of the last automatic pixel light, 1 when none
    float lastVertexLightBlend; // fade of the last vertex light, 1 when none

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + lightCount; }
    // The block and its light list.
    size_t GetTotalSize() const
    {
        return sizeof(ForwardLightsBlock) + sizeof(const ActiveLight*) * size_t(lightCount + vertexLightCount);
    }
};
static_assert(offsetof(ForwardLightsBlock, mainLight) >= kSHFloatCount * sizeof(float), "the light pointers follow the SH");
// Room the render loop reserves per visible object (a block and three lights).
constexpr size_t kForwardLightsBlockReserve = sizeof(ForwardLightsBlock) + 3 * sizeof(const ActiveLight*);

// The object as light selection sees it (its cull record).
struct ForwardLightObject
{
    AABB worldBounds;
    AABB localBounds;
    float invScale = 1.0f;
    int layer = 0;
    // Interpolated light probes (27 floats) when the object uses them, else null.
    const float* lightProbeSH = nullptr;
};

struct ForwardLightsSettings
{
    bool objectLightmapped = false;
    bool dualLightmaps = false;
    bool vertexLitPass = false;
    int pixelLightBudget = 0;
    bool noAdditivePass = false;
    ColorRGBAf ambient = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f); // already in the active colour space
    int deviceMaxLights = 8;                                  // the device's fixed-function lights
    bool linearColorSpace = false;
};

// The importance of one listed light for an object centred at the point.
float GetLightImportance(const ActiveLight& light, const Vector3f& objectCenter);
// One entry per listed light, highest importance first.
void SortLightsByImportance(LightImportanceEntry* entries, const int* lightIndices, int count,
                            const ActiveLights& lights, const Vector3f& objectCenter);

// Appends one block; returns its offset in the buffer.
size_t BuildForwardLightsBlock(dynamic_array<UInt8>& buffer, const int* lightIndices, int count,
                               const ActiveLights& lights, const ForwardLightObject& object,
                               const ForwardLightsSettings& settings);
// The block at an offset the build returned.
inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<UInt8>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

void AddLightToSH(const ForwardLightObject& object, const Light& light, float sh[kSHCoefficientCount][3], float weight,
                  bool linearColorSpace);
// The nine basis values of a direction.
void EvaluateSHBasis(const Vector3f& direction, float out[kSHCoefficientCount]);

// The compact vertex-lit list: a count, then that many pointers.
struct VertexLightList
{
    SInt32 count;
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};
size_t BuildVertexLightList(dynamic_array<UInt8>& buffer, const int* lightIndices, int count, const ActiveLights& lights,
                            const ForwardLightObject& object, int deviceMaxLights);
