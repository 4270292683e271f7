/*
 * Maps the fixed names of engine-supplied shader values to slot numbers and back, and selects
 * which BuiltinShaderParamValues instance is current. A lookup by name searches sorted tables,
 * built on first use from the constant arrays and their aliases; a lookup by index reads the
 * constant arrays directly. Array position is the slot number, so the arrays, the aliases and the
 * header's slot enums must change together.
 */
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include <algorithm>
#include <cstring>

namespace
{
// Position is the slot: entry 8 is velmo_LightPosition0, as in kShaderVecLightPosition0. A list
// shorter than kBuiltinVectorCount would still compile and leave null names at its end, which the
// sort would pass to strcmp, so the count must change with the list.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "velmo_LightColor0", "velmo_LightColor1", "velmo_LightColor2", "velmo_LightColor3", "velmo_LightColor4",
    "velmo_LightColor5", "velmo_LightColor6", "velmo_LightColor7", "velmo_LightPosition0", "velmo_LightPosition1",
    "velmo_LightPosition2", "velmo_LightPosition3", "velmo_LightPosition4", "velmo_LightPosition5",
    "velmo_LightPosition6", "velmo_LightPosition7", "velmo_SpotDirection0", "velmo_SpotDirection1",
    "velmo_SpotDirection2", "velmo_SpotDirection3", "velmo_SpotDirection4", "velmo_SpotDirection5",
    "velmo_SpotDirection6", "velmo_SpotDirection7", "velmo_LightAtten0", "velmo_LightAtten1", "velmo_LightAtten2",
    "velmo_LightAtten3", "velmo_LightAtten4", "velmo_LightAtten5", "velmo_LightAtten6", "velmo_LightAtten7",
    "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange", "velmo_Ambient",
    "velmo_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "velmo_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar", "velmo_ShadowSplitSpheres0",
    "velmo_ShadowSplitSpheres1", "velmo_ShadowSplitSpheres2", "velmo_ShadowSplitSpheres3",
    "velmo_ShadowSplitSqRadii", "velmo_ShadowFadeCenterAndType", "velmo_SHAr", "velmo_SHAg", "velmo_SHAb",
    "velmo_SHBr", "velmo_SHBg", "velmo_SHBb", "velmo_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime",
    "velmo_DeltaTime", "velmo_4LightPosX0", "velmo_4LightPosY0", "velmo_4LightPosZ0", "velmo_4LightAtten0",
    "velmo_LightmapST", "velmo_FogStart", "velmo_FogEnd", "velmo_FogDensity", "velmo_FogColor",
    "velmo_ColorSpaceGrey", "velmo_NPOTScale", "velmo_CameraWorldClipPlanes0", "velmo_CameraWorldClipPlanes1",
    "velmo_CameraWorldClipPlanes2", "velmo_CameraWorldClipPlanes3", "velmo_CameraWorldClipPlanes4",
    "velmo_CameraWorldClipPlanes5", "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize",
    "grey_TexelSize", "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "velmo_Lightmap_TexelSize", "velmo_LightmapInd_TexelSize", "velmo_LightmapThird_TexelSize",
    "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize",
    "velmo_RandomRotation16_TexelSize", "_glesFFColor", "_glesTextureEnvColor0", "_glesTextureEnvColor1",
    "_glesTextureEnvColor2", "_glesTextureEnvColor3", "_glesTextureEnvColor4", "_glesTextureEnvColor5",
    "_glesTextureEnvColor6", "_glesTextureEnvColor7", "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient",
    "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference", "_glesFogColor", "_glesFogParams",
};

const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "velmo_MatrixV", "glstate_matrix_projection", "velmo_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "velmo_LightmapMatrix", "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
};

// gray and grey are separate slots (3 and 4), not aliases. Slots 0 to 11 run parallel to the
// vectors from white_TexelSize on (slot i, vector 85 + i), but the last two don't: _DitherMaskLOD
// is 12 here and its texel size is vector 99.
const char* const kTexEnvNames[kBuiltinTexEnvCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "velmo_Lightmap", "velmo_LightmapInd", "velmo_LightmapThird", "_DitherMaskLOD", "velmo_RandomRotation16",
};

// Texture matrices 0 to 7 take slots 6 to 13, which puts _glesNormalMatrix at 14. Record 15 of a
// program is velmo_Scale, which has no entry here.
const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0",
    "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3", "glstate_matrix_texture4",
    "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7", "_glesNormalMatrix",
};

