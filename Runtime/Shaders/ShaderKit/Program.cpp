/*
 * Owns the variants of one GPU program and picks the one that best fits a set of shader keywords.
 * AddSubProgram keeps or destroys what it is offered; GetMatchingSubProgram scores the kept
 * variants through FindBestVariant and remembers the result in an open-addressed hash table keyed
 * by the keyword mask. Adding a variant does not clear that table, so variants should all be in
 * place before the first lookup. The channel functions gather the vertex inputs over all variants,
 * because the keywords decide later which one draws.
 */
#include "Runtime/Shaders/ShaderKit/Program.h"
#include <bit>
#include <limits>
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Must be a power of two, since bucket positions are taken with a bit mask; doubling in
// GrowChoiceCache preserves this.
const size_t kProgramChoiceCacheStartBuckets = 32;
// With A and B requested, a variant for A scores 1, one without keywords 0, and one for A, B and C
// 2 - 16 = -14. A variant needing something not requested thus loses to a plain one unless it
// matches more than 16 keywords.
const int kProgramMissingKeywordCost = 16;

size_t ProgramChoiceBucket(UInt64 keys, size_t bucketCount)
{
    // The finalizer of MurmurHash3: every key bit reaches the low bits.
    keys ^= keys >> 33;
    keys *= 0xff51afd7ed558ccdull;
    keys ^= keys >> 33;
    keys *= 0xc4ceb9fe1a85ec53ull;
    keys ^= keys >> 33;
    return static_cast<size_t>(keys) & (bucketCount - 1);
}

void DestroyProgramVariant(ShaderKit::SubProgram* variant)
{
    // A present device has to destroy the variant itself; plain delete is for programs built
    // without one.
    if (IsGfxDevicePresent())
        GetGfxDevice().DestroySubProgram(variant);
    else
        delete variant;
}

// The keyword indices of the shadow keywords, looked up once.
UInt64 GetProgramShadowKeywordMask()
{
    static const UInt64 mask = [] {
        ShaderKeywordSet set;
        for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_CUBE", "SHADOWS_SCREEN"})
            set.Enable(ShaderKeywordRegistry::GetKeywordIndex(name));
        return set.GetMask();
    }();
    return mask;
}
} // namespace

namespace ShaderKit
{
Program::Program(int reservedCount, int shaderType) : ThreadSharedObject(kMemShader), m_ShaderType(shaderType)
{
    const size_t reserve = reservedCount > 0 ? static_cast<size_t>(reservedCount) : 0;
    m_Variants.reserve(reserve);
    m_KeywordMasks.reserve(reserve);
    m_ChoiceCache.resize_initialized(kProgramChoiceCacheStartBuckets, ChoiceBucket{0, nullptr, false});
}

Program::~Program()
{
    for (SubProgram* variant : m_Variants)
        DestroyProgramVariant(variant);
}

// Takes ownership in either case: a rejected variant is destroyed at once, so the caller must not
// use it afterwards. A null variant counts as rejected.
void Program::AddSubProgram(SubProgram* variant, const ShaderKeywordSet& keywordMask)
{
    m_AnyVariantOffered = true;
    // Renderer type 4 (and building without a device) keeps variants without a program.
    const bool anyText = !IsGfxDevicePresent() || GetGfxDevice().GetRenderer() == 4;
    GpuProgram* gpuProgram = variant != nullptr ? variant->GetGpuProgram() : nullptr;
    if (variant != nullptr && ((gpuProgram != nullptr && gpuProgram->IsSupported()) || anyText))
    {
        // The two arrays run in parallel; FindBestVariant and ComputeChannelsAndShadowFlag pair
        // them by index.
        m_Variants.push_back(variant);
        m_KeywordMasks.push_back(keywordMask);
        return;
    }
    m_SomeVariantRejected = true;
    if (variant != nullptr)
        DestroyProgramVariant(variant);
}

bool Program::IsSupported() const
{
    // A single rejected variant makes the whole program unsupported, even if others were kept.
    return (m_AnyVariantOffered || m_GpuProgramID != -1) && !m_SomeVariantRejected;
}

SubProgram* Program::FindBestVariant(const ShaderKeywordSet& keys) const
{
    const UInt64 requested = keys.GetMask();
    SubProgram* best = nullptr;
    int bestScore = std::numeric_limits<int>::min();
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        const UInt64 mask = m_KeywordMasks[i].GetMask();
        const int matched = std::popcount(requested & mask);
        const int missing = std::popcount(mask & ~requested);
        const int score = matched - kProgramMissingKeywordCost * missing;
        // The strict comparison lets the variant added first win a tie.
        if (score > bestScore)
        {
            best = m_Variants[i];
            bestScore = score;
        }
    }
    return best;
}

