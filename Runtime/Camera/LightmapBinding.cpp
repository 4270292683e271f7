/*
 * Selects the lightmap shader variant through global keywords and puts the lightmap textures and
 * tiling into the built-in shader parameters. An unusable lightmap index switches the keywords off
 * and leaves the parameters as they were. This state is global, so it holds for later draws until
 * the next call.
 */
#include "Runtime/Camera/LightmapBinding.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"

namespace
{
struct LightmapKeywords
{
    int off, on, dirOff, dirOn;
};

// The names are looked up once, on the first call, and the indices are reused for each later draw.
const LightmapKeywords& GetLightmapKeywords()
{
    static const LightmapKeywords keywords = {
        ShaderKeywordRegistry::GetKeywordIndex("LIGHTMAP_OFF"), ShaderKeywordRegistry::GetKeywordIndex("LIGHTMAP_ON"),
        ShaderKeywordRegistry::GetKeywordIndex("DIRLIGHTMAP_OFF"),
        ShaderKeywordRegistry::GetKeywordIndex("DIRLIGHTMAP_ON")};
    return keywords;
}

// A name without a built-in slot is skipped silently.
void BindBuiltinTexture(const char* name, TextureID id)
{
    const int slot = FindBuiltinTexEnvParam(name);
    if (slot >= 0)
        GetBuiltinShaderParamValues().GetTexEnvParam(slot).AssignTexture(id, kTexDim2D, nullptr, nullptr);
}
} // namespace

bool SetupLightmaps(const LightmapSettings& settings, int lightmapIndex, const Vector4f& tilingOffset,
                    bool vertexLitMode)
{
    const LightmapKeywords& keywords = GetLightmapKeywords();
    const LightmapTextureIDs* sets = settings.GetLightmapTextureIDs();
    // The index and null tests must come before the array read. A set whose first texture is 0
    // counts as no lightmap, even if the others exist.
    if (lightmapIndex < 0 || lightmapIndex >= settings.GetLightmapTextureIDCount() || sets == nullptr ||
        sets[lightmapIndex].ids[0] == 0)
    {
        g_ShaderKeywords.Enable(keywords.off);
        g_ShaderKeywords.Enable(keywords.dirOff);
        g_ShaderKeywords.Disable(keywords.on);
        g_ShaderKeywords.Disable(keywords.dirOn);
        return false;
    }

    // Each pair is switched both ways, since the previous draw may have left the opposite keyword
    // on.
    g_ShaderKeywords.Enable(keywords.on);
    g_ShaderKeywords.Disable(keywords.off);
    const bool directional = settings.GetLightmapsMode() == 2;
    g_ShaderKeywords.Enable(directional ? keywords.dirOn : keywords.dirOff);
    g_ShaderKeywords.Disable(directional ? keywords.dirOff : keywords.dirOn);

    const LightmapTextureIDs& set = sets[lightmapIndex];
    const TextureID black = GetBuiltinBlackTextureID();
    BindBuiltinTexture("velmo_Lightmap", set.ids[0]);
    // The second and third maps are optional; black makes a sample read as zero and replaces a
    // texture left from an earlier set.
    BindBuiltinTexture("velmo_LightmapInd", set.ids[1] != 0 ? set.ids[1] : black);
    BindBuiltinTexture("velmo_LightmapThird", set.ids[2] != 0 ? set.ids[2] : black);

    BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
    const int st = FindBuiltinVectorParam("velmo_LightmapST");
    if (st >= 0)
        values.SetVectorParam(st, tilingOffset);
    if (vertexLitMode)
    {
        // Holds the same scale and offset as a matrix: u becomes u * x + z and v becomes v * y +
        // w. With (0.5, 0.5, 0.25, 0), u = 1 maps to 0.75.
        Matrix4x4f matrix;
        matrix.SetIdentity();
        matrix.Get(0, 0) = tilingOffset.x;
        matrix.Get(1, 1) = tilingOffset.y;
        matrix.Get(0, 3) = tilingOffset.z;
        matrix.Get(1, 3) = tilingOffset.w;
        values.SetMatrixParam(kShaderMatLightmapMatrix, matrix);
    }
    return true;
}
