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
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/BatchRenderer.h"

class Camera;
class Light;
class RenderTexture;
struct ActiveLight;
struct ActiveLights;
struct ForwardLightsBlock;
struct RenderLoop;
struct ShadowCullData;

// One per queue node, same index. A skipped node's record stays unfilled.
struct ForwardObjectRecord
{
    float inverseScale = 1.0f;
    float lodFade = 0.0f;
    SInt32 lightOffset = 0; // byte offset of the object's light block
    SInt32 subshader = -1;  // the subshader drawn
};

// One per suitable pass: index = queue-node index, key = the packed word
// (RenderQueue.h: pass index, light mode, first-pass and multi-pass bits).
typedef RenderQueueSortElement ForwardPassEntry;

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

// Whether a pass is drawn: qualityOptions is the quality level's soft-vegetation
// flag, requiredOptions the pass's option bits.
bool IsPassSuitable(UInt32 qualityOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                    bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights);

// The built-in shader values a pass reads a light's shadows through; the fade comes
// from the camera's shadow culling data.
void SetLightShadowProps(const ShadowCullData& cullData, const Light& light, RenderTexture* shadowMap,
                         const Matrix4x4f& shadowMatrix, bool noShadowFade);

class ForwardShaderRenderLoop
{
public:
    ForwardShaderRenderLoop(RenderLoop& context, RenderQueue& nodes);
    ~ForwardShaderRenderLoop() = default;
    ForwardShaderRenderLoop(const ForwardShaderRenderLoop&) = delete;
    ForwardShaderRenderLoop& operator=(const ForwardShaderRenderLoop&) = delete;

    // Subshaders, light blocks, shadow receivers and pass entries of every node, then sorts.
    // sRGB writing is on for the run when linearLighting and the camera renders to the back
    // buffer or an sRGB texture.
    void Prepare(bool opaque, const ActiveLights& activeLights, bool linearLighting);
    // Shadow maps, then the sorted entries; releases the shadow maps it made.
    void PerformRendering(const ActiveLight* mainLight, RenderTexture* deferredShadowTexture,
                          const ShadowCullData* shadowCullData, bool disableBatching, bool sRGBWrite,
                          bool clearFirst);
    bool GetSRGBWrite() const { return m_SRGBWrite; }

    // Renders the entry's shadow map (collected into screen space for a directional light
    // where the device does that) and its shadow matrix.
    void RenderLightShadowMaps(ShadowedLightEntry& entry, ShadowCullData& cullData, bool softShadows,
                               bool dualForward, bool clearFirst);
    // Fills keys (one per collector object at most); the count written.
    int SortShadowCollectorObjects(ShadowCollectorKey* keys);
    // Draws the collector pass of every collector object into a screen-size texture;
    // releases shadowMap and returns the new texture.
    RenderTexture* CollectShadows(RenderTexture* shadowMap, const Light& light, const Matrix4x4f shadowMatrices[4],
                                  const float splitDistances[5], const Vector4f splitSpheres[4], bool softShadows,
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
    bool IsReceiverHere(int object, bool anyShadows, const ShadowCullData* cullData) const;

    RenderLoop& m_Context;
    RenderQueue& m_Nodes;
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
// The arguments are the render loop's path-loop arguments, so it plugs in directly.
void DoForwardShaderRenderLoop(RenderLoop& context, RenderQueue& nodes, bool opaque, bool disableBatching,
                               RenderTexture* deferredShadowTexture, ActiveLights& activeLights, bool linearLighting,
                               bool clearFirst);
// The same over a range of records (copied into a queue of the run's own).
void DoForwardShaderRenderLoop(RenderLoop& context, const RenderQueueNode* nodes, size_t nodeCount, bool opaque,
                               bool disableBatching, RenderTexture* deferredShadowTexture, ActiveLights& activeLights,
                               bool linearLighting, bool clearFirst);
