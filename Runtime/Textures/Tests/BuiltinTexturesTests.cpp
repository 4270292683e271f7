/*
 * Checks the small built-in textures: that they are made once, hold fixed or recomputable
 * contents, fill the shader texture slots and stand in for unassigned texture properties. The
 * helpers build the expected bytes on the CPU, and the tests compare them with the textures' own
 * copies or with pixels read back from the device. The textures and published IDs are shared by
 * the whole process, so both fixtures clean them up before and after each test. Where a test sets
 * the 3D-texture capability, it does so before InitializeBuiltinTextures, because that decides
 * whether the 3D ones are made.
 */
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Tests/QuadDrawTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

using namespace texturetest;

namespace builtintexturetest
{
// Copies the bits instead of casting the pointer, which would break the aliasing rules. A bit
// pattern names one exact float, so the recomputed angles cannot drift through decimal rounding.
float BitsToFloat(UInt32 bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The random rotations as the engine's xorshift-128 gives them from its fixed seed.
std::vector<UInt8> ExpectedRandomRotations()
{
    // The first word is 0, so t is 0 in the first round and the first output comes from the last
    // word alone. The order of the four words matters, as they are used up from the front.
    UInt32 state[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
    // Clamps before converting, since a float outside the byte range has no defined UInt8 value,
    // then adds 0.5 so that the truncation rounds to nearest. An input of 0.5 gives 127.5 + 0.5 =
    // 128, and anything above 1 gives 255.
    auto toByte = [](float c) { return UInt8((c < 0 ? 0.0f : c > 1 ? 255.0f : c * 255.0f) + 0.5f); };
    std::vector<UInt8> pixels;
    for (int i = 0; i < 16 * 16; ++i)
    {
        // t has to be taken before the words move down, because the next line overwrites state[0].
        // The old last word survives in state[2] while state[3] is replaced by the new output.
        const UInt32 t = state[0] ^ (state[0] << 11);
        state[0] = state[1];
        state[1] = state[2];
        state[2] = state[3];
        state[3] = state[3] ^ (state[3] >> 19) ^ t ^ (t >> 8);
        // Only the low 23 bits of the output take part, few enough for a float to hold the integer
        // exactly. The multiplications run from left to right, and regrouping them could change
        // the last bit.
        const float angle = float(state[3] & 0x7FFFFF) * BitsToFloat(0x34000001u) * BitsToFloat(0x40C90FDBu);
        // The four channels are cos, -sin, sin and cos, a 2x2 rotation matrix moved from -1..1 to
        // 0..1. Angle 0 gives (255, 128, 128, 255). Red and alpha are the same value, so it is
        // computed once.
        const UInt8 r = toByte(std::cos(angle) * 0.5f + 0.5f);
        pixels.insert(pixels.end(),
                      {r, toByte(-std::sin(angle) * 0.5f + 0.5f), toByte(std::sin(angle) * 0.5f + 0.5f), r});
    }
    return pixels;
}

// Gives an empty vector for null, for a texture that is not a Texture2D and for one without CPU
// data, so a comparison fails instead of crashing. The length covers one image at the data size:
// for the mipmapped red texture that is the 4x4 level, 64 bytes.
std::vector<UInt8> Bytes(Texture* texture)
{
    Texture2D* flat = dynamic_cast<Texture2D*>(texture);
    if (flat == nullptr || flat->GetRawImageData() == nullptr)
        return {};
    return std::vector<UInt8>(flat->GetRawImageData(),
                              flat->GetRawImageData() + ComputeImageByteSize(flat->GetDataWidth(),
                                                                             flat->GetDataHeight(),
                                                                             flat->GetTextureFormat()));
}

// The pattern may have any length: four bytes stand for an RGBA texel, while {200} repeated 4
// times makes one grey texel.
std::vector<UInt8> Repeat(std::vector<UInt8> pixel, int count)
{
    std::vector<UInt8> out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}
} // namespace builtintexturetest

using namespace builtintexturetest;

class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Textures left by an earlier test in the same process would break the checks that expect
        // null and ID 0 before initialization.
        CleanupBuiltinTextures();
    }
    void TearDown() override
    {
        // Runs before the base tear-down, the reverse of the order in SetUp, so the textures go
        // while the base fixture is still in place.
        CleanupBuiltinTextures();
        TextureTest::TearDown();
    }
};

