#pragma once
// The runtime form of a shader: its subshaders (owned) with their shared
// passes, the default property values, the render queue, the fallback name
// and named dependencies, and the choice of the active subshader (the first
// under the level-of-detail limit) and of one per rendering path. Made with
// VELMO_NEW under kMemShader (its subshaders too); the shader asset owns it.
// Main thread only.
#include <functional>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"

namespace ShaderKit
{
class PropertySheet;

enum : int
{
    kRenderPathCount = 4, // vertex-lit, vertex-lightmapped, forward, deferred
    kGeometryQueue = 2000,
};

struct ShaderDependency
{
    EngineString name;
    EngineString shaderName;
};

// The lookup of shaders by name that fallbacks and dependencies use: true when
// a shader of the name exists, with its runtime form (null when it has none).
typedef std::function<bool(const char* name, const ParsedShader*& runtime)> ShaderByNameLookup;

class ParsedShader
{
public:
    ParsedShader() = default;
    // Releases the defaults and deletes the subshaders (which release their passes).
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    // Analyses every subshader and picks the active one and the one per path
    // under the lod limit (lod, or the global maximum shader LOD when -1); sets
    // the queue and the projector flag from the active subshader's tags.
    void ChooseSubShader();

    // A tag's value: of the active subshader (activeOnly), else of the first
    // subshader that has it; -1 when none.
    ShaderTag GetTag(ShaderTag tagName, bool activeOnly) const;
    // The subshader's queue, or the shader's when that is -1.
    int GetSubShaderQueue(int index) const;
    // The shader name of the dependency, or null.
    const char* FindDependency(const char* dependencyName) const;
    // A new sheet copied from the defaults (an empty one without defaults), the caller's.
    PropertySheet* CreateDefaultSheetCopy() const;

    // Appends copies of the fallback shader's subshaders (console line when it is not found).
    void ResolveFallback(const ShaderByNameLookup& lookup);
    // Reports missing dependencies, deletes the subshaders that cannot run and
    // collects the channels and state properties of the others.
    void ResolveDependencies(const ShaderByNameLookup& lookup);

    // The programs and texture combiners of every pass (device reload).
    void ReleaseGpuResources();
    // Every pass's device states for the material's state key.
    void PrecreateDeviceStates(SInt32 key, const PropertySheet* sheet);

    int GetSubShaderCount() const { return int(subShaders.size()); }
    SubShader& GetSubShader(int index) const { return *subShaders[size_t(index)]; }
    SubShader& GetActiveSubShader() const { return *subShaders[size_t(activeSubShader)]; }
    // Takes over the subshader (made with VELMO_NEW under kMemShader).
    void AddSubShader(SubShader* subShader) { subShaders.push_back(subShader); }
    // Takes over one reference of the sheet (null: none); the previous one is released.
    void SetDefaults(PropertySheet* sheet);
    const PropertySheet* GetDefaults() const { return defaults; }

    std::vector<SubShader*> subShaders;
    int bestForPath[kRenderPathCount] = {-1, -1, -1, -1};
    int activeSubShader = 0;
    int queue = kGeometryQueue;
    int lod = -1; // -1: the global maximum shader LOD
    bool ignoreProjector = false;
    dynamic_array<SInt32> stateProperties = dynamic_array<SInt32>(kMemDynamicArray);
    PropertySheet* defaults = nullptr;
    EngineString customEditor;
    EngineString fallbackName;
    std::vector<ShaderDependency> dependencies;
};

// A queue text: a queue name ("Background" 1000, "Geometry" 2000, "AlphaTest"
// 2450, "Transparent" 3000, "Overlay" 4000, any case) with an optional signed
// offset ("Transparent+1"); false (queue unchanged) for anything else.
bool ParseQueue(const char* text, int& queue);
} // namespace ShaderKit
