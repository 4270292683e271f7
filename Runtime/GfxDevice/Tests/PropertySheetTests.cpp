/*
 * Checks a sheet of shader values keyed by property name, and the lookups that fall back from it
 * to the global sheet, the built-in values or a default. Setting a texture also writes companion
 * vectors for its scale, offset and texel size, stored either in the sheet or in the installed
 * built-in values. Textures keep track of the environments bound to them and push later changes
 * back through callbacks. The sheets therefore share state with the textures, the global sheet and
 * the installed built-ins, and the order in which these are replaced or destroyed matters.
 */
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/ShaderPropertyTestSupport.h"

using namespace ShaderKit;

namespace
{
typedef ShaderPropertyTest PropertySheetTest;
typedef std::vector<float> Floats4;

// Copies four consecutive floats, so the pointer must have four readable values; the result can
// then be compared by value.
Floats4 Vec(const float* v) { return Floats4(v, v + 4); }
// Resolves the link at the time of the call, so repeated calls on the same entry see the current
// values.
Floats4 Vec(const CompanionLink& link) { return Vec(link.Resolve()); }

TEST_F(PropertySheetTest, ATexturePropertyBringsItsCompanions)
{
    PropertySheet sheet;
    const int mainTex = Name("_MainTex");
    sheet.GetOrCreateTextureProperty(mainTex);
    // The companions are found by name: the property's own name plus a suffix.
    const int st = Name("_MainTex_ST");
    const int texel = Name("_MainTex_TexelSize");
    for (int name : {mainTex, st, texel})
        EXPECT_TRUE(sheet.HasProperty(name)) << FastPropertyName::GetName(name);
    // Before a texture is assigned, the scale is 1 and the offset 0, and the texel-size vector is
    // all ones.
    EXPECT_EQ(Vec(&sheet.GetVectors().at(st).x), (Floats4{1, 1, 0, 0}));
    EXPECT_EQ(Vec(&sheet.GetVectors().at(texel).x), (Floats4{1, 1, 1, 1}));
    const TexEnv& env = *sheet.GetTexEnv(mainTex);
    EXPECT_EQ(env.dimension, 0);
    EXPECT_EQ(env.declaredDimension, 5);
    EXPECT_EQ(env.ownerSheet, &sheet);
    EXPECT_TRUE(env.matrixIsIdentity);

    // Built-in texture names use the device's texel-size vectors.
    sheet.GetOrCreateTextureProperty(Name("lightmap"));
    // The link holds the index 93 and resolves into the installed built-in values. No vector is
    // added to the sheet, which is why the name is missing from it below.
    EXPECT_EQ(sheet.GetTextureProperty(Name("lightmap"))->texelSize, CompanionLink::Builtin(93));
    EXPECT_EQ(sheet.GetTextureProperty(Name("lightmap"))->texelSize.Resolve(), &builtins.GetVectorParam(93).x);
    EXPECT_FALSE(sheet.HasProperty(Name("lightmap_TexelSize")));
}

TEST_F(PropertySheetTest, SetTextureWritesTexelSizeAndScaleOffset)
{
    PropertySheet sheet;
    FakeTexture texture(11, kTexDim2D, 256, 128);
    const int mainTex = Name("_MainTex");
    sheet.SetTexture(mainTex, &texture);
    // The reference is used across the later calls, which change this entry in place.
    const TextureProperty& entry = *sheet.GetTextureProperty(mainTex);
    // The reciprocals of the size come first, 1/256 and 1/128, followed by the size itself.
    EXPECT_EQ(Vec(entry.texelSize), (Floats4{0.00390625f, 0.0078125f, 256, 128}));
    EXPECT_EQ(Vec(entry.scaleOffset), (Floats4{1, 1, 0, 0}));
    EXPECT_EQ(entry.texEnv->assignedTexture, 11);
    EXPECT_EQ(entry.texEnv->effectiveTexture, 11);
    EXPECT_EQ(entry.texEnv->scaleOffsetLink, entry.scaleOffset);
    // The texture knows of the one environment bound to it, which is how its callbacks reach the
    // sheet.
    EXPECT_EQ(texture.GetTexEnvCount(), 1u);

    // The texture's uv scale reaches "_ST" through its callback.
    texture.uvScaleX = 0.5f;
    texture.NotifyUVScale();
    EXPECT_EQ(Vec(entry.scaleOffset), (Floats4{0.5f, 1, 0, 0}));

    // Clearing puts the texel size back to ones and unlinks the environment from the texture.
    sheet.SetTexture(mainTex, nullptr);
    EXPECT_EQ(Vec(entry.texelSize), (Floats4{1, 1, 1, 1}));
    EXPECT_EQ(entry.texEnv->assignedTexture, 0);
    EXPECT_EQ(texture.GetTexEnvCount(), 0u);
}

TEST_F(PropertySheetTest, DimensionMismatchReportsBothMessagesAndBindsAnyway)
{
    PropertySheet sheet;
    FakeTexture cube(12, kTexDimCube, 64, 64);
    const int name = Name("_Cube2D");
    // Declares the property as 2D by hand so that the cube texture does not match.
    sheet.GetOrCreateTextureProperty(name).texEnv->declaredDimension = kTexDim2D;
    LogCapture log;
    sheet.SetTexture(name, &cube);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Guards the indexing below. One message comes without the property name and one with it, in
    // this order.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Error assigning cubemap texture to 2D texture property: Dimensions must match");
    EXPECT_EQ(entries[1].message,
              "Error assigning cubemap texture to 2D texture property '_Cube2D': Dimensions must match");
    EXPECT_EQ(entries[1].type, kLogTypeError);
    // The mismatch is only reported: the texture is bound, and the environment takes the cube's
    // dimension.
    EXPECT_EQ(sheet.GetTexEnv(name)->assignedTexture, 12);
    EXPECT_EQ(sheet.GetTexEnv(name)->dimension, kTexDimCube);

    // Emptied so that the count below covers only the assignment to a property that accepts any
    // dimension.
    log.Clear();
    sheet.GetTexEnv(name)->declaredDimension = kTexDimAny;
    sheet.SetTexture(name, &cube);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PropertySheetTest, TextureScaleSnapsNearOneAndScalesTheCompanionByUVScale)
{
    PropertySheet sheet;
    FakeTexture texture(13, kTexDim2D, 32, 32);
    texture.uvScaleX = 0.25f;
    const int name = Name("_Scaled");
    sheet.SetTexture(name, &texture);
    const TextureProperty& entry = *sheet.GetTextureProperty(name);

    // A difference of about 0.0000005 from 1 is dropped: the stored scale is exactly 1, and the
    // matrix still counts as identity.
    sheet.SetTextureScale(name, 1.0000005f, 1.0f);
    EXPECT_TRUE(entry.texEnv->matrixIsIdentity);
    EXPECT_EQ(entry.texEnv->scale[0], 1.0f);

    sheet.SetTextureScale(name, 2.0f, 1.0f);
    EXPECT_FALSE(entry.texEnv->matrixIsIdentity);
    // The companion holds the scale times the texture's uv scale, 2 * 0.25 = 0.5, while the
    // environment's matrix keeps the plain 2.
    EXPECT_EQ(entry.scaleOffset.Resolve()[0], 2.0f * 0.25f);
    EXPECT_EQ(entry.texEnv->matrix[0], 2.0f);

    // The offset is not multiplied by the uv scale: 0.5 arrives unchanged in the companion's third
    // value. The leading 0.5 there is still the scaled x from the step before.
    sheet.SetTextureOffset(name, 0.5f, 0.25f);
    EXPECT_EQ(Vec(entry.scaleOffset), (Floats4{0.5f, 1, 0.5f, 0.25f}));
    EXPECT_EQ(entry.texEnv->matrix[12], 0.5f);
    EXPECT_EQ(entry.texEnv->matrix[13], 0.25f);

    // Elements 0 and 1 are the scale and 2 and 3 the offset, so element 1 changes the y scale and,
    // with it, matrix[5].
    sheet.SetTextureScaleOffsetElement(name, 1, 3.0f);
    EXPECT_EQ(entry.scaleOffset.Resolve()[1], 3.0f);
    EXPECT_EQ(entry.texEnv->matrix[5], 3.0f);

    LogCapture log;
    // Element 4 is one past the end: it logs once and changes none of the four values.
    sheet.SetTextureScaleOffsetElement(name, 4, 9.0f);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Vec(entry.scaleOffset), (Floats4{0.5f, 3, 0.5f, 0.25f}));
}