TEST_F(BuiltinTexturesTest, AreMadeOnceWithTheirSizesAndFormats)
{
    // Before initialization the pointer getters answer null and the ID getter answers 0, so
    // callers can ask early.
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetBuiltinBlackTextureID(), 0);
    gGraphicsCaps.has3DTextures = true;
    InitializeBuiltinTextures();
    // Counts the device calls of any kind so far. The second initialization must add none, which
    // shows that it neither remakes nor uploads again.
    const size_t uploads = Device().GetCalls().size();
    InitializeBuiltinTextures();
    EXPECT_EQ(Device().GetCalls().size(), uploads);

    struct Case
    {
        BuiltinTextureKind kind;
        int classID, width, height;
        TextureFormat format;
        bool mipmapped;
        int wrap;
    };
    const Case cases[] = {
        {kBuiltinBump, kTexture2DClassID, 4, 4, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinWhite, kTexture2DClassID, 4, 4, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinBlack, kTexture2DClassID, 4, 4, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinRandomRotation, kTexture2DClassID, 16, 16, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinRed, kTexture2DClassID, 4, 4, kTexFormatRGBA32, true, kTexWrapRepeat},
        {kBuiltinGrey, kTexture2DClassID, 4, 4, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinGreyRamp, kTexture2DClassID, 256, 2, kTexFormatRGBA32, false, kTexWrapClamp},
        {kBuiltinFalloff, kTexture2DClassID, 64, 64, kTexFormatAlpha8, false, kTexWrapClamp},
        {kBuiltinAttenuation, kTexture2DClassID, 1024, 1, kTexFormatAlpha8, false, kTexWrapClamp},
        {kBuiltinNeutral2D, kTexture2DClassID, 16, 16, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinNeutral3D, kTexture3DClassID, 1, 1, kTexFormatRGBA32, false, kTexWrapRepeat},
        {kBuiltinNeutralCube, kCubemapClassID, 1, 1, kTexFormatRGBA32, false, kTexWrapClamp},
        {kBuiltinDitherMask, kTexture3DClassID, 4, 4, kTexFormatAlpha8, false, kTexWrapRepeat},
    };
    // Each row is looked up by its kind, so the order of the table does not matter. The assertion
    // stops the test at a missing texture, before the pointer is used.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        Texture* texture = GetBuiltinTexture(c.kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetClassID(), c.classID);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        EXPECT_EQ(texture->HasMipMap(), c.mipmapped);
        EXPECT_EQ(texture->GetWrapMode(), c.wrap);
        EXPECT_EQ(texture->GetAnisoLevel(), 0);
        EXPECT_EQ(texture->GetHideFlags(), 13);
        // The cube row takes this branch too, since a Cubemap is a Texture2D. That leaves the two
        // 3D rows for the else branch, where the static_cast fits.
        if (Texture2D* flat = dynamic_cast<Texture2D*>(texture))
        {
            EXPECT_EQ(flat->GetTextureFormat(), c.format);
            EXPECT_TRUE(flat->IsUploaded());
        }
        else
        {
            EXPECT_EQ(static_cast<Texture3D*>(texture)->GetTextureFormat(), c.format);
            EXPECT_TRUE(static_cast<Texture3D*>(texture)->IsUploaded());
        }
    }
    // Linear filtering would blend the mask's 0 and 255 texels into values in between.
    EXPECT_EQ(GetBuiltinTexture(kBuiltinDitherMask)->GetFilterMode(), kTexFilterNearest);
    // The named getters must return the very same objects as the lookup by kind, not equal copies.
    EXPECT_EQ(GetBuiltinWhiteTexture(), GetBuiltinTexture(kBuiltinWhite));
    EXPECT_EQ(GetBuiltinBlackTexture(), GetBuiltinTexture(kBuiltinBlack));
    EXPECT_EQ(GetBuiltinFalloffTexture(), GetBuiltinTexture(kBuiltinFalloff));
    EXPECT_EQ(GetBuiltinAttenuationTexture(), GetBuiltinTexture(kBuiltinAttenuation));
    EXPECT_EQ(GetBuiltinBlackTextureID(), GetBuiltinBlackTexture()->GetTextureID());
}

