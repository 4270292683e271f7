#pragma once
// Support of the shader-text tests: golden texts and compiling texts on the
// test process's GL context.
//
// Expected outputs live as files under the test fixtures.
// VELMO_UPDATE_GOLDEN=1 rewrites them from the actual output (review the diff
// before committing).
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Puts the capability record back as it was when it goes.
class ScopedGraphicsCaps
{
public:
    ScopedGraphicsCaps() : m_Saved(gGraphicsCaps) {}
    ~ScopedGraphicsCaps() { gGraphicsCaps = m_Saved; }

private:
    GraphicsCaps m_Saved;
};

inline void ExpectGoldenText(const std::string& fixtures, const std::string& relativePath, const std::string& actual)
{
    const std::string path = fixtures + "/" + relativePath;
    const char* update = std::getenv("VELMO_UPDATE_GOLDEN");
    if (update != nullptr && update[0] == '1')
    {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing golden text " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "differs from " << path;
}

// Creates and compiles a shader of kind (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER);
// a failure is a test failure that shows the info log and the text.
inline GLuint CompileShaderForTest(GLenum kind, const std::string& text)
{
    const GLuint shader = gGL.CreateShader(kind);
    const char* source = text.c_str();
    gGL.ShaderSource(shader, 1, &source, nullptr);
    gGL.CompileShader(shader);
    GLint compiled = 0;
    gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
    {
        char log[4096] = {};
        gGL.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << "compiling failed: " << log << "\n" << text;
    }
    return shader;
}

// Links the two into a program (0 and a test failure when linking fails);
// beforeLink may bind attribute locations.
inline GLuint LinkProgramForTest(GLuint vertexShader, GLuint fragmentShader,
                                 const std::function<void(GLuint program)>& beforeLink = nullptr)
{
    const GLuint program = gGL.CreateProgram();
    if (beforeLink)
        beforeLink(program);
    gGL.AttachShader(program, vertexShader);
    gGL.AttachShader(program, fragmentShader);
    gGL.LinkProgram(program);
    GLint linked = 0;
    gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return program;
    char log[4096] = {};
    gGL.GetProgramInfoLog(program, sizeof(log), nullptr, log);
    ADD_FAILURE() << "linking failed: " << log;
    gGL.DeleteProgram(program);
    return 0;
}
