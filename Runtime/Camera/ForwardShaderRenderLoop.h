#pragma once
// The forward loop: draws one queue range of a camera (the opaque range, the
// transparent range, or the opaque objects the deferred path leaves over) with
// the shaders' forward passes, or their vertex-lit passes when a shader has no
// forward subshader. One run chooses each object's subshader, builds its light
// block, gathers the shadow receivers of each shadowed light, sorts the passes,
// renders the shadow maps, then draws with dynamic batching and calls the
// render-queue hooks between queues. Every array lives for one run; shadow maps
// are temporary render textures released before the run returns. Main thread
// only.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/BatchRenderer.h"

class Camera;
class Light;
class Material;
class RenderLoop;
class RenderTexture;
class Shader;
struct ActiveLight;
struct ActiveLights;
struct ForwardLightsBlock;
struct RenderQueueNode;
struct ShadowCullData;

// One per queue node, same index. A skipped node's record stays unfilled.
struct ForwardObjectRecord
{
    float inverseScale = 1.0f;
    float lodFade = 0.0f;
    SInt32 lightOffset = 0; // byte offset of the object's light block
    SInt32 subshader = -1;  // the subshader drawn
};

// Bits of ForwardPassEntry::word.
enum : UInt32
{
    kForwardPassIndexMask = 0xFFu,       // pass index within the subshader
    kForwardLightModeShift = 8,          // bits 8-15: the pass's light mode
    kForwardFirstPassBit = 0x1000000u,   // the object's first suitable pass
    kForwardMultiPassBit = 0x2000000u,   // the object has two or more suitable passes
};

struct ForwardPassEntry
{
    SInt32 object = 0; // queue-node index
    UInt32 word = 0;
};

// A light whose shadows fall on the run's objects, with its receivers' bounds.
struct ShadowedLightEntry
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowMap = nullptr; // null until rendered (or when none came back)
    Matrix4x4f shadowMatrix; // identity until set
    MinMaxAABB receiverBounds;
};

// One object of the screen-space shadow collection.
struct ShadowCollectorKey
{
    // bits 16-31 the mesh key's low 16 bits, 14-15 the transform type's low
    // two bits, 0-13 the quantised depth
    UInt32 key = 0;
    UInt32 materialHash = 0;
    SInt32 object = 0;
};

// The draw state of one pass entry; consecutive equal states share one pass
// application and one batch.
struct ForwardBatchState
{
    SInt32 rendererType = -1;
    SInt32 transformType = -1;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    Material* material = nullptr;
    Shader* shader = nullptr;
    SInt32 subshader = -1;
    SInt32 lightMode = 10; // no light mode has this number
    SInt32 pass = -1;
    const ForwardLightsBlock* lights = nullptr;
    SInt32 receivesShadows = -1;
    SInt32 lightmapIndex = -1;
    Vector4f lightmapScaleOffset = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    UInt32 customPropertiesHash = 0;
};

// Whether two draw states may share a pass application and a batch.
bool CanBatchTogether(const ForwardBatchState& a, const ForwardBatchState& b);

// Whether a pass is drawn: qualityOptions is the quality level's soft-vegetation
// flag, requiredOptions the pass's option bits.
bool IsPassSuitable(UInt32 qualityOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                    bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights);

// The 14-bit depth key of a clip-space depth: 0 below 0 (and for NaN), 0x3FFF above 1.
UInt32 QuantizeCollectorDepth(float depth);

// The built-in shader values a pass reads a light's shadows through.
void SetLightShadowProps(const Camera& camera, const Light& light, RenderTexture* shadowMap,
                         const Matrix4x4f& shadowMatrix, bool noShadowFade);

class ForwardShaderRenderLoop
{
public:
    ForwardShaderRenderLoop(RenderLoop& context, const RenderQueueNode* nodes, size_t nodeCount);
    ~ForwardShaderRenderLoop() = default;
    ForwardShaderRenderLoop(const ForwardShaderRenderLoop&) = delete;
    ForwardShaderRenderLoop& operator=(const ForwardShaderRenderLoop&) = delete;

    // Subshaders, light blocks, shadow receivers and pass entries of every node, then sorts.
    void Prepare(bool opaque, const ActiveLights& activeLights, bool linearLighting);
    // Shadow maps, then the sorted entries; releases the shadow maps it made.
    void PerformRendering(const ActiveLight* mainLight, RenderTexture* deferredShadowTexture,
                          const ShadowCullData* shadowCullData, bool disableBatching, bool sRGBWrite,
                          bool clearFirst);

    // Renders the entry's shadow map (collected into screen space for a directional light
    // where the device does that) and its shadow matrix.
    void RenderLightShadowMaps(ShadowedLightEntry& entry, ShadowCullData& cullData, bool softShadows,
                               bool dualForward, bool clearFirst);
    // Fills keys (one per collector object at most); the count written.
    int SortShadowCollectorObjects(ShadowCollectorKey* keys);
    // Draws the collector pass of every collector object into a screen-size texture;
    // releases shadowMap and returns the new texture.
    RenderTexture* CollectShadows(RenderTexture* shadowMap, const Light& light, const Matrix4x4f shadowMatrices[4],
                                  const float* splitDistances, const Vector4f* splitSpheres, bool softShadows,
                                  bool noShadowFade, bool clearFirst);

    const dynamic_array<ForwardObjectRecord>& GetObjectRecords() const { return m_ObjectRecords; }
    const dynamic_array<ForwardPassEntry>& GetPassEntries() const { return m_PassEntries; }
    const dynamic_array<ShadowedLightEntry>& GetShadowLights() const { return m_ShadowLights; }
    const dynamic_array<SInt32>& GetCollectorObjects() const { return m_CollectorObjects; }
    const ActiveLight* GetMainShadowLight() const { return m_MainShadowLight; }
    const MinMaxAABB& GetMainBounds() const { return m_MainBounds; }
    const UInt8* GetLightBlockData() const { return m_LightRecords.data(); }

private:
    const ForwardLightsBlock& LightBlockOf(int object) const;
    void SortPassEntries(bool opaque);

    RenderLoop& m_Context;
    const RenderQueueNode* m_Nodes;
    size_t m_NodeCount;
    dynamic_array<ForwardObjectRecord> m_ObjectRecords;
    dynamic_array<UInt8> m_LightRecords;
    dynamic_array<ForwardPassEntry> m_PassEntries;
    MinMaxAABB m_MainBounds;
    const ActiveLight* m_MainShadowLight = nullptr;
    dynamic_array<ShadowedLightEntry> m_ShadowLights;
    dynamic_array<SInt32> m_CollectorObjects;
    BatchRenderer m_Batch;
    bool m_SRGBWrite = false;
};

// The render loop's entry for one queue range. deferredShadowTexture is the deferred
// path's screen-space shadow texture of the main light (null otherwise); clearFirst
// clears the camera's target before drawing.
void DoForwardShaderRenderLoop(RenderLoop& context, const RenderQueueNode* nodes, size_t nodeCount, bool opaque,
                               bool disableBatching, RenderTexture* deferredShadowTexture,
                               const ActiveLights& activeLights, bool linearLighting, bool clearFirst);