TEST_F(BuiltinTexturesTest, ContentsAreTheFixedOnesAndTheRecomputedRandomRotations)
{
    InitializeBuiltinTextures();
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinBump)), Repeat({127, 127, 255, 127}, 16));
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinWhite)), Repeat({255, 255, 255, 255}, 16));
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinBlack)), Repeat({0, 0, 0, 0}, 16));
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinRed)), Repeat({255, 0, 0, 0}, 16));
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinGrey)), Repeat({127, 127, 127, 127}, 16));
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinNeutral2D)), Repeat({128, 128, 128, 128}, 256));
    // Read directly because Bytes would measure a single image. Six faces of one RGBA texel make
    // 24 bytes.
    const Cubemap* cube = static_cast<Cubemap*>(GetBuiltinTexture(kBuiltinNeutralCube));
    EXPECT_EQ(std::vector<UInt8>(cube->GetRawImageData(), cube->GetRawImageData() + 24), Repeat({128, 128, 128, 128}, 6));
    EXPECT_EQ(Bytes(GetBuiltinTexture(kBuiltinRandomRotation)), ExpectedRandomRotations());

    // Texel x holds x in its four channels, in both rows. For column 200 of row 1 the texel index
    // is 456, so its bytes start at 1824.
    const std::vector<UInt8> ramp = Bytes(GetBuiltinTexture(kBuiltinGreyRamp));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(std::vector<UInt8>(ramp.begin() + (row * 256 + 200) * 4, ramp.begin() + (row * 256 + 201) * 4),
                  Repeat({200}, 4));

    // The spot is brightest at texel (32, 32) and has faded to 0 at the four corners.
    const std::vector<UInt8> spot = Bytes(GetBuiltinFalloffTexture());
    EXPECT_EQ(spot[32 * 64 + 32], 255);
    for (int corner : {0, 63, 63 * 64, 63 * 64 + 63})
        EXPECT_EQ(spot[corner], 0) << corner;
    // Column 48 lies 16 texels from the centre of a 32-texel radius, so dx is 0.5 and the value 1
    // - 0.25 = 0.75, which is stored as 191.
    EXPECT_EQ(spot[32 * 64 + 48], UInt8((1.0f - 0.25f) * 255.0f + 0.5f)); // dx 0.5

    // 1 / (1 + 25 t), faded to 0 from t = 0.64 on.
    const std::vector<UInt8> ramp8 = Bytes(GetBuiltinAttenuationTexture());
    struct Texel
    {
        int x;
        int value;
    };
    // With t near x / 1024, texel 41 has 25 t close to 1 and so about half of 255. Texel 700 would
    // be about 14 without the fade, and the last texel about 10, so 12 and 0 prove that the fade
    // is applied. The tolerance of 1 absorbs rounding.
    const Texel texels[] = {{0, 255}, {41, 127}, {512, 18}, {700, 12}, {1023, 0}};
    for (const Texel& t : texels)
        EXPECT_NEAR(ramp8[t.x], t.value, 1) << t.x;
}

