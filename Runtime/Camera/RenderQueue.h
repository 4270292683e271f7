#pragma once
// The render loop's draw records: one RenderQueueNode per material slot of a
// visible renderer, the sort elements the per-path loops build (one per
// accepted pass, sorted instead of the records), the sort orders with all
// their tie-breaks, the batch keys and tests that decide whether consecutive
// draws join one BatchRenderer batch, and the per-object scale and LOD-fade
// set-up that precedes each draw. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/TransformType.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class GfxDevice;
class Material;
class Shader;
struct VisibleNode;
struct ForwardLightsBlock;
struct ActiveLight;

struct RenderQueueNode
{
    Material* material;
    SInt16 renderQueue;
    SInt16 subsetIndex;
    SInt16 subshaderIndex; // -1: the loop picks the shader's own for its path
    SInt16 materialSlot;
    SInt16 lightmapIndex; // the renderer's byte (255 none), compared unsigned
    SInt32 staticBatchKey; // 0 when not statically batched
    float sortDistance;
    float cameraDepth; // positive in front of the camera
    const VisibleNode* visibleNode;
    Shader* shader; // the replacement shader when one is used
    SInt16 sortingLayer;
    SInt16 sortingOrder;
};

typedef dynamic_array<RenderQueueNode> RenderQueue;

// One element per accepted pass; the loops sort these, never the records.
struct RenderQueueSortElement
{
    SInt32 index; // of the RenderQueueNode in its queue
    UInt32 key; // the loop's packed word (below)
};

// Packed word of the forward loop.
constexpr UInt32 kSortForwardPassIndexMask = 0xFF; // bits 0-7
constexpr int kSortForwardPassTypeShift = 8; // bits 8-15: the pass's light mode
constexpr UInt32 kSortForwardFirstPassBit = 1u << 24;
constexpr UInt32 kSortForwardMultiPassBit = 1u << 25;
// Packed word of the vertex-lit loop.
constexpr UInt32 kVertexLitPassIndexMask = 0xFF;
constexpr UInt32 kVertexLitFirstPassBit = 1u << 16;
constexpr UInt32 kVertexLitMultiPassBit = 1u << 17;

// The sort orders: strict weak orderings over elements of one queue. All but
// the deferred base-pass order end in the record index, so they are total.
void SortForwardOpaque(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue);
void SortForwardTransparent(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue);
void SortVertexLitOpaque(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue);
void SortVertexLitTransparent(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue);
// Sorts the opaque queue's records themselves (records that stay equal keep no order).
void SortDeferredBasePass(RenderQueue& queue);

// The comparisons behind the sorts (a before b), for loops that sort their own way.
bool ForwardOpaqueBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b, const RenderQueue& queue);
bool ForwardTransparentBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b,
                              const RenderQueue& queue);
bool VertexLitOpaqueBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b, const RenderQueue& queue);
bool VertexLitTransparentBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b,
                                const RenderQueue& queue);
bool DeferredBasePassBefore(const RenderQueueNode& a, const RenderQueueNode& b);

// The forward loop keeps one per element and the previous one.
struct ForwardBatchKey
{
    int rendererType;
    TransformType transformType;
    float inverseScale;
    float lodFade;
    const Material* material;
    const Shader* shader;
    int subshaderIndex; // the one actually used
    int passType;
    int passIndex;
    const ForwardLightsBlock* lightSetup; // into the frame's light data; null: none
    int receivesShadows;
    int lightmapIndex;
    float lightmapST[4]; // (1, 1, 0, 0) for a statically batched renderer
    UInt32 propertyBlockHash;
};

// The vertex-lit loop's key; the light list is a count followed by that many
// active-light pointers.
struct VertexLitBatchKey
{
    int rendererType;
    TransformType transformType;
    float inverseScale;
    float lodFade;
    const Material* material;
    const Shader* shader;
    int subshaderIndex;
    int passIndex;
    const SInt32* vertexLights; // null: none
    int lightmapIndex;
    float lightmapST[4];
    UInt32 propertyBlockHash;
};

// Tolerances of the batch tests (strictly less than).
constexpr float kBatchInverseScaleTolerance = 9.99999997e-7f;
constexpr float kBatchLightFadeTolerance = 9.99999997e-7f;
constexpr float kBatchLODFadeTolerance = 0.0625f;

// Whether a draw with newKey may join the batch of previousKey; the tests stop
// at the first difference. The same key object always batches.
bool CanBatchForward(const ForwardBatchKey& newKey, const ForwardBatchKey& previousKey);
bool CanBatchVertexLit(const VertexLitBatchKey& newKey, const VertexLitBatchKey& previousKey);

// Before each record's draw: the device's inverse scale, velmo_Scale =
// (0, 0, lodFade, inverseScale) and "ENABLE_LOD_FADE" on unless lodFade is 0.999 exactly.
void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float inverseScale);
