#pragma once
// A shader pass: one way of drawing geometry (render state, up to five GPU
// programs or else fixed-function texture stages, tags such as its light
// mode), or a grab pass that copies the screen area into a temporary render
// texture published as a global texture property. Passes are shared by the
// subshaders that use them (fallbacks and UsePass) through a plain reference
// count: made with Create (count 1), destroyed by the Release that reaches 0.
// Main thread only.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/TextureBinding.h"
#include "Runtime/Shaders/ShaderKit/ShaderState.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

class RenderTexture;
class Shader;
struct TextureCombiners;

namespace ShaderKit
{
class ParsedShader;

enum PassType : SInt32
{
    kPassNormal = 0,
    kPassUse = 1, // a UsePass in the parse; such a runtime pass never draws
    kPassGrab = 2,
};

// Light modes: the index stored in bits 16 and up of lightModeAndOptions.
enum PassLightMode : int
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrePassBase = 6,
    kLightModePrePassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeCount = 10,
};
// "ALWAYS" ... "SHADOWCOLLECTOR"; null outside 0-9.
const char* GetLightModeName(int lightMode);

class Pass
{
public:
    // A new pass of the type with one reference (kMemShader).
    static Pass* Create(int type = kPassNormal);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_ReferenceCount; }
    // Drops a reference; the last one destroys the pass (its stages, programs, combiners).
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount; }

    // Sets everything the pass needs on the graphics device for the next draw
    // and returns the vertex channels to bind (the selected vertex variant's,
    // else the pass's own); null for a grab pass and a UsePass kind. stateKey
    // is the material's state hash; shader (may be null) is the asset drawn,
    // queued for the error shader when its programs cannot draw.
    const ChannelAssigns* ApplyPass(UInt32 stateKey, const PropertySheet& sheet, Shader* shader);

    // Whether the device can run the pass (the console says why not); makes the
    // texture combiners of a fixed-function pass on first success.
    bool IsSupported(const PropertySheet& defaults);
    // Light mode from the "LIGHTMODE" tag (error for an unknown value: 0), the
    // "SOFTVEGETATION" option from "REQUIREOPTIONS"; stored and the mode returned.
    int ReadLightModeTags();
    int GetLightMode() const { return lightModeAndOptions >> 16; }
    // The value of a tag, or -1.
    ShaderTag GetTag(ShaderTag tagName) const;

    // The vertex channels the pass needs (its channel mapping's sources and its
    // programs'); computes the fixed-function mapping on first use.
    UInt32 GetChannels(const PropertySheet* sheet);

    // MurmurHash2A of the pass's address (all 8 bytes), the keyword set and the
    // parameter values of the variants selected for the global keyword set.
    UInt32 ComputeProgramsHash(const ShaderKeywordSet& keywordSet, const PropertySheet* sheet) const;
    void GetOrCreateDeviceStates(SInt32 key, const PropertySheet* sheet) { state.GetOrCreateDeviceStates(key, sheet); }
    void CollectStateProperties(const PropertySheet* defaults, dynamic_array<SInt32>& shaderList)
    {
        state.CollectStateProperties(defaults, shaderList);
    }
    // The state's SetProgram; its channel mask is ORed into programChannels.
    UInt32 SetProgram(int type, Program* program);
    void ReleasePrograms() { state.ReleasePrograms(); }
    bool UsesShadowKeywords() const { return state.UsesShadowKeywords(); }
    // Drops the programs and deletes the device texture combiners (device reload).
    void ReleaseGpuResources();

    int GetStageCount() const { return int(stages.size()); }

    ShaderState state;
    ChannelAssigns channels;
    UInt32 programChannels = 0;
    EngineString name;
    SInt32 type = kPassNormal;
    // The fixed-function stages; the combiners point into this array, so it is
    // filled before IsSupported and not changed afterwards.
    dynamic_array<TextureBinding> stages = dynamic_array<TextureBinding>(kMemShader);
    TextureCombiners* combiners = nullptr;
    SInt32 lightModeAndOptions = 0;
    ShaderTagMap tags;
    SInt32 grabTextureName = -1; // -1: "_GrabTexture"
    PassPropertyNames propertyNames;

private:
    explicit Pass(int passType);
    ~Pass();
    friend void VelmoDelete<Pass>(Pass*, MemLabelId);

    const ChannelAssigns* ApplyNormalPass(UInt32 stateKey, const PropertySheet& sheet, Shader* shader);
    void ApplyGrabPass();

    int m_ReferenceCount = 1;
};

// What a pass needs of the shader assets when a fragment program of GLSL kind
// has no vertex program to go with: the error shader's runtime form, whose
// first pass's programs draw instead, and the queue that switches the drawn
// shader to the error shader after the frame. The shader asset installs them;
// without them nothing replaces the programs and nothing is queued.
struct ErrorShaderHooks
{
    const ParsedShader* (*getErrorRuntimeShader)() = nullptr;
    void (*queueForErrorShader)(Shader* shader) = nullptr;
};
void SetErrorShaderHooks(const ErrorShaderHooks& hooks);

// Returns the unnamed and every named grab texture to the temporary pool and
// empties the registry (the end of each camera's rendering).
void ReleaseGrabTextures();
// Empties the registry without returning anything (a level load destroyed them).
void ForgetGrabTextures();
// The registry, for tests: the unnamed grab texture and the named count.
RenderTexture* GetUnnamedGrabTexture();
int GetNamedGrabTextureCount();
} // namespace ShaderKit