TEST_F(BuiltinTexturesTest, DitherMaskSlicesGrowThenShrink)
{
    // Without this the mask is not made and the lookup below gives null.
    gGraphicsCaps.has3DTextures = true;
    InitializeBuiltinTextures();
    const Texture3D* mask = static_cast<Texture3D*>(GetBuiltinTexture(kBuiltinDitherMask));
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->GetDepth(), 16);
    struct Slice
    {
        int slice;
        int set; // texels at 255, the rest 0
        int firstSet;
    };
    // In these samples the count equals the slice number up to 7 and is one more from 8 on, so
    // slice 8 has 9 texels set and slice 15 has all 16. The first set texel moves from index 0 to
    // 1 at slice 8, which catches a wrong fill order that the counts alone would miss.
    const Slice slices[] = {{0, 0, -1}, {1, 1, 0}, {3, 3, 0}, {7, 7, 0}, {8, 9, 1}, {12, 13, 1}, {15, 16, 0}};
    for (const Slice& s : slices)
    {
        // A slice is 4x4 single-byte texels, 16 bytes, so slice 12 starts at byte 192.
        const UInt8* texels = mask->GetImageData() + s.slice * 16;
        int set = 0, first = -1;
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_TRUE(texels[j] == 0 || texels[j] == 255);
            // The count goes up only for a set texel, because && skips its right side otherwise.
            // It is 0 just once, at the first set texel; an empty slice leaves first at -1, as
            // slice 0 expects.
            if (texels[j] == 255 && set++ == 0)
                first = j;
        }
        EXPECT_EQ(set, s.set) << "slice " << s.slice;
        EXPECT_EQ(first, s.firstSet) << "slice " << s.slice;
    }
}

TEST_F(BuiltinTexturesTest, SlotsAndNeutralTexturesArePublished)
{
    for (bool has3D : {false, true})
    {
        SCOPED_TRACE(has3D ? "with 3D textures" : "without 3D textures");
        // The second pass needs a fresh start: with the textures still there, initialization would
        // do nothing and the changed capability would have no effect.
        CleanupBuiltinTextures();
        // Clean-up must also withdraw the published IDs, or shaders could go on binding textures
        // that no longer exist.
        for (int dimension = 0; dimension < kTexDimCount; ++dimension)
            EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(dimension), 0);
        gGraphicsCaps.has3DTextures = has3D;
        InitializeBuiltinTextures();

        // The "any" dimension shares the 2D texture, while "none" and 1D have no neutral texture
        // and stay 0. The 3D entry is 0 when the device lacks 3D textures.
        const TextureID neutral2D = GetBuiltinTexture(kBuiltinNeutral2D)->GetTextureID();
        EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(kTexDimNone), 0);
        EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(kTexDim1D), 0);
        EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(kTexDim2D), neutral2D);
        EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(kTexDimAny), neutral2D);
        EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(kTexDimCube),
                  GetBuiltinTexture(kBuiltinNeutralCube)->GetTextureID());
        EXPECT_EQ(ShaderKit::GetBuiltinTextureIDForDimension(kTexDim3D),
                  has3D ? GetBuiltinTexture(kBuiltinNeutral3D)->GetTextureID() : 0);

        BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
        for (int slot = 0; slot < kBuiltinTextureSlotCount; ++slot)
        {
            const BuiltinTextureSlot& entry = GetBuiltinTextureSlot(slot);
            SCOPED_TRACE(entry.name);
            // The slot and vector numbers are those of the device's name tables.
            EXPECT_EQ(FastPropertyName(entry.name).index, int(kBuiltinTexEnvNameBits | slot));
            // The size vector's name is the slot's name plus "_TexelSize". Both names must resolve
            // to built-in indices, or a shader using them would read an ordinary property instead.
            EXPECT_EQ(FastPropertyName((std::string(entry.name) + "_TexelSize").c_str()).index,
                      int(kBuiltinVectorNameBits | entry.texelSizeVector));
            const ShaderKit::TexEnv& env = values.GetTexEnvParam(slot);
            Texture* texture = GetBuiltinTexture(entry.texture);
            // The dither mask is the one slot texture that may be missing, and only without 3D
            // textures. Its slot must then be empty instead of keeping the texture of the earlier
            // pass, and the size checks are skipped as there is no texture to ask.
            if (texture == nullptr)
            {
                EXPECT_EQ(entry.texture, kBuiltinDitherMask);
                EXPECT_FALSE(has3D);
                EXPECT_EQ(env.texture, nullptr);
                EXPECT_EQ(env.effectiveTexture, 0);
                continue;
            }
            EXPECT_EQ(env.texture, static_cast<TexEnvTexture*>(texture));
            EXPECT_EQ(env.effectiveTexture, texture->GetTextureID());
            // The vector holds 1 / width, 1 / height, width, height. For the 256x2 grey ramp that
            // is (0.00390625, 0.5, 256, 2).
            const Vector4f& texel = values.GetVectorParam(entry.texelSizeVector);
            EXPECT_FLOAT_EQ(texel.x, 1.0f / texture->GetDataWidth());
            EXPECT_FLOAT_EQ(texel.y, 1.0f / texture->GetDataHeight());
            EXPECT_FLOAT_EQ(texel.z, float(texture->GetDataWidth()));
            EXPECT_FLOAT_EQ(texel.w, float(texture->GetDataHeight()));
        }
    }
    // The loop compares the slots with the table itself, so a wrong table row would pass it. These
    // two lines pin two rows to fixed textures.
    EXPECT_EQ(GetBuiltinTextureSlot(5).texture, kBuiltinGreyRamp);
    EXPECT_EQ(GetBuiltinTextureSlot(9).texture, kBuiltinBlack);
}