struct BuiltinNameEntry
{
    const char* name;
    int index;
};
// Second names for slots of kVectorNames: glstate_light2_position gives 10, the slot of
// velmo_LightPosition2 (8 + 2). Only lights 0 to 3 have them.
const BuiltinNameEntry kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3}, {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
    {"glstate_light2_position", 10}, {"glstate_light3_position", 11}, {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25}, {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};
const BuiltinNameEntry kMatrixAliases[] = {
    {"velmo_World2Shadow", 5}, {"velmo_World2Shadow0", 5}, {"velmo_World2Shadow1", 6},
    {"velmo_World2Shadow2", 7}, {"velmo_World2Shadow3", 8},
};

// One table's names and aliases sorted by name, for exact lookups.
class SortedBuiltinNames
{
public:
    // Names get their array position as index, aliases bring their own. A name should occur only
    // once in both lists together: std::sort keeps no order among equals, so a duplicate could
    // yield either index.
    void Build(const char* const* names, int count, const BuiltinNameEntry* aliases, int aliasCount)
    {
        m_Entries.clear();
        for (int i = 0; i < count; ++i)
            m_Entries.push_back({names[i], i});
        for (int i = 0; i < aliasCount; ++i)
            m_Entries.push_back(aliases[i]);
        std::sort(m_Entries.begin(), m_Entries.end(), Less);
    }
    void Free() { m_Entries = dynamic_array<BuiltinNameEntry>(kMemShader); }
    // Binary search, then an exact comparison, because lower_bound gives the first entry not less
    // than name, which may be another name or the end. In the matrix table velmo_World2Shadow4
    // sorts after the last entry, velmo_World2Shadow3, so the result is -1. The name must not be
    // null.
    int Find(const char* name) const
    {
        const BuiltinNameEntry key = {name, -1};
        const BuiltinNameEntry* it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, Less);
        return it != m_Entries.end() && std::strcmp(it->name, name) == 0 ? it->index : -1;
    }

private:
    static bool Less(const BuiltinNameEntry& a, const BuiltinNameEntry& b) { return std::strcmp(a.name, b.name) < 0; }
    dynamic_array<BuiltinNameEntry> m_Entries = dynamic_array<BuiltinNameEntry>(kMemShader);
};

struct BuiltinNameTables
{
    bool built = false;
    SortedBuiltinNames vectors, matrices, texEnvs, perDrawMatrices;
};

// Never destroyed: the runtime clean-up frees the entries at exit, after
// function-local statics made later are gone.
BuiltinNameTables& GetNameTables()
{
    static BuiltinNameTables* tables = new BuiltinNameTables();
    return *tables;
}

// Lookups work before the first interning too; the tables are then built on demand.
const BuiltinNameTables& GetBuiltNameTables()
{
    InitBuiltinParamNames();
    return GetNameTables();
}

// Accepts any index, so the -1 of a failed lookup may be passed on and gives null.
const char* BuiltinNameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : nullptr;
}

BuiltinShaderParamValues* s_InstalledValues = nullptr;
} // namespace

// Zeroes the matrices by hand and leaves the vectors, velmo_Scale and the texture environments to
// their own default constructors.
BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Matrix4x4f& matrix : m_Matrices)
        std::memset(matrix.GetPtr(), 0, sizeof(float) * 16);
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
}

// Switching instances copies nothing: values written to one stay there, and a reference obtained
// earlier still refers to the old one, so fetch it again after SetBuiltinShaderParamValues.
BuiltinShaderParamValues& GetBuiltinShaderParamValues()
{
    static BuiltinShaderParamValues s_ProcessValues;
    return s_InstalledValues != nullptr ? *s_InstalledValues : s_ProcessValues;
}

// Only the pointer is kept, so null must be installed before the object is destroyed.
void SetBuiltinShaderParamValues(BuiltinShaderParamValues* values) { s_InstalledValues = values; }

// The built flag makes repeated calls cheap. It is a plain bool with no lock of its own, so first
// calls must not overlap; FastPropertyName::Init calls this while holding its lock.
void InitBuiltinParamNames()
{
    BuiltinNameTables& tables = GetNameTables();
    if (tables.built)
        return;
    tables.vectors.Build(kVectorNames, kBuiltinVectorCount, kVectorAliases, std::size(kVectorAliases));
    tables.matrices.Build(kMatrixNames, kBuiltinMatrixCount, kMatrixAliases, std::size(kMatrixAliases));
    tables.texEnvs.Build(kTexEnvNames, kBuiltinTexEnvCount, nullptr, 0);
    tables.perDrawMatrices.Build(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, nullptr, 0);
    tables.built = true;
}

void CleanupBuiltinParamNames()
{
    BuiltinNameTables& tables = GetNameTables();
    tables.vectors.Free();
    tables.matrices.Free();
    tables.texEnvs.Free();
    tables.perDrawMatrices.Free();
    // Must go with the entries: were it still true, later lookups would search empty tables and
    // return -1 for every name instead of building them again.
    tables.built = false;
}

int FindBuiltinVectorParam(const char* name) { return GetBuiltNameTables().vectors.Find(name); }
int FindBuiltinMatrixParam(const char* name) { return GetBuiltNameTables().matrices.Find(name); }
int FindBuiltinTexEnvParam(const char* name) { return GetBuiltNameTables().texEnvs.Find(name); }
int FindBuiltinPerDrawMatrixParam(const char* name) { return GetBuiltNameTables().perDrawMatrices.Find(name); }
// Compared directly, as velmo_Scale is in none of the tables.
bool IsBuiltinScaleParam(const char* name) { return std::strcmp(name, "velmo_Scale") == 0; }

// The name getters work before the tables are built and after they are freed. A slot found through
// an alias gives the main name: velmo_World2Shadow0 finds 5, and 5 gives _World2Shadow.
const char* GetBuiltinVectorParamName(int index) { return BuiltinNameAt(kVectorNames, kBuiltinVectorCount, index); }
const char* GetBuiltinMatrixParamName(int index) { return BuiltinNameAt(kMatrixNames, kBuiltinMatrixCount, index); }
const char* GetBuiltinTexEnvParamName(int index) { return BuiltinNameAt(kTexEnvNames, kBuiltinTexEnvCount, index); }
const char* GetBuiltinPerDrawMatrixParamName(int index)
{
    return BuiltinNameAt(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, index);
}
