#pragma once
// LightmapSettings (class 157, a level manager in context slot 20): the
// scene's baked lightmaps, indexed by the lightmap index each renderer
// stores, its light probes and its lightmapping mode. Renderers bind the
// lightmap textures through the texture-ID cache; an additive scene load
// appends its lightmaps (at most 254 in all). Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include <type_traits>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

// One lightmap set: three instance IDs (12 bytes). The third texture is not
// serialized nor remapped; only appending copies it in.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> thirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The device textures of one lightmap set, in the order of its references
// (0 for a null or missing texture).
struct LightmapTextureIDs
{
    TextureID ids[3];
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, kLightmapSettingsClassID)
public:
    typedef NamedPPtr<"PPtr<LightProbes>"> LightProbesReference;
    // Appending stops there (254 entries, not 255).
    static constexpr int kMaxLightmaps = 254;

    LightmapSettings(MemLabelId label, int mode);
    ~LightmapSettings() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    // Rebuilds the texture-ID cache.
    void PostLoad(int mode) override;

    // The light probes object, or null.
    Object* GetLightProbes() const { return m_LightProbes.Dereference(); }
    // Mode 1 (dual lightmaps) and the forward flag.
    bool UseDualLightmapsInForward() const { return m_LightmapsMode == 1 && m_UseDualLightmapsInForward; }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the list and rebuilds the cache.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    // Appends the list (all three references) behind the current one, up to
    // kMaxLightmaps entries (the error names what is dropped), then rebuilds
    // the cache; nothing to append leaves the cache as it is.
    void AppendLightmaps(const dynamic_array<LightmapData>& lightmaps);

    // The cache renderers read: entry [index] for an index below the count.
    const LightmapTextureIDs* GetLightmapTextureIDs() const { return m_TextureIDCache.data(); }
    int GetLightmapTextureIDCount() const { return m_LightmapCount; }
    // Resolves every reference again (a destroyed texture gives 0).
    void RebuildTextureIDCache();

    LightProbesReference m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    SInt32 m_LightmapsMode = 1;
    SInt32 m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;

private:
    dynamic_array<LightmapTextureIDs> m_TextureIDCache;
    SInt32 m_LightmapCount = 0;
};

// The settings in context slot 20, or null.
LightmapSettings* GetLightmapSettingsPtr();

// The field lists stand here so that every transfer backend (the content
// builder's text ones too) can run them.
template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    if constexpr (std::is_same_v<TransferFunction, BinaryStreamReader>)
    {
        // A list stored in a resource image is consumed (its header) but
        // leaves the current list as it is: its elements hold references
        // that only the stream's own translation can resolve.
        if (transfer.GetCachedReader().HasActiveResourceImage())
        {
            dynamic_array<LightmapData> ignored;
            transfer.Transfer(ignored, "m_Lightmaps");
        }
        else
            transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    }
    else
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}
