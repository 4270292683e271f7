#pragma once
// One alternative implementation of a shader: an ordered list of shared passes
// and what renderers ask of it (its render paths, shadow passes, level of
// detail, queue). The runtime shader owns its subshaders; a subshader holds
// one reference on each of its passes. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"

namespace ShaderKit
{
// Bits of renderPaths.
enum RenderPathBits : int
{
    kRenderPathVertexLit = 1,
    kRenderPathVertexLightmapped = 2,
    kRenderPathForward = 4,
    kRenderPathDeferred = 8,
};

class SubShader
{
public:
    SubShader() = default;
    // Drops one reference of every pass.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A new subshader with the same passes (each gains a reference), tags,
    // channels, lod, shadow casting and shadow pass indices; the analysis
    // results start over. The caller owns it.
    SubShader* Clone() const;

    // Appends the pass, taking over the caller's reference; passCount + 1.
    void AddPass(Pass* pass);
    // Puts the pass first, with a reference of its own; passCount + 1.
    void InsertPassFirst(Pass* pass);
    // Appends, in order, every pass named exactly name (adding a reference to each).
    void CollectPassesNamed(const char* name, size_t length, dynamic_array<Pass*>& out) const;

    // Removes the passes the device cannot run (console lines say which);
    // false when the subshader cannot be used.
    bool ValidatePasses(const PropertySheet& sheet);
    // channels = OR of the passes' vertex channels.
    void ComputeChannels(const PropertySheet* sheet);
    // Recomputes render paths, forward-add facts, shadow pass indices,
    // shadow casting and the queue from the passes and tags.
    void AnalyzePasses();
    // Index of the first of the first passCount passes with that light mode's tag, or -1.
    int FindPassWithLightMode(int lightMode) const;
    // The value of a tag, or -1.
    ShaderTag GetTag(ShaderTag tagName) const;

    // The passes' programs and texture combiners (device reload).
    void ReleaseGpuResources();

    int GetPassCount() const { return passCount; }
    Pass* GetPass(int index) const { return passes[size_t(index)]; }

    dynamic_array<Pass*> passes = dynamic_array<Pass*>(kMemShader);
    // The passes a material renders: the array's size less the unsupported
    // shadow passes, which stay in the array.
    int passCount = 0;
    ShaderTagMap tags;
    UInt32 channels = 0;
    dynamic_array<SInt32> stateProperties = dynamic_array<SInt32>(kMemShader);
    int lod = 0;
    int renderPaths = 0;
    bool hasForwardAdd = false;
    bool forwardAddShadows = false;
    bool onlyShadowPassesLeft = false;
    bool castShadows = true;
    int shadowCasterPass = -1;
    int shadowCollectorPass = -1;
    int queue = -1; // -1: the shader's queue
};

// The pass has a "LIGHTMODE" tag of "SHADOWCASTER" or "SHADOWCOLLECTOR".
bool IsShadowPass(const Pass& pass);
} // namespace ShaderKit
