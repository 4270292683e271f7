// The golden fixed-function texts of the process's level through the GLSL
// program pieces the generated programs use: compile, link with the generated
// attribute locations, uniform discovery and the uniform cache.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Runtime/GfxDevice/GLES/FixedFunctionCache.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Tests/GpuProgramsGLESTestSupport.h"

namespace gpu_program_tests
{
namespace
{
namespace fs = std::filesystem;

// Nothing is reported for a file that cannot be opened; the text is then empty.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FixedFunctionGoldenPrograms : public GpuProgramsTest
{
};

TEST_F(FixedFunctionGoldenPrograms, CompileLinkAndDiscoverTheirUniforms)
{
    const bool level3 = GetGfxTestLevel() == 3;
    // The suffix selects the texts of this level: ES 3.00 with uniform blocks on level 3, plain
    // uniforms otherwise.
    const std::string suffix = level3 ? "_300_ubo.vert" : "_200.vert";
    int programs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VELMO_TEST_FIXTURES) / "ff"))
    {
        const std::string file = entry.path().filename().string();
        // The length is tested first because the subtraction would wrap around for a shorter name.
        // For "a_200.vert" the sizes are 10 and 9, so the comparison starts at 1 and matches.
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        SCOPED_TRACE(file);
        ++programs;
        const std::string vertexText = ReadText(entry.path());
        fs::path fragmentPath = entry.path();
        // replace_extension changes the path it is called on, hence the copy: "a_200.vert" becomes
        // "a_200.frag", its partner of the same name.
        const std::string fragmentText = ReadText(fragmentPath.replace_extension(".frag"));

        const GLuint vertex = gGL.CreateShader(GL_VERTEX_SHADER);
        const GLuint fragment = gGL.CreateShader(GL_FRAGMENT_SHADER);
        ASSERT_TRUE(CompileGLSLShader(vertex, kGlslVertexShader, vertexText.c_str()));
        ASSERT_TRUE(CompileGLSLShader(fragment, kGlslFragmentShader, fragmentText.c_str()));
        const GLuint program = gGL.CreateProgram();
        // Bound locations take effect at the next link, so this has to come before LinkProgram.
        for (const FixedFunctionAttribute& attribute : FixedFunctionAttributeLocations(gGraphicsCaps.maxVertexAttribs))
            gGL.BindAttribLocation(program, GLuint(attribute.location), attribute.name);
        gGL.AttachShader(program, vertex);
        gGL.AttachShader(program, fragment);
        gGL.LinkProgram(program);
        GLint linked = 0;
        gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
        // Logged before the assertion below leaves the test, so the driver's reason is in the
        // output.
        if (!linked)
            LogGLSLCompileErrors(program, kGlslProgram, nullptr);
        ASSERT_TRUE(linked);

        GpuProgramParameters params;
        FillParameters(program, params, nullptr, false);
        EXPECT_TRUE(params.GetTextureParams().empty()); // the generated programs set their samplers
        const GpuProgramParameters::BuiltinParamIndex& mvp = params.GetBuiltinParam(kShaderInstanceMatMVP);
        if (level3)
        {
            // Transforms live in their blocks: offsets, keyed by the block's name.
            EXPECT_EQ(FastPropertyName("_ffTransform").index, mvp.constantBuffer);
            // Offset 0, as the matrix is the first member of its block.
            EXPECT_EQ(0, mvp.location);
            for (const GpuProgramParameters::ConstantBuffer& block : params.GetConstantBuffers())
            {
                EXPECT_TRUE(block.name == FastPropertyName("_ffTransform").index ||
                            block.name == FastPropertyName("_ffUVTransform").index);
                // Room for one 4x4 matrix at least: 16 floats of 4 bytes.
                EXPECT_GE(block.size, 64);
            }
        }
        else
        {
            // Outside any block the buffer is -1 and the location is GL's own.
            EXPECT_EQ(-1, mvp.constantBuffer);
            EXPECT_EQ(gGL.GetUniformLocation(program, "glstate_matrix_mvp"), mvp.location);
            EXPECT_TRUE(params.GetConstantBuffers().empty());
        }
        EXPECT_EQ(4, mvp.rowCount);
        GlslUniformCache cache;
        cache.Create(params, -1, -1);
        for (const GpuProgramParameters::ValueParameter& value : params.GetValueParams())
        {
            EXPECT_GE(value.location, 0);
            // The cache has slots for vectors, indexed by location: a vector at location 5 needs
            // at least 6 slots. Matrices are sent without it and may lie past the end.
            if (value.rowCount == 1)
                EXPECT_LT(value.location, cache.GetSlotCount());
        }
        gGL.DeleteProgram(program);
        gGL.DeleteShader(vertex);
        gGL.DeleteShader(fragment);
    }
    // Without this the test would pass with nothing tested if the folder held no file of this
    // suffix.
    EXPECT_GE(programs, 3);
}
} // namespace
} // namespace gpu_program_tests
