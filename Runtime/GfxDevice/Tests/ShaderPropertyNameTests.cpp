/*
 * Checks the two-way mapping between shader property names and integer indices. Built-in names
 * have fixed indices: the top two bits give the kind (0x4 vector, 0x8 matrix, 0xC texture
 * environment) and the low bits the table slot. Other names get ordinals below those ranges in the
 * order they are first seen. The name store is shared by the whole process, so the tests compare
 * ordinals with each other and never with a fixed number.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Scene/GameObjectUtility.h"

namespace
{
// One lookup: the name given, the index expected, and the name that index prints as, which differs
// from the first when that is an alias.
struct NameCase
{
    const char* name;
    UInt32 index;
    const char* printed;
};

TEST(ShaderPropertyName, BuiltinNamesAndAliasesGetTheirKindAndPrintAsTheTableName)
{
    // An alias shares the slot of its table name: glstate_light1_position gives vector slot 9 and
    // prints as velmo_LightPosition1. For arrays, the bare name and the one ending in 0 are the
    // same slot, so velmo_World2Shadow and velmo_World2Shadow0 both give matrix slot 5, and
    // velmo_World2Shadow3 gives 5 + 3 = 8.
    const NameCase cases[] = {
        {"_Time", 0x4000003F, "_Time"},
        {"_ProjectionParams", 0x40000000 | 36, "_ProjectionParams"},
        {"glstate_light1_position", 0x40000009, "velmo_LightPosition1"},
        {"glstate_light3_diffuse", 0x40000003, "velmo_LightColor3"},
        {"glstate_light2_attenuation", 0x4000001A, "velmo_LightAtten2"},
        {"glstate_light0_spotDirection", 0x40000010, "velmo_SpotDirection0"},
        {"_glesFogParams", 0x40000075, "_glesFogParams"},
        {"velmo_World2Shadow", 0x80000005, "_World2Shadow"},
        {"velmo_World2Shadow0", 0x80000005, "_World2Shadow"},
        {"velmo_World2Shadow3", 0x80000008, "_World2Shadow3"},
        {"_LightMatrix0", 0x8000000E, "_LightMatrix0"},
        {"white", 0xC0000000, "white"},
        {"bump", 0xC0000007, "bump"},
        {"velmo_RandomRotation16", 0xC000000D, "velmo_RandomRotation16"},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int index = FastPropertyName(c.name).index;
        // Compared unsigned because matrix and texture-environment indices set the sign bit:
        // 0x80000005 is negative as an int. A negative index therefore does not by itself mean "no
        // name"; that is -1.
        EXPECT_EQ(static_cast<UInt32>(index), c.index);
        EXPECT_STREQ(FastPropertyName::GetName(index), c.printed);
    }
}

TEST(ShaderPropertyName, EveryBuiltinTableEntryRoundTrips)
{
    // Ties a kind's index bits to the size of its table and the function that names a slot.
    struct Table
    {
        UInt32 bits;
        int count;
        const char* (*name)(int);
    };
    const Table tables[] = {
        {kBuiltinVectorNameBits, kBuiltinVectorCount, GetBuiltinVectorParamName},
        {kBuiltinMatrixNameBits, kBuiltinMatrixCount, GetBuiltinMatrixParamName},
        {kBuiltinTexEnvNameBits, kBuiltinTexEnvCount, GetBuiltinTexEnvParamName},
    };
    for (const Table& table : tables)
    {
        for (int i = 0; i < table.count; ++i)
        {
            const char* text = table.name(i);
            // Has to be fatal, since the lines below use the text.
            ASSERT_NE(text, nullptr) << i;
            const int index = FastPropertyName(text).index;
            EXPECT_EQ(static_cast<UInt32>(index), table.bits | i) << text;
            EXPECT_STREQ(FastPropertyName::GetName(index), text);
        }
        // The count is the first slot past the end: the table gives null for it, and the matching
        // index prints as unknown instead of reading beyond the table.
        EXPECT_EQ(table.name(table.count), nullptr);
        EXPECT_STREQ(FastPropertyName::GetName(static_cast<int>(table.bits | table.count)), "<noninit>");
    }
    // Per-draw matrices have a lookup of their own, which returns the bare slot without kind bits.
    EXPECT_EQ(FindBuiltinPerDrawMatrixParam("glstate_matrix_mvp"), 0);
    EXPECT_EQ(FindBuiltinPerDrawMatrixParam("glstate_matrix_texture7"), 13);
    EXPECT_STREQ(GetBuiltinPerDrawMatrixParamName(14), "_glesNormalMatrix");
    EXPECT_TRUE(IsBuiltinScaleParam("velmo_Scale"));
}

TEST(ShaderPropertyName, SlotConstantsNameTheirTableEntries)
{
    // The constants and the name tables are kept in step only by their order, so inserting or
    // moving an entry on one side alone shows up here as a mismatch.
    const std::pair<int, const char*> vectors[] = {
        {kShaderVecLightColor0, "velmo_LightColor0"},     {kShaderVecLightPosition0, "velmo_LightPosition0"},
        {kShaderVecSpotDirection0, "velmo_SpotDirection0"}, {kShaderVecLightAtten0, "velmo_LightAtten0"},
        {kShaderVecLightModelAmbient, "glstate_lightmodel_ambient"},
        {kShaderVecWorldSpaceCameraPos, "_WorldSpaceCameraPos"}, {kShaderVecProjectionParams, "_ProjectionParams"},
        {kShaderVecScreenParams, "_ScreenParams"},         {kShaderVecZBufferParams, "_ZBufferParams"},
        {kShaderVecTime, "_Time"},                         {kShaderVecSinTime, "_SinTime"},
        {kShaderVecCosTime, "_CosTime"},                   {kShaderVecPiTime, "_PiTime"},
        {kShaderVecDeltaTime, "velmo_DeltaTime"},          {kShaderVecFogStart, "velmo_FogStart"},
        {kShaderVecFogEnd, "velmo_FogEnd"},                {kShaderVecFogDensity, "velmo_FogDensity"},
        {kShaderVecFogColor, "velmo_FogColor"},            {kShaderVecWhiteTexelSize, "white_TexelSize"},
        {kShaderVecFFColor, "_glesFFColor"},               {kShaderVecFFTextureEnvColor0, "_glesTextureEnvColor0"},
        {kShaderVecFFMatEmission, "_glesFrontMaterial.emission"},
        {kShaderVecFFMatAmbient, "_glesFrontMaterial.ambient"},
        {kShaderVecFFMatDiffuse, "_glesFrontMaterial.diffuse"},
        {kShaderVecFFMatSpecular, "_glesFrontMaterial.specular"},
        {kShaderVecFFMatShininess, "_glesFrontMaterial.shininess"},
        {kShaderVecFFAlphaTestRef, "_glesAlphaTestReference"}, {kShaderVecFFFogColor, "_glesFogColor"},
        {kShaderVecFFFogParams, "_glesFogParams"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(FindBuiltinVectorParam(v.second), v.first) << v.second;
    const std::pair<int, const char*> matrices[] = {
        {kShaderMatView, "velmo_MatrixV"},          {kShaderMatProj, "glstate_matrix_projection"},
        {kShaderMatViewProj, "velmo_MatrixVP"},     {kShaderMatWorldToCamera, "_WorldToCamera"},
        {kShaderMatCameraToWorld, "_CameraToWorld"}, {kShaderMatWorldToShadow, "_World2Shadow"},
        {kShaderMatLightmapMatrix, "velmo_LightmapMatrix"}, {kShaderMatProjector, "_Projector"},
        {kShaderMatLightMatrix, "_LightMatrix0"},
    };
    for (const auto& m : matrices)
        EXPECT_EQ(FindBuiltinMatrixParam(m.second), m.first) << m.second;
    const std::pair<int, const char*> perDraw[] = {
        {kShaderInstanceMatMVP, "glstate_matrix_mvp"}, {kShaderInstanceMatMV, "glstate_matrix_modelview0"},
        {kShaderInstanceMatM, "_Object2World"}, {kShaderInstanceMatInvM, "_World2Object"},
        {kShaderInstanceMatTransMV, "glstate_matrix_transpose_modelview0"},
        {kShaderInstanceMatInvTransMV, "glstate_matrix_invtrans_modelview0"},
        {kShaderInstanceMatTexture0, "glstate_matrix_texture0"}, {kShaderInstanceMatNormalMatrix, "_glesNormalMatrix"},
    };
    for (const auto& m : perDraw)
        EXPECT_EQ(FindBuiltinPerDrawMatrixParam(m.second), m.first) << m.second;
    // Each lookup searches its own table only: a matrix name is no vector, and a scale name is no
    // matrix.
    EXPECT_EQ(FindBuiltinVectorParam("_World2Shadow"), -1);
    EXPECT_EQ(FindBuiltinMatrixParam("velmo_Scale"), -1);
}

TEST(ShaderPropertyName, PlainNamesGetConsecutiveOrdinalsAndKeepThem)
{
    // Earlier tests may have interned names already, so the first ordinal is unknown. The second
    // is one higher only if neither name was seen before and nothing else is interned in between.
    const int first = FastPropertyName("_PlainNameTestA").index;
    const int second = FastPropertyName("_PlainNameTestB").index;
    EXPECT_GE(first, 0);
    EXPECT_LT(static_cast<UInt32>(first), kBuiltinVectorNameBits);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(FastPropertyName("_PlainNameTestA").index, first);
    EXPECT_STREQ(FastPropertyName::GetName(second), "_PlainNameTestB");

    // Lookup is case-sensitive: "_time" is not the built-in "_Time" and becomes a plain name.
    const int wrongCase = FastPropertyName("_time").index;
    EXPECT_FALSE(IsBuiltinName(wrongCase));
    EXPECT_STREQ(FastPropertyName::GetName(wrongCase), "_time");
}

TEST(ShaderPropertyName, UnknownIndicesAndNoNamePrintNoninit)
{
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    // Lies below 0x40000000, so it falls in the plain range, but far beyond any ordinal handed
    // out.
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFF0), "<noninit>");
    EXPECT_EQ(FastPropertyName(nullptr).index, -1);
}

TEST(ShaderPropertyName, HashIsTheLow28BitsOfCrc32AndFindsTheName)
{
    // The CRC-32 of "abc" is 0x352441C2; dropping the top four bits leaves 0x52441C2.
    EXPECT_EQ(FastPropertyName::HashName("abc"), 0x52441C2u);
    EXPECT_EQ(FastPropertyName::HashName(""), 0u);
    EXPECT_EQ(FastPropertyName::HashName("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    const int index = FastPropertyName("_HashedColor").index;
    EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName("_HashedColor")), index);
    // Hashing a name does not intern it, so the search finds nothing.
    EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName("_NeverInterned")), -1);
}

TEST(ShaderPropertyName, CleanupForgetsNamesButOrdinalsContinue)
{
    const int before = FastPropertyName("_BeforeCleanup").index;
    FastPropertyName::Cleanup();
    EXPECT_STREQ(FastPropertyName::GetName(before), "<noninit>");
    EXPECT_EQ(FastPropertyName::FindByHash(FastPropertyName::HashName("_BeforeCleanup")), -1);
    // Ordinals are not reused after a cleanup, so an index kept from before can't come to mean
    // another name.
    EXPECT_GT(FastPropertyName("_AfterCleanup").index, before);
    // Built-in indices come from the tables and survive the cleanup.
    EXPECT_EQ(FastPropertyName("_Time").index, 0x4000003F);
    // Even the same name gets a new ordinal, so plain indices held across a cleanup have to be
    // looked up again.
    EXPECT_GT(FastPropertyName("_BeforeCleanup").index, before);
}

TEST(ShaderPropertyName, InstalledHooksInternThroughTheSceneRuntime)
{
    // Until the hooks are installed, even a built-in name gives -1.
    EXPECT_EQ(GetPropertyNameInterning().InternPropertyName("_Time"), -1);
    InstallPropertyNameHooks();
    EXPECT_EQ(GetPropertyNameInterning().InternPropertyName("_Time"), 0x4000003F);
    EXPECT_EQ(GetPropertyNameInterning().InternPropertyName("_MainTex"), FastPropertyName("_MainTex").index);
    // The hooks are global to the process. Left in place, they would break the first expectation
    // above when the test is repeated.
    SetPropertyNameInterning(nullptr);
}
} // namespace