TEST_F(BuiltinTexturesTest, UnassignedSheetTexturesBindTheNeutralOneOfTheirDimension)
{
    gGraphicsCaps.has3DTextures = true;
    InitializeBuiltinTextures();
    struct Case
    {
        int declared;
        BuiltinTextureKind neutral;
    };
    const Case cases[] = {{kTexDim2D, kBuiltinNeutral2D},
                          {kTexDim3D, kBuiltinNeutral3D},
                          {kTexDimCube, kBuiltinNeutralCube},
                          {kTexDimAny, kBuiltinNeutral2D}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declared);
        // Nothing is assigned to the environment, so the declared dimension alone must select the
        // texture. "Any" falls back to the 2D one.
        ShaderKit::TexEnv env(c.declared);
        ShaderKit::TexEnvData binding;
        env.PrepareBinding(FastPropertyName("_MainTex").index, -1, nullptr, binding);
        EXPECT_EQ(binding.textureID, GetBuiltinTexture(c.neutral)->GetTextureID());
    }
}

class BuiltinTexturesGLTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        CleanupBuiltinTextures();
    }
    void TearDown() override
    {
        CleanupBuiltinTextures();
        TextureGLTest::TearDown();
    }
};

TEST_F(BuiltinTexturesGLTest, ContentsReachTheDevice)
{
    if (IsSkipped())
        return;
    LogCapture log;
    InitializeBuiltinTextures();
    EXPECT_EQ(CountLoggedErrors(log), 0);
    // Here the capability comes from the real device instead of being set by the test: the 3D
    // textures must exist exactly at level 3.
    EXPECT_EQ(GetBuiltinTexture(kBuiltinNeutral3D) != nullptr, Level() == 3);
    EXPECT_EQ(GetBuiltinTexture(kBuiltinDitherMask) != nullptr, Level() == 3);
    struct Case
    {
        BuiltinTextureKind kind;
        std::vector<UInt8> expected;
    };
    // The full ramp, 2 rows of 256 texels with x in each of the 4 channels, 2048 bytes in all.
    std::vector<UInt8> ramp;
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 256; ++x)
            ramp.insert(ramp.end(), 4, UInt8(x));
    const Case cases[] = {
        {kBuiltinWhite, Repeat({255, 255, 255, 255}, 16)},
        {kBuiltinBump, Repeat({127, 127, 255, 127}, 16)},
        {kBuiltinNeutral2D, Repeat({128, 128, 128, 128}, 256)},
        {kBuiltinGreyRamp, ramp},
        {kBuiltinRandomRotation, ExpectedRandomRotations()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        Texture* texture = GetBuiltinTexture(c.kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture->GetTextureID(), texture->GetDataWidth(),
                                                texture->GetDataHeight()),
                               c.expected));
    }

    // The neutral cube's faces, and the binding an unassigned 2D property gets.
    const TextureID cube = GetBuiltinTexture(kBuiltinNeutralCube)->GetTextureID();
    // A native ID of 0 would mean that the device has no texture object for the cube, so there
    // would be nothing to attach and read.
    ASSERT_NE(GetGfxDevice().GetNativeTextureID(cube), 0u);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(PixelsNear(ReadCubeFace(cube, face, 1), {128, 128, 128, 128})) << face;

}