TEST_F(PropertySheetTest, SetTextureWithScaleOffsetAndByID)
{
    PropertySheet sheet;
    FakeTexture texture(14, kTexDim2D, 16, 8);
    const int name = Name("_WithScaleOffset");
    sheet.SetTextureWithScaleOffset(name, &texture, 2, 3, 0.5f, 0.25f);
    const TextureProperty& entry = *sheet.GetTextureProperty(name);
    EXPECT_EQ(Vec(entry.scaleOffset), (Floats4{2, 3, 0.5f, 0.25f}));
    EXPECT_EQ(Vec(entry.texelSize), (Floats4{1.0f / 16, 1.0f / 8, 16, 8}));

    const int byID = Name("_ByID");
    // There is no texture object here, only an ID, so the caller supplies the texel size and it is
    // stored as given: 0.125 for a width of 64, not 1/64. The last two arguments are the uv scale
    // and end up in the scale part of the companion.
    sheet.SetTextureByID(byID, 40, 64, 32, 0.125f, 0.25f, 0.5f, 2.0f);
    const TextureProperty& raw = *sheet.GetTextureProperty(byID);
    EXPECT_EQ(raw.texEnv->dimension, kTexDim2D);
    EXPECT_EQ(raw.texEnv->texture, nullptr);
    EXPECT_EQ(Vec(raw.scaleOffset), (Floats4{0.5f, 2, 0, 0}));
    EXPECT_EQ(Vec(raw.texelSize), (Floats4{0.125f, 0.25f, 64, 32}));
    sheet.SetTextureByID(byID, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(raw.texEnv->assignedTexture, 0);
    EXPECT_EQ(Vec(raw.texelSize), (Floats4{1, 1, 1, 1}));
}

TEST_F(PropertySheetTest, BuiltinCompanionsWriteTheValuesInstalledNow)
{
    // A sheet outlives devices (the global one): its built-in companions follow the installed values.
    auto first = std::make_unique<BuiltinShaderParamValues>();
    SetBuiltinShaderParamValues(first.get());
    PropertySheet sheet;
    FakeTexture small(21, kTexDim2D, 4, 2);
    FakeTexture large(22, kTexDim2D, 64, 32);
    const int name = Name("_LightTextureB0");
    const int texel = FindBuiltinVectorParam("_LightTextureB0_TexelSize");
    // Without a valid index the reads of the built-in vectors below would be meaningless.
    ASSERT_NE(texel, -1);
    sheet.SetTexture(name, &small);
    EXPECT_EQ(Vec(&first->GetVectorParam(texel).x), (Floats4{0.25f, 0.5f, 4, 2}));
    EXPECT_FALSE(sheet.HasProperty(Name("_LightTextureB0_TexelSize")));

    auto second = std::make_unique<BuiltinShaderParamValues>();
    // Installed before the first set is freed, so there is no moment at which the installed values
    // are already gone. The sheet's link keeps an index rather than an address, so the next
    // assignment writes into the second set.
    SetBuiltinShaderParamValues(second.get());
    first.reset(); // a pointer kept into it would now be a use-after-free
    sheet.SetTexture(name, &large);
    EXPECT_EQ(Vec(&second->GetVectorParam(texel).x), (Floats4{1.0f / 64, 1.0f / 32, 64, 32}));
    sheet.SetTextureByID(name, 23, 8, 8, 0.125f, 0.125f, 1, 1);
    EXPECT_EQ(Vec(&second->GetVectorParam(texel).x), (Floats4{0.125f, 0.125f, 8, 8}));

    // A texture environment linked to a built-in vector: the texture's callback writes the current values.
    TexEnv env;
    // The built-in vector takes the place of the scale and offset here. The callback below
    // therefore writes (0.5, 1, 0, 0) into it, over whatever it held before.
    env.AssignTexture(22, kTexDim2D, &large, CompanionLink::Builtin(texel));
    auto third = std::make_unique<BuiltinShaderParamValues>();
    SetBuiltinShaderParamValues(third.get());
    second.reset();
    large.uvScaleX = 0.5f;
    large.NotifyUVScale();
    EXPECT_EQ(Vec(&third->GetVectorParam(texel).x), (Floats4{0.5f, 1, 0, 0}));
    // Puts the fixture's values back before the local third set is destroyed; otherwise the
    // installed pointer would outlive it, and the sheet and the environment are destroyed later
    // than it is.
    SetBuiltinShaderParamValues(&builtins);
}

TEST_F(PropertySheetTest, ArraysGrowAtTheEndAndShrinkInPlace)
{
    PropertySheet sheet;
    std::vector<float> values(20);
    for (int i = 0; i < 20; ++i)
        values[i] = static_cast<float>(i);
    const int name = Name("_Bones");
    int count = 0;
    sheet.SetArray(name, 16, values.data());
    const float* first = sheet.GetArray(name, count);
    // Four values fit into the space of the earlier sixteen, so the address stays the same and
    // only the count drops. The source starts one further on, which makes the first value 1 and
    // shows that the contents were replaced.
    sheet.SetArray(name, 4, values.data() + 1);
    EXPECT_EQ(sheet.GetArray(name, count), first);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(first[0], 1.0f);
    // Twenty values no longer fit, so they go behind the old block: 16 + 20 = 36. The first 16
    // floats stay in the storage, and the array has to be fetched again.
    sheet.SetArray(name, 20, values.data());
    EXPECT_EQ(sheet.GetArrayStorageSize(), 36u);
    EXPECT_EQ(sheet.GetArray(name, count)[19], 19.0f);
    EXPECT_EQ(count, 20);

    LogCapture log;
    // A negative count logs once and leaves the storage as it is.
    sheet.SetArray(name, -1, values.data());
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(sheet.GetArrayStorageSize(), 36u);
}

TEST_F(PropertySheetTest, FloatAndVectorLookupsFollowTheChain)
{
    PropertySheet sheet;
    const int own = Name("_OwnFloat");
    const int global = Name("_GlobalFloat");
    sheet.SetFloat(own, 2.0f);
    // The same name is in both sheets with different values, to show that the sheet's own value
    // wins.
    g_GlobalProperties->SetFloat(own, 5.0f);
    g_GlobalProperties->SetFloat(global, 3.0f);
    builtins.SetVectorParam(kShaderVecTime, Vector4f(7, 8, 9, 10));
    sheet.SetVectorComponents(Name("_OwnVector"), 1, 2, 3, 4);

    struct Case
    {
        int name;
        float value;
        int source;
    };
    // A float lookup of a vector name reads its first component, so "_Time" gives 7. The name -1
    // and an unknown name both give 0 but report different sources.
    const Case floats[] = {
        {own, 2, kSourceSheet},
        {global, 3, kSourceGlobal},
        {Name("_Time"), 7, kSourceBuiltin},
        {-1, 0, kSourceNoName},
        {Name("_Missing"), 0, kSourceDefault},
        {Name("velmo_MatrixV"), 0, kSourceDefault}, // another kind's built-in name: the default
        {Name("white"), 0, kSourceDefault},
    };
    for (const Case& c : floats)
    {
        SCOPED_TRACE(FastPropertyName::GetName(c.name));
        // Reset for each case, so that a source left from the preceding one cannot pass.
        int source = -1;
        EXPECT_EQ(*FindFloatValue(&sheet, c.name, source), c.value);
        EXPECT_EQ(source, c.source);
    }
    int source = -1;
    EXPECT_EQ(Vec(FindVectorValue(&sheet, Name("_OwnVector"), source)), (Floats4{1, 2, 3, 4}));
    EXPECT_EQ(source, kSourceSheet);
    EXPECT_EQ(Vec(FindVectorValue(&sheet, Name("_Time"), source)), (Floats4{7, 8, 9, 10}));
    EXPECT_EQ(source, kSourceBuiltin);
    // The name exists in the global sheet only as a float, so the vector lookup ends at the
    // default; the float lookup of the same name finds 5 there, even without a sheet.
    EXPECT_EQ(Vec(FindVectorValue(nullptr, own, source)), (Floats4{0, 0, 0, 0}));
    EXPECT_EQ(source, kSourceDefault);
    EXPECT_EQ(*FindFloatValue(nullptr, own, source), 5.0f);
    EXPECT_EQ(source, kSourceGlobal);

    // Setting one element of a missing vector creates it with the others at zero.
    sheet.SetVectorElement(Name("_NewElement"), 2, 6.0f);
    EXPECT_EQ(Vec(FindVectorValue(&sheet, Name("_NewElement"), source)), (Floats4{0, 0, 6, 0}));
}

TEST_F(PropertySheetTest, ArrayLookupsNeedEnoughValues)
{
    PropertySheet sheet;
    std::vector<float> values(20, 2.0f);
    const int twenty = Name("_Twenty");
    const int twelve = Name("_Twelve");
    sheet.SetArray(twenty, 20, values.data());
    sheet.SetArray(twelve, 12, values.data());
    builtins.GetMatrixParam(kShaderMatProj)[0] = 4.0f;

    struct Case
    {
        int name;
        int wanted;
        int count;
        float first;
        int source;
    };
    // An array need not hold everything wanted: 20 values are accepted for 32, and the count says
    // 20. Twelve are refused for 16 but accepted for 8. A longer array is cut to the wanted count,
    // and the default has 16 values starting with 1, even when 20 were wanted.
    const Case cases[] = {
        {twenty, 32, 20, 2, kSourceSheet},  {twenty, 16, 16, 2, kSourceSheet},
        {twelve, 16, 16, 1, kSourceDefault}, {twelve, 8, 8, 2, kSourceSheet},
        {-1, 20, 16, 1, kSourceNoName},      {Name("glstate_matrix_projection"), 16, 16, 4, kSourceBuiltin},
        {Name("_Time"), 16, 16, 1, kSourceDefault},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FastPropertyName::GetName(c.name));
        int count = -1, source = -1;
        const float* result = FindArrayValue(&sheet, c.name, c.wanted, count, source);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(result[0], c.first);
        EXPECT_EQ(source, c.source);
    }
    std::vector<float> globalValues(16, 3.0f);
    // The sheet's twelve values are still too few for 16, so the search goes on to the global
    // sheet instead of stopping at the first match by name.
    g_GlobalProperties->SetArray(twelve, 16, globalValues.data());
    int count = 0, source = -1;
    EXPECT_EQ(FindArrayValue(&sheet, twelve, 16, count, source)[0], 3.0f);
    EXPECT_EQ(source, kSourceGlobal);
}

