/*
 * Checks the state that texture environments and the built-in shader values start in, how their
 * setters change it, and what a binding record receives from it. The first two tests build their
 * own value sets; the second installs one in place of the global set and then puts the fallback
 * back. The TexEnvTest cases then follow an environment from scale, offset and matrix changes
 * through PrepareBinding, which merges texture, flags and matrix into one TexEnvData. The last two
 * cover the links between an environment and its texture, which both sides must drop together.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/Tests/ShaderPropertyTestSupport.h"

using namespace ShaderKit;

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Compares bytes, so there is no tolerance and 0 and -0 count as different.
bool MatrixEquals(const float* a, const float* b) { return std::memcmp(a, b, sizeof(float) * 16) == 0; }

TEST(BuiltinShaderParamValues, StartAsTheDeviceConstructorLeavesThem)
{
    BuiltinShaderParamValues values;
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        // Only vectors 8 to 15 start with x at 1: index 8 gives (1, 0, 0, 0), while 7 and 16 give
        // zero.
        const Vector4f expected(i >= 8 && i < 16 ? 1.0f : 0.0f, 0, 0, 0);
        EXPECT_EQ(values.GetVectorParam(i), expected) << i;
    }
    const float zero[16] = {};
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        EXPECT_TRUE(MatrixEquals(values.GetMatrixParam(i).GetPtr(), zero)) << i;
    EXPECT_EQ(values.GetScaleParam(), Vector4f());
    for (int i = 0; i < kBuiltinTexEnvCount; ++i)
    {
        // The record of words 0 (dimension), 1 (declared, 5), 2-7 (textures, links),
        // 8-9 (uv scale 1), 10 (bias), 11-26 (identity), 27 (matrix name -1),
        // 28-31 (scale, offset), 32 (identity flag), 33 (texgen), 34 (default name -1).
        const TexEnv& env = values.GetTexEnvParam(i);
        EXPECT_EQ(env.dimension, 0);
        EXPECT_EQ(env.declaredDimension, 5);
        // The OR is zero only when both ids are zero.
        EXPECT_EQ(env.assignedTexture | env.effectiveTexture, 0);
        EXPECT_EQ(env.texture, nullptr);
        EXPECT_EQ(env.ownerSheet, nullptr);
        EXPECT_FALSE(env.scaleOffsetLink.IsSet());
        EXPECT_EQ(env.uvScaleX, 1.0f);
        EXPECT_EQ(env.uvScaleY, 1.0f);
        EXPECT_EQ(env.mipBias, 0.0f);
        EXPECT_TRUE(MatrixEquals(env.matrix, kIdentity));
        EXPECT_EQ(env.matrixName, -1);
        EXPECT_EQ(std::vector<float>({env.scale[0], env.scale[1], env.offset[0], env.offset[1]}),
                  std::vector<float>({1, 1, 0, 0}));
        EXPECT_TRUE(env.matrixIsIdentity);
        EXPECT_EQ(env.texGenMode, 0);
        EXPECT_EQ(env.defaultTextureName, -1);
    }
}

TEST(BuiltinShaderParamValues, SheetsReadTheInstalledValues)
{
    BuiltinShaderParamValues installed;
    // Taken before the install, so the last check can tell that passing null brings back this same
    // object.
    BuiltinShaderParamValues& fallback = GetBuiltinShaderParamValues();
    SetBuiltinShaderParamValues(&installed);
    EXPECT_EQ(&GetBuiltinShaderParamValues(), &installed);
    installed.SetVectorParam(kShaderVecTime, Vector4f(1, 2, 3, 4));
    int source = -1;
    // With no sheet given, the lookup must end in the installed set. Comparing addresses rather
    // than values shows that it returns that set's own storage, here vector 63.
    EXPECT_EQ(FindVectorValue(nullptr, FastPropertyName("_Time").index, source), &installed.GetVectorParam(63).x);
    // The installed set is a local of this test, so it has to be taken out before the test
    // returns.
    SetBuiltinShaderParamValues(nullptr);
    EXPECT_EQ(&GetBuiltinShaderParamValues(), &fallback);
}

typedef ShaderPropertyTest TexEnvTest;

TEST_F(TexEnvTest, ScaleOffsetAndMatrixOperations)
{
    struct Case
    {
        const char* what;
        void (*apply)(TexEnv&);
        float scaleOffset[4];
        bool identity;
        // Stored as whole numbers: a scale of 0.5 is written as 2 and an offset of 0.25 as 1.
        // Elements 0 and 5 hold the scale, 12 and 13 the offset.
        int m0, m5, m12, m13; // matrix elements times 4
    };
    // SetScale and SetOffset snap values very close to the default, so 1.0000005 becomes exactly 1
    // and the identity flag stays. SetScaleOffsetElement makes no such test: writing 1 over the 1
    // in element 0 still clears the flag. Its index runs over scale x, scale y, offset x, offset
    // y, so 3 is offset y.
    const Case cases[] = {
        {"scale near one", [](TexEnv& e) { e.SetScale(1.0000005f, 0.9999995f); }, {1, 1, 0, 0}, true, 4, 4, 0, 0},
        {"scale", [](TexEnv& e) { e.SetScale(2, 0.5f); }, {2, 0.5f, 0, 0}, false, 8, 2, 0, 0},
        {"offset near zero", [](TexEnv& e) { e.SetOffset(5e-7f, -5e-7f); }, {1, 1, 0, 0}, true, 4, 4, 0, 0},
        {"offset", [](TexEnv& e) { e.SetOffset(0.25f, -1); }, {1, 1, 0.25f, -1}, false, 4, 4, 1, -4},
        {"element", [](TexEnv& e) { e.SetScaleOffsetElement(3, 0.5f); }, {1, 1, 0, 0.5f}, false, 4, 4, 0, 2},
        {"element of exact default", [](TexEnv& e) { e.SetScaleOffsetElement(0, 1); }, {1, 1, 0, 0}, false, 4, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TexEnv env;
        c.apply(env);
        EXPECT_EQ(std::vector<float>({env.scale[0], env.scale[1], env.offset[0], env.offset[1]}),
                  std::vector<float>(c.scaleOffset, c.scaleOffset + 4));
        EXPECT_EQ(env.matrixIsIdentity, c.identity);
        EXPECT_EQ(env.matrix[0] * 4, c.m0);
        EXPECT_EQ(env.matrix[5] * 4, c.m5);
        EXPECT_EQ(env.matrix[12] * 4, c.m12);
        EXPECT_EQ(env.matrix[13] * 4, c.m13);
    }
    TexEnv env;
    // Given a name first, so that the -1 below shows SetMatrix dropping it; an explicit matrix
    // wins over a named one.
    env.matrixName = Name("_SomeMatrix");
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    env.SetMatrix(m);
    EXPECT_EQ(env.matrixName, -1);
    EXPECT_FALSE(env.matrixIsIdentity);
    EXPECT_TRUE(MatrixEquals(env.matrix, m));
}

TEST_F(TexEnvTest, PrepareBindingFillsTheRecord)
{
    FakeTexture texture(50, kTexDimCube, 8, 8);
    texture.mipBias = 1.5f;
    TexEnv env;
    env.AssignTexture(50, kTexDimCube, &texture, nullptr);
    env.SetTexGenMode(3);
    TexEnvData data;
    env.PrepareBinding(Name("_Bound"), -1, nullptr, data);
    EXPECT_EQ(data.textureID, 50);
    EXPECT_EQ(data.name, Name("_Bound"));
    EXPECT_EQ(data.mipBias, 1.5f);
    // The dimension sits in the low bits, the texgen mode from bit 4 (3 gives 48) and the identity
    // flag at bit 8 (256).
    EXPECT_EQ(data.flags, kTexDimCube | 3 << 4 | 1 << 8);
    EXPECT_TRUE(MatrixEquals(data.matrix, kIdentity));

    // The uv scale multiplies the matrix columns' x and y rows and clears the identity flag.
    env.SetUVScale(0.5f, 2.0f);
    env.SetOffset(1, 1);
    env.PrepareBinding(0, -1, nullptr, data);
    EXPECT_EQ(data.flags & (1 << 8), 0);
    EXPECT_EQ(data.matrix[0], 0.5f);
    EXPECT_EQ(data.matrix[5], 2.0f);
    // The offset is scaled as well: 1 * 0.5 in x and 1 * 2 in y.
    EXPECT_EQ(data.matrix[12], 0.5f);
    EXPECT_EQ(data.matrix[13], 2.0f);

    // A matrix property replaces the environment's own matrix, from the sheet or the global sheet.
    PropertySheet sheet;
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    // Set on the global sheet only; the local sheet stays empty, so the lookup has to fall through
    // to the global one.
    g_GlobalProperties->SetArray(Name("_TexMatrix"), 16, m);
    TexEnv plain;
    plain.matrixName = Name("_TexMatrix");
    plain.PrepareBinding(0, -1, &sheet, data);
    EXPECT_TRUE(MatrixEquals(data.matrix, m));
    EXPECT_EQ(data.flags & (1 << 8), 0);
    // With its own name gone, the environment must take the matrix named by the second argument.
    plain.matrixName = -1;
    plain.PrepareBinding(0, Name("_TexMatrix"), &sheet, data);
    EXPECT_TRUE(MatrixEquals(data.matrix, m));

    // Nothing assigned: the neutral texture, and dimension "none"/"any" becomes 2D, kept.
    EXPECT_EQ(plain.dimension, kTexDim2D);
}

TEST_F(TexEnvTest, RawTextureAndTexelSizeIntoABuiltinVector)
{
    FakeTexture texture(60, kTexDim2D, 64, 16);
    TexEnv& white = builtins.GetTexEnvParam(0);
    float out[4] = {};
    white.AssignTextureAndTexelSize(&texture, out, kShaderVecWhiteTexelSize);
    const Vector4f expected(1.0f / 64, 1.0f / 16, 64, 16);
    EXPECT_EQ(Vector4f(out[0], out[1], out[2], out[3]), expected);
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecWhiteTexelSize), expected);
    EXPECT_EQ(white.effectiveTexture, 60);
    EXPECT_EQ(white.texture, &texture);
    EXPECT_FALSE(white.scaleOffsetLink.IsSet());

    // A raw texture replaces only the effective id. The assigned id stays 60, but the link to the
    // texture object is cut on both sides, so the texture's list becomes empty.
    white.SetRawTexture(70, 0.5f, 0.25f);
    EXPECT_EQ(white.effectiveTexture, 70);
    EXPECT_EQ(white.assignedTexture, 60);
    EXPECT_EQ(white.texture, nullptr);
    EXPECT_EQ(texture.GetTexEnvCount(), 0u);
    EXPECT_EQ(white.uvScaleX, 0.5f);

    // A null texture clears the ids but leaves the texel size vector at its last value.
    white.AssignTextureAndTexelSize(nullptr, out, kShaderVecWhiteTexelSize);
    EXPECT_EQ(white.assignedTexture, 0);
    EXPECT_EQ(white.dimension, 0);
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecWhiteTexelSize), expected);
}

TEST_F(TexEnvTest, TextureListKeepsSlotsWhenEnvironmentsLeave)
{
    FakeTexture texture(80, kTexDim2D, 4, 4);
    TexEnv a, b, c;
    for (TexEnv* env : {&a, &b, &c})
        env->AssignTexture(80, kTexDim2D, &texture, nullptr);
    // The slots are 0, 1 and 2 in order of assignment. When the first leaves, the last entry moves
    // into its place, so c goes from 2 to 0 and the list stays dense.
    EXPECT_EQ(c.textureSlot, 2);
    a.AssignTexture(0, 0, nullptr, nullptr);
    EXPECT_EQ(a.texture, nullptr);
    EXPECT_EQ(c.textureSlot, 0);
    EXPECT_EQ(texture.GetTexEnvCount(), 2u);
    // Clearing from the texture's side must also null the pointer in each listed environment.
    texture.ClearTexEnvs();
    EXPECT_EQ(b.texture, nullptr);
    EXPECT_EQ(c.texture, nullptr);
}
} // namespace
