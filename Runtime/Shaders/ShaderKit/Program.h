#pragma once
// A pass's GPU program of one shader type: its compiled variants, one per
// keyword combination the shader was compiled for, and the choice of the
// variant that best matches a keyword set (cached per set). Reference-counted
// (atomic); made with VELMO_NEW under kMemShader, holding one reference.
// Variants are added only while the shader is built, then never change, so a
// cached choice never goes stale. Choosing runs on the main thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace ShaderKit
{
class Program : public ThreadSharedObject
{
public:
    // Room for reservedCount variants; shaderType 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    Program(int reservedCount, int shaderType);
    // Asks the device to destroy every variant (deletes them without a device).
    ~Program() override;

    // Offers a compiled variant; the program takes it. It is kept when its GPU
    // program reports itself supported, or always on renderer type 4; otherwise
    // it is destroyed and the program records a rejected variant.
    void AddSubProgram(SubProgram* variant, const ShaderKeywordSet& keywordMask);
    // (A variant was offered or a GPU program id is set) and none was rejected.
    bool IsSupported() const;

    // The variant for keys (cached per set); null without variants.
    SubProgram* GetMatchingSubProgram(const ShaderKeywordSet& keys);
    // The best variant by score without the cache: per variant, requested
    // keywords it has minus 16 per keyword it has that is not requested; the
    // first of equal scores wins. Null without variants.
    SubProgram* FindBestVariant(const ShaderKeywordSet& keys) const;

    // Refreshes UsesShadowKeywords and answers the OR of every variant's source channels.
    UInt32 ComputeChannelsAndShadowFlag();
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    // For a fragment program without a vertex program: binds the texture
    // coordinates each variant's texture parameters read, by their texture
    // generation mode in sheet (normal for modes 1, 4, 5; none for 2; else
    // the first texture coordinates to the parameter's coordinate set).
    void BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const;

    int GetShaderType() const { return m_ShaderType; }
    // The pass state's GPU program id, -1 none; a set id makes the program supported without variants.
    int GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int id) { m_GpuProgramID = id; }
    bool HasRejectedVariants() const { return m_SomeVariantRejected; }

    size_t GetVariantCount() const { return m_Variants.size(); }
    SubProgram* GetVariant(size_t index) const { return m_Variants[index]; }
    const ShaderKeywordSet& GetVariantKeywords(size_t index) const { return m_KeywordMasks[index]; }
    // The number of keyword sets chosen for so far (each scored once).
    size_t GetCachedChoiceCount() const { return m_ChoiceCount; }

private:
    struct ChoiceBucket
    {
        UInt64 keys;
        SubProgram* variant;
        bool used;
    };
    void GrowChoiceCache();

    dynamic_array<SubProgram*> m_Variants = dynamic_array<SubProgram*>(kMemShader);
    dynamic_array<ShaderKeywordSet> m_KeywordMasks = dynamic_array<ShaderKeywordSet>(kMemShader);
    // Open addressing with its own occupancy flags, so every 64-bit key set is a valid key.
    dynamic_array<ChoiceBucket> m_ChoiceCache = dynamic_array<ChoiceBucket>(kMemSTL);
    size_t m_ChoiceCount = 0;
    SInt32 m_GpuProgramID = -1;
    SInt32 m_ShaderType;
    bool m_AnyVariantOffered = false;
    bool m_SomeVariantRejected = false;
    bool m_UsesShadowKeywords = false;
};
} // namespace ShaderKit