TEST_F(PropertySheetTest, TexEnvLookupOrder)
{
    PropertySheet sheet;
    FakeTexture whiteTexture(20, kTexDim2D, 4, 4);
    FakeTexture globalTexture(21, kTexDim2D, 4, 4);
    FakeTexture ownTexture(22, kTexDim2D, 4, 4);
    // Entry 0 of the built-in environments is the one that the name "white" finds below.
    builtins.GetTexEnvParam(0).AssignTexture(20, kTexDim2D, &whiteTexture, nullptr);

    const int withWhite = Name("_DefaultsToWhite");
    const int withGlobal = Name("_DefaultsToGlobal");
    const int globalOnly = Name("_GlobalOnly");
    const int globalTex = Name("_GlobalTex");
    // These two properties have no texture of their own; the lookup follows the default name, once
    // to a built-in and once to the global sheet.
    sheet.GetOrCreateTextureProperty(withWhite).texEnv->defaultTextureName = Name("white");
    sheet.GetOrCreateTextureProperty(withGlobal).texEnv->defaultTextureName = globalTex;
    g_GlobalProperties->SetTexture(globalTex, &globalTexture);
    g_GlobalProperties->SetTexture(globalOnly, &globalTexture);
    const int own = Name("_OwnTex");
    sheet.SetTexture(own, &ownTexture);

    struct Case
    {
        int name;
        int wanted;
        TextureID texture;
        int source;
    };
    // A texture of the wrong dimension is not returned: the 2D texture looked up as a cube gives
    // the default for cubes. "black" is a built-in name too, but has no texture assigned in this
    // test and ends at the default as well.
    const Case cases[] = {
        {Name("white"), kTexDim2D, 20, kSourceBuiltin}, {Name("black"), kTexDim2D, 0, kSourceDefault},
        {own, kTexDim2D, 22, kSourceSheet},             {own, kTexDimAny, 22, kSourceSheet},
        {own, kTexDimCube, 0, kSourceDefault},          {withWhite, kTexDim2D, 20, kSourceBuiltin},
        {withGlobal, kTexDim2D, 21, kSourceGlobal},     {globalOnly, kTexDim2D, 21, kSourceGlobal},
        {Name("_Nowhere"), kTexDim3D, 0, kSourceDefault},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FastPropertyName::GetName(c.name));
        int source = -1;
        const TexEnv* env = FindTexEnv(&sheet, c.name, c.wanted, source);
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->assignedTexture, c.texture);
        EXPECT_EQ(source, c.source);
        // The default is one shared environment per dimension, so the address can be compared.
        if (c.source == kSourceDefault)
            EXPECT_EQ(env, &GetDefaultTexEnv(c.wanted));
    }

    // A cleared property that defaults to "white" shows white's texture when bound.
    sheet.SetTexture(withWhite, nullptr);
    EXPECT_EQ(sheet.GetTexEnv(withWhite)->effectiveTexture, 20);
    int source = -1;
    EXPECT_EQ(FindTexEnv(&sheet, withWhite, kTexDim2D, source), &builtins.GetTexEnvParam(0));
    EXPECT_EQ(source, kSourceBuiltin);

    int dimension = 0, texGen = 0;
    sheet.GetTexEnv(own)->SetTexGenMode(3);
    FindTextureDimensionAndTexGen(&sheet, own, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
    EXPECT_EQ(texGen, 3);
    FindTextureDimensionAndTexGen(&sheet, globalOnly, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
    // Unlike the environment lookup, this one reports a missing texture as -1 in both values
    // instead of giving a default.
    FindTextureDimensionAndTexGen(&sheet, Name("_Nowhere"), dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
}

TEST_F(PropertySheetTest, BufferLookupsEndAtZero)
{
    PropertySheet sheet;
    int source = -1;
    // The value is 0 in both lookups, so only the source tells an unset buffer from a missing
    // name.
    EXPECT_EQ(*FindBufferValue(&sheet, Name("_Buffer"), source), 0u);
    EXPECT_EQ(source, kSourceDefault);
    EXPECT_EQ(*FindBufferValue(&sheet, -1, source), 0u);
    EXPECT_EQ(source, kSourceNoName);
}

TEST_F(PropertySheetTest, CopyKeepsValuesAndGivesTexEnvsTheNewSheet)
{
    // Allocated on the heap because the sheets are reference counted and the last Release destroys
    // them.
    PropertySheet* source = VELMO_NEW(PropertySheet, kMemShader)();
    FakeTexture texture(30, kTexDim2D, 8, 8);
    const int name = Name("_CopiedTex");
    source->SetTextureWithScaleOffset(name, &texture, 2, 2, 0.5f, 0);
    source->SetFloat(Name("_CopiedFloat"), 4.0f);
    source->AddColorProperty(Name("_Color"));

    PropertySheet* copy = VELMO_NEW(PropertySheet, kMemShader)(*source);
    // The copy starts with its own count of 1.
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_TRUE(copy->IsColorProperty(Name("_Color")));
    EXPECT_EQ(copy->GetFloats().at(Name("_CopiedFloat")), 4.0f);
    const TextureProperty& entry = *copy->GetTextureProperty(name);
    // The environment must be a separate one owned by the copy, or a change to one sheet would
    // show in the other.
    EXPECT_NE(entry.texEnv, source->GetTexEnv(name));
    EXPECT_EQ(entry.texEnv->ownerSheet, copy);
    // The copied environment has no scale and offset link, while the entry's own link points at
    // the vector inside the copy. A pointer to the source's vector would dangle once the source is
    // released.
    EXPECT_FALSE(entry.texEnv->scaleOffsetLink.IsSet());
    EXPECT_EQ(entry.scaleOffset.sheetVector, &copy->GetVectors().at(Name("_CopiedTex_ST")).x);
    EXPECT_EQ(Vec(entry.scaleOffset), (Floats4{2, 2, 0.5f, 0}));
    EXPECT_EQ(texture.GetTexEnvCount(), 2u);
    EXPECT_EQ(copy->GetMemorySize(), source->GetMemorySize());

    // The pair brings the count back to 1, so nothing is destroyed. The next Release ends the copy
    // and takes its environment off the texture, from 2 to 1; the source's Release takes off the
    // last.
    copy->AddRef();
    copy->Release();
    EXPECT_EQ(texture.GetTexEnvCount(), 2u);
    copy->Release();
    EXPECT_EQ(texture.GetTexEnvCount(), 1u);
    source->Release();
    EXPECT_EQ(texture.GetTexEnvCount(), 0u);
}

TEST_F(PropertySheetTest, TextureCallbacksMarkTheOwnerAndADyingTextureUnlinks)
{
    PropertySheet sheet;
    CountingSheetOwner owner;
    sheet.SetOwner(&owner);
    const int name = Name("_Owned");
    {
        FakeTexture texture(31, kTexDim2D, 8, 8);
        sheet.SetTexture(name, &texture);
        texture.mipBias = -0.5f;
        texture.NotifyMipBias();
        texture.NotifyUVScale();
        // One change for each of the two notifications; assigning the texture did not count as
        // one.
        EXPECT_EQ(owner.changes, 2);
        EXPECT_EQ(sheet.GetTexEnv(name)->mipBias, -0.5f);
    }
    // The texture died with the inner scope and cleared the pointer held here, so the sheet cannot
    // reach it any more. The assigned ID stays at 31.
    EXPECT_EQ(sheet.GetTexEnv(name)->texture, nullptr);
    EXPECT_EQ(sheet.GetTexEnv(name)->assignedTexture, 31);
}

TEST_F(PropertySheetTest, MemorySizeCountsEntries)
{
    PropertySheet sheet;
    // The baseline lets the sum below cover only what the entries add.
    const size_t empty = sheet.GetMemorySize();
    const float values[4] = {1, 2, 3, 4};
    sheet.SetFloat(Name("_SizeFloat"), 1);
    sheet.SetVector(Name("_SizeVector"), values);
    sheet.SetArray(Name("_SizeArray"), 4, values);
    sheet.GetOrCreateTextureProperty(Name("_SizeTex")); // adds two vectors
    // The factor of 3 is "_SizeVector" plus the two companions of "_SizeTex", and four floats take
    // 16 bytes of array storage. In all, the entries add 8 + 60 + 44 = 112 bytes.
    EXPECT_EQ(sheet.GetMemorySize(), empty + 8 + 20 * 3 + 12 + 16 + 16);
}
} // namespace
