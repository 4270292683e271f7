#pragma once
// Fixture of the OpenGL ES device tests: a device of the process's level on
// the headless display, installed as the one device while the test runs.
#include <memory>
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"

class GfxDeviceGLESTest : public GfxContextTest
{
protected:
    void SetUp() override
    {
        GfxContextTest::SetUp();
        if (IsSkipped())
            return;
        GetGfxTestDisplay()->MakeCurrent();
        if (GetGfxTestLevel() == 3)
            m_Device.reset(new GfxDeviceGLES30());
        else
            m_Device.reset(new GfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        m_Device->SetViewport(0, 0, display.GetWidth(), display.GetHeight());
    }
    void TearDown() override
    {
        if (m_Device)
        {
            m_Device->DisableScissor();
            m_Device.reset();
        }
        SetGfxDevice(nullptr);
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    int Level() const { return GetGfxTestLevel(); }

    static GLint GetInteger(GLenum name)
    {
        GLint value = 0;
        gGL.GetIntegerv(name, &value);
        return value;
    }
    static GLfloat GetFloat(GLenum name)
    {
        GLfloat value = 0;
        gGL.GetFloatv(name, &value);
        return value;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
};
