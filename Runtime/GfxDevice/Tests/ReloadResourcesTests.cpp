// A lost context: the display's context is made anew, the device reloads, and
// the test's reload hooks bring back its texture and program; the same quad
// must then draw the same pixels.
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Tests/DrawPreparationTestSupport.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/GpuProgramsGLESTestSupport.h"

namespace
{
using namespace draw_tests;

struct TexturedVertex
{
    float position[3];
    float uv[2];
};

// Four texels of different colours, point-sampled: each quadrant shows one.
const UInt8 kTexels[16] = {200, 40, 10, 255, 10, 200, 40, 255, 40, 10, 200, 255, 250, 250, 30, 255};

class ReloadResources : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        Device().SetWorldMatrix(identity.GetPtr());
        m_Texture = Device().CreateTextureID();
        UploadTexture();
        MakeProgram();
        m_VBO = Device().CreateVBO();
        UploadQuad();
        AddGfxReloadCallback(kReloadTextures, &ReloadTextures, this);
        AddGfxReloadCallback(kReloadShadersAndMaterials, &ReloadShaders, this);
    }
    void TearDown() override
    {
        RemoveGfxReloadCallback(kReloadTextures, &ReloadTextures, this);
        RemoveGfxReloadCallback(kReloadShadersAndMaterials, &ReloadShaders, this);
        if (m_Device)
        {
            if (m_VBO != nullptr)
                Device().DeleteVBO(m_VBO);
            if (m_Texture != 0)
                Device().DeleteTexture(m_Texture);
        }
        m_Program.reset();
        GfxDeviceGLESTest::TearDown();
    }

    // The texture subsystem's part: the lost name is forgotten and the texels uploaded again.
    static void ReloadTextures(void* fixture)
    {
        ReloadResources& self = *static_cast<ReloadResources*>(fixture);
        ++self.m_TextureReloads;
        TextureIDMap::Get().Remove(self.m_Texture);
        self.UploadTexture();
    }
    // The shader subsystem's part: the program made again from its text.
    static void ReloadShaders(void* fixture)
    {
        ReloadResources& self = *static_cast<ReloadResources*>(fixture);
        ++self.m_ShaderReloads;
        self.m_Program->ForgetGLObjects();
        self.MakeProgram();
    }

    void UploadTexture()
    {
        Device().UploadTexture2D(m_Texture, 2, kTexels, sizeof(kTexels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        Device().SetTextureParams(m_Texture, 2, 0, 1, 1, false);
    }
    // With m_Block (level 3) the transform sits in a uniform block.
    void MakeProgram()
    {
        m_Output = CreateGpuProgramOutput();
        m_Program = gpu_program_tests::MakeProgram(
            gpu_program_tests::ProgramText(
                std::string("attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nvarying mediump vec2 uv;\n") +
                    (m_Block ? "uniform DrawTransforms { highp mat4 glstate_matrix_mvp; };\n"
                             : "uniform mat4 glstate_matrix_mvp;\n") +
                    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n",
                "uniform sampler2D _MainTex;\nvarying mediump vec2 uv;\n"
                "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"),
            m_Output);
        ASSERT_NE(nullptr, m_Program);
        ASSERT_TRUE(m_Program->IsSupported());
    }
    // A full-display quad in one interleaved stream: position, first texture coordinates.
    void UploadQuad()
    {
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        TexturedVertex vertices[4];
        for (int i = 0; i < 4; ++i)
            vertices[i] = {{corners[i][0], corners[i][1], 0}, {(corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2}};
        VertexUpload upload;
        upload.vertexCount = 4;
        upload.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        upload.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
        upload.streams[0] = {(1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0, 0,
                             sizeof(TexturedVertex), 0};
        upload.buffer = reinterpret_cast<const UInt8*>(vertices);
        upload.bufferSize = sizeof(vertices);
        m_VBO->UpdateVertexData(upload);
        const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
        IndexUpload indexUpload;
        indexUpload.indices = indices;
        indexUpload.count = 6;
        m_VBO->UpdateIndexData(indexUpload);
    }

    std::vector<UInt8> DrawFrame()
    {
        const float black[4] = {0, 0, 0, 0};
        Device().Clear(kClearColor, black, 1, 0);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* paramSets[kShaderTypeCount] = {};
        const UInt8* buffers[kShaderTypeCount] = {};
        GpuProgramParameters& params = *m_Output.parameters;
        m_Values.assign(size_t(params.GetValuesSize()), 0);
        params.PrepareValues(nullptr, m_Values.data(), m_Values.data(), nullptr, nullptr);
        programs[kShaderVertex] = m_Program.get();
        paramSets[kShaderVertex] = &params;
        buffers[kShaderVertex] = m_Values.data();
        Device().SetShadersThreadable(programs, paramSets, buffers);
        // The texture reaches the sampler as a property, as a material's would.
        MaterialPropertyBlock block;
        block.properties.push_back(MaterialPropertyBlock::Property{FastPropertyName("_MainTex").index, 0, 0, 2, 0, 0});
        float bits;
        std::memcpy(&bits, &m_Texture, sizeof(bits));
        block.values.push_back(bits);
        Device().SetMaterialProperties(block);
        m_VBO->DrawVBO(*m_Output.channels, 0, 6, kPrimitiveTriangles, 0, 4);
        return ReadDisplay();
    }
    // The quad through a generated program: the texture times a white device colour.
    std::vector<UInt8> DrawFixedFunctionFrame()
    {
        const float black[4] = {0, 0, 0, 0};
        Device().Clear(kClearColor, black, 1, 0);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* paramSets[kShaderTypeCount] = {};
        const UInt8* buffers[kShaderTypeCount] = {};
        Device().SetShadersThreadable(programs, paramSets, buffers);
        ShaderKit::TextureBinding binding = {};
        binding.colorCombiner = binding.alphaCombiner = kModulateTexture;
        TextureCombiners* combiners = Device().CreateTextureCombiners(1, &binding);
        EXPECT_NE(nullptr, combiners);
        const float white[4] = {1, 1, 1, 1};
        Device().SetColor(white);
        ShaderKit::TexEnvData record = {};
        record.textureID = m_Texture;
        record.flags = 2 | 0x100;
        Vector4f color;
        Device().SetTextureCombinersThreadable(combiners, &record, &color);
        ChannelAssigns channels;
        for (ShaderChannel channel : {kShaderChannelVertex, kShaderChannelTexCoord0})
            channels.Bind(channel, ChannelAssigns::GetStandardComponent(channel));
        m_VBO->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
        Device().DeleteTextureCombiners(combiners);
        return ReadDisplay();
    }
    // Each quadrant shows its texel (texel 0 at the bottom left).
    void ExpectTexels(const std::vector<UInt8>& pixels)
    {
        const int w = GetGfxTestDisplay()->GetWidth(), h = GetGfxTestDisplay()->GetHeight();
        const int corners[4][2] = {{4, 4}, {w - 5, 4}, {4, h - 5}, {w - 5, h - 5}};
        for (int i = 0; i < 4; ++i)
        {
            const UInt8 texel[4] = {kTexels[4 * i], kTexels[4 * i + 1], kTexels[4 * i + 2], kTexels[4 * i + 3]};
            ExpectPixel(pixels, corners[i][0], corners[i][1], texel);
        }
    }
    // The context is made anew and the device reloads, as after a loss.
    void LoseAndReload()
    {
        ASSERT_TRUE(RemakeGfxTestContext());
        Device().ReloadResources();
        EXPECT_EQ(1, m_TextureReloads);
        EXPECT_EQ(1, m_ShaderReloads);
        // The shell registers its display surfaces again: their GL objects are new.
        DeleteGfxTestDisplaySurfaces(m_Display);
        m_Display = RegisterGfxTestDisplay(Device());
        // Level 2 only marks the VBO's buffers lost: the mesh writes its data again.
        if (Level() == 2)
            UploadQuad();
        Device().SetViewport(0, 0, GetGfxTestDisplay()->GetWidth(), GetGfxTestDisplay()->GetHeight());
    }
    static int DifferingBytes(const std::vector<UInt8>& before, const std::vector<UInt8>& after)
    {
        EXPECT_EQ(before.size(), after.size());
        int differing = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            differing += std::abs(int(before[i]) - int(after[i])) > 1;
        return differing;
    }

    VBO* m_VBO = nullptr;
    TextureID m_Texture = 0;
    CreateGpuProgramOutput m_Output;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    std::vector<UInt8> m_Values;
    int m_TextureReloads = 0;
    int m_ShaderReloads = 0;
    bool m_Block = false;
};

TEST_F(ReloadResources, RedrawsTheSamePixelsAfterTheContextIsMadeAnew)
{
    const std::vector<UInt8> before = DrawFrame();
    ExpectTexels(before);

    // A generated program is cached too: its lost names must not be deleted in the new context.
    ShaderKit::TextureBinding binding = {};
    binding.colorCombiner = binding.alphaCombiner = kReplaceTexture;
    TextureCombiners* combiners = Device().CreateTextureCombiners(1, &binding);
    ASSERT_NE(nullptr, combiners);
    ShaderKit::TexEnvData record = {};
    record.textureID = m_Texture;
    record.flags = 2 | 0x100;
    Vector4f color;
    Device().SetTextureCombinersThreadable(combiners, &record, &color);
    Device().BeforeDrawCall(false);
    Device().DeleteTextureCombiners(combiners);
    ASSERT_GE(GetFixedFunctionProgramCache(Level()).ProgramCount(), 1u);

    LoseAndReload();
    EXPECT_EQ(0, DifferingBytes(before, DrawFrame())) << "bytes off by more than 1";
}

// Uniform buffers are made anew with the context: a program with a block
// (level 3) and the generated programs, whose transforms sit in one on level 3,
// draw the same pixels again.
TEST_F(ReloadResources, UniformBlocksRedrawAfterTheContextIsMadeAnew)
{
    if (Level() == 3)
    {
        m_Block = true;
        MakeProgram();
    }
    const std::vector<UInt8> program = DrawFrame();
    ExpectTexels(program);
    const std::vector<UInt8> fixedFunction = DrawFixedFunctionFrame();
    ExpectTexels(fixedFunction);
    LoseAndReload();
    EXPECT_EQ(0, DifferingBytes(program, DrawFrame())) << "program: bytes off by more than 1";
    EXPECT_EQ(0, DifferingBytes(fixedFunction, DrawFixedFunctionFrame())) << "fixed function: bytes off by more than 1";
}
// A program nobody makes again (its owner only destroys it) had its names
// forgotten by the device before the reload hooks: destroying it deletes no
// name of the new context.
TEST_F(ReloadResources, AProgramLeftFromTheLostContextIsDestroyedWithoutAGLCall)
{
    CreateGpuProgramOutput output;
    std::unique_ptr<GlslGpuProgramGLES> leftOver = gpu_program_tests::MakeProgram(
        gpu_program_tests::ProgramText("attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n",
                                       "void main() { gl_FragColor = vec4(1.0); }\n"),
        output);
    ASSERT_NE(nullptr, leftOver);
    ASSERT_NE(0u, leftOver->GetGLProgram(0));
    LoseAndReload();
    EXPECT_EQ(0u, leftOver->GetGLProgram(0));
    CountingGLFunctions calls;
    leftOver.reset();
    EXPECT_EQ(0u, calls.Count("glDeleteProgram"));
    EXPECT_EQ(0u, calls.Count("glDeleteShader"));
}
} // namespace
