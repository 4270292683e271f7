/*
 * Keeps the scene's lightmap list and the texture-ID cache derived from it in step. Loading,
 * replacing and a non-empty append end in RebuildTextureIDCache, which resolves the references to
 * device texture IDs, so a reader can index the cache without touching the Texture2D objects. Code
 * that changes m_Lightmaps directly has to call the rebuild itself.
 */
#include "Runtime/Textures/LightmapSettings.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS(LightmapSettings)

LightmapSettings::LightmapSettings(MemLabelId label, int mode) : LevelGameManager(label, mode) {}

LightmapSettings::~LightmapSettings() {}

void LightmapSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RebuildTextureIDCache();
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps.assign(lightmaps.begin(), lightmaps.end());
    RebuildTextureIDCache();
}

void LightmapSettings::AppendLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    const int current = static_cast<int>(m_Lightmaps.size());
    // The cap keeps the cast from turning negative, and the sum below is taken in 64 bits so that
    // it cannot overflow.
    int count = static_cast<int>(std::min<size_t>(lightmaps.size(), 0x7fffffff));
    if (current + static_cast<SInt64>(count) > kMaxLightmaps)
    {
        // With 250 entries present and 10 offered, room is 4 and the list ends at 254.
        // SetLightmaps does not cap its list, so current may already be past the limit; room is
        // then 0 and nothing is appended.
        const int room = std::max(kMaxLightmaps - current, 0);
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending "
                                 "only %i lightmaps. Objects that use lightmaps past that limit won't get proper "
                                 "lightmaps.",
                                 count, kMaxLightmaps, room)
                        .c_str());
        count = room;
    }
    if (count < 1)
        return;
    m_Lightmaps.resize(static_cast<size_t>(current) + count);
    std::copy(lightmaps.begin(), lightmaps.begin() + count, m_Lightmaps.begin() + current);
    RebuildTextureIDCache();
}

namespace
{
TextureID TextureIDOf(const PPtr<Texture2D>& reference)
{
    const Texture2D* texture = reference.Dereference();
    return texture != nullptr ? texture->GetTextureID() : 0;
}
} // namespace

void LightmapSettings::RebuildTextureIDCache()
{
    m_TextureIDCache.clear();
    m_TextureIDCache.resize(m_Lightmaps.size());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = m_Lightmaps[i];
        m_TextureIDCache[i] = {{TextureIDOf(data.m_Lightmap), TextureIDOf(data.m_IndirectLightmap),
                                TextureIDOf(data.thirdLightmap)}};
    }
    m_LightmapCount = static_cast<SInt32>(m_Lightmaps.size());
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerPtrFromContext(kLightmapSettingsSlot));
}