namespace builtintexturetest
{
// Draws a quad sampling unit 0 into a 4x4 RGBA8 target and reads its pixels.
std::vector<UInt8> DrawSampledQuad()
{
    // Maps the quad's corners from -1..1 to texture coordinates 0..1, so the whole texture covers
    // the target.
    const char* vertexText =
        "attribute vec2 p;\nvarying vec2 uv;\nvoid main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fragmentText = "precision mediump float;\nuniform sampler2D t;\nvarying vec2 uv;\n"
                               "void main() { gl_FragColor = texture2D(t, uv); }\n";
    const GLuint program = gGL.CreateProgram();
    GLuint shaders[2] = {gGL.CreateShader(GL_VERTEX_SHADER), gGL.CreateShader(GL_FRAGMENT_SHADER)};
    const char* texts[2] = {vertexText, fragmentText};
    for (int i = 0; i < 2; ++i)
    {
        gGL.ShaderSource(shaders[i], 1, &texts[i], nullptr);
        gGL.CompileShader(shaders[i]);
        gGL.AttachShader(program, shaders[i]);
    }
    // An attribute location takes effect at the next link, so it has to be bound before
    // LinkProgram.
    gGL.BindAttribLocation(program, 0, "p");
    gGL.LinkProgram(program);
    gGL.UseProgram(program);
    // Uniform1i writes to the program in use, so it must follow UseProgram. The sampler then reads
    // unit 0, where the callers bind their texture.
    gGL.Uniform1i(gGL.GetUniformLocation(program, "t"), 0);

    // The binding is asked for instead of assumed to be 0, and handed to the helper along with the
    // target's size.
    GLint previous = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    const std::vector<UInt8> pixels = DrawQuadIntoRGBA8Target(4, 4, GLuint(previous));

    // The program is released before it is deleted, since GL keeps a program alive while it is in
    // use. The shaders are still attached and can go only once the program has gone.
    gGL.UseProgram(0);
    gGL.DeleteProgram(program);
    for (GLuint shader : shaders)
        gGL.DeleteShader(shader);
    return pixels;
}
} // namespace builtintexturetest

TEST_F(BuiltinTexturesGLTest, AnUnassignedSheetTextureDrawsTheNeutralOne)
{
    if (IsSkipped())
        return;
    InitializeBuiltinTextures();
    ShaderKit::PropertySheet sheet;
    const int mainTex = FastPropertyName("_MainTex").index;
    // The property gets a dimension but no texture, the state of a sheet whose texture was never
    // assigned.
    sheet.GetOrCreateTextureProperty(mainTex).texEnv->declaredDimension = kTexDim2D;
    ShaderKit::TexEnvData binding;
    sheet.GetTexEnv(mainTex)->PrepareBinding(mainTex, -1, &sheet, binding);
    ASSERT_NE(binding.textureID, 0);
    GetGfxDevice().SetTexture(kShaderFragment, 0, 0, binding.textureID, kTexDim2D, binding.mipBias);
    EXPECT_TRUE(PixelsNear(DrawSampledQuad(), Repeat({128, 128, 128, 128}, 16)));
    // An assigned texture draws itself through the same path.
    sheet.SetTexture(mainTex, GetBuiltinWhiteTexture());
    // The binding still holds the neutral texture's ID from the first call, so it must be prepared
    // again after the assignment.
    sheet.GetTexEnv(mainTex)->PrepareBinding(mainTex, -1, &sheet, binding);
    GetGfxDevice().SetTexture(kShaderFragment, 0, 0, binding.textureID, kTexDim2D, binding.mipBias);
    EXPECT_TRUE(PixelsNear(DrawSampledQuad(), Repeat({255, 255, 255, 255}, 16)));
    // The quad was drawn with direct GL calls that bypass the device, so its record of the current
    // state no longer holds and is dropped.
    GetGfxDevice().InvalidateState();
}
