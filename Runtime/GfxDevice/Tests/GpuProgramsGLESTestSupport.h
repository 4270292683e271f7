#pragma once
// Support of the GLSL program tests: program texts of the process's level, a
// device that keeps the GL state a GLSL draw reaches, and a fixture that
// installs it.
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"

namespace gpu_program_tests
{
inline void ReplaceEvery(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// A program text from ES 1.00 sections; level 3 makes it "#version 300 es"
// with in/out, texture() and the output _glesFragColor.
inline std::string ProgramText(std::string vertex, std::string fragment, const std::string& common = "")
{
    if (GetGfxTestLevel() != 3)
        return "!!GLES" + common + "#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
    ReplaceEvery(vertex, "attribute ", "in ");
    ReplaceEvery(vertex, "varying ", "out ");
    ReplaceEvery(fragment, "varying ", "in ");
    ReplaceEvery(fragment, "gl_FragColor", "_glesFragColor");
    for (std::string* text : {&vertex, &fragment})
    {
        ReplaceEvery(*text, "texture2D(", "texture(");
        ReplaceEvery(*text, "textureCube(", "texture(");
    }
    return "!!GLES3#version 300 es\n" + common + "#ifdef VERTEX\n" + vertex +
           "#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\n" + fragment + "#endif\n";
}

inline int ProcessRenderer()
{
    return GetGfxTestLevel() == 3 ? kGfxRendererOpenGLES30 : kGfxRendererOpenGLES20;
}

// The program of a text through the device kind's dispatch (null when refused).
inline std::unique_ptr<GlslGpuProgramGLES> MakeProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    return std::unique_ptr<GlslGpuProgramGLES>(
        static_cast<GlslGpuProgramGLES*>(CreateGpuProgram(ProcessRenderer(), text.c_str(), output)));
}

// A recording device of the process's renderer that owns the program binding
// and, on level 3, the uniform buffers programs register.
class ProgramTestDevice : public RecordingGfxDevice
{
public:
    ProgramTestDevice() { m_Renderer = GfxDeviceRenderer(ProcessRenderer()); }
    void RegisterConstantBuffer(int nameIndex, int size) override { uniformBuffers.Create(nameIndex, size); }
    GlslDrawState DrawState() { return {programs, GetGfxTestLevel() == 3 ? &uniformBuffers : nullptr}; }

    ConstantBuffersGLES uniformBuffers;
    ProgramBindingCache programs;
};

template<class T>
class ScopedValue
{
public:
    ScopedValue(T& slot, T value) : m_Slot(slot), m_Saved(slot) { slot = value; }
    ~ScopedValue() { m_Slot = m_Saved; }

private:
    T& m_Slot;
    T m_Saved;
};

class GpuProgramsTest : public GfxContextTest
{
protected:
    void SetUp() override
    {
        GfxContextTest::SetUp();
        if (IsSkipped())
            return;
        m_Device = std::make_unique<ProgramTestDevice>();
        m_Previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(m_Device.get());
        SetCurrentShaderName("TestShader");
    }
    void TearDown() override
    {
        if (!m_Device)
            return;
        SetGfxDevice(m_Previous);
        m_Device.reset();
        SetCurrentShaderName("");
    }
    ProgramTestDevice& Device() { return *m_Device; }

private:
    std::unique_ptr<ProgramTestDevice> m_Device;
    GfxDevice* m_Previous = nullptr;
};
} // namespace gpu_program_tests