SubProgram* Program::GetMatchingSubProgram(const ShaderKeywordSet& keys)
{
    if (m_Variants.empty() && m_GpuProgramID == -1)
        return nullptr;
    const UInt64 key = keys.GetMask();
    const size_t mask = m_ChoiceCache.size() - 1;
    for (size_t at = ProgramChoiceBucket(key, m_ChoiceCache.size());; at = (at + 1) & mask)
    {
        // The search ends because the table is kept at most half full, so a free bucket exists.
        // The used flag marks occupancy since 0 is a valid key (no keywords) and a null choice can
        // be stored too.
        const ChoiceBucket& bucket = m_ChoiceCache[at];
        if (!bucket.used)
            break;
        if (bucket.keys == key)
            return bucket.variant;
    }
    SubProgram* chosen = FindBestVariant(keys);
    // Grows before inserting: with 32 buckets, 16 entries fit and the 17th doubles the table to
    // 64. The bucket is then searched anew, because positions depend on the table size.
    if ((m_ChoiceCount + 1) * 2 > m_ChoiceCache.size())
        GrowChoiceCache();
    const size_t grownMask = m_ChoiceCache.size() - 1;
    size_t at = ProgramChoiceBucket(key, m_ChoiceCache.size());
    while (m_ChoiceCache[at].used)
        at = (at + 1) & grownMask;
    m_ChoiceCache[at] = ChoiceBucket{key, chosen, true};
    ++m_ChoiceCount;
    return chosen;
}

void Program::GrowChoiceCache()
{
    dynamic_array<ChoiceBucket> old(kMemSTL);
    old.swap(m_ChoiceCache);
    m_ChoiceCache.resize_initialized(old.size() * 2, ChoiceBucket{0, nullptr, false});
    const size_t mask = m_ChoiceCache.size() - 1;
    for (const ChoiceBucket& bucket : old)
    {
        if (!bucket.used)
            continue;
        // Entries are placed again instead of copied across, as the larger mask can send a key to
        // a different bucket.
        size_t at = ProgramChoiceBucket(bucket.keys, m_ChoiceCache.size());
        while (m_ChoiceCache[at].used)
            at = (at + 1) & mask;
        m_ChoiceCache[at] = bucket;
    }
}

UInt32 Program::ComputeChannelsAndShadowFlag()
{
    const UInt64 shadowKeywords = GetProgramShadowKeywordMask();
    // Reset first, so the flag reflects the variants held now and not an earlier call.
    m_UsesShadowKeywords = false;
    UInt32 channels = 0;
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        if ((m_KeywordMasks[i].GetMask() & shadowKeywords) != 0)
            m_UsesShadowKeywords = true;
        channels |= m_Variants[i]->GetChannels().GetSourceMap();
    }
    return channels;
}

void Program::BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const
{
    // Texture coordinate sets 0-7 are components 5-12; later parameters have no set of their own.
    const int kFirstTexCoordComponent = 5;
    // The texture at index 7 binds component 12; from index 8 on no coordinate set is bound,
    // though a texture that needs the normal still binds it.
    const int kTexCoordComponentCount = 8;
    for (const SubProgram* variant : m_Variants)
    {
        const GpuProgramParameters* params = variant->GetParams(0);
        if (params == nullptr)
            continue;
        const dynamic_array<GpuProgramParameters::TextureParameter>& textures = params->GetTextureParams();
        for (size_t i = 0; i < textures.size(); ++i)
        {
            int dimension = 0;
            int texGen = 0;
            FindTextureDimensionAndTexGen(sheet, textures[i].name, dimension, texGen);
            if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
                channels.Bind(kShaderChannelNormal, ChannelAssigns::GetStandardComponent(kShaderChannelNormal));
            else if (texGen == kTexGenObject)
                continue;
            else if (i < size_t(kTexCoordComponentCount))
                channels.Bind(kShaderChannelTexCoord0, kFirstTexCoordComponent + int(i));
        }
    }
}
} // namespace ShaderKit
