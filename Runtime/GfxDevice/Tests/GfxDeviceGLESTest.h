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
        // The display is registered as the shell registers it.
        m_Display = RegisterGfxTestDisplay(*m_Device);
        // Level 2 binds (and clears) it at its first apply: done here, so that tests start on it.
        m_Device->PrepareForPluginEvent();
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        m_Device->SetViewport(0, 0, display.GetWidth(), display.GetHeight());
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        // Tests that make their own devices leave the fixture's display records here too.
        m_Device.reset();
        SetGfxDevice(nullptr);
        DeleteGfxTestDisplaySurfaces(m_Display);
        GetGfxTestDisplay()->MakeCurrent();
        // GL's own defaults for what the device sets, for the tests that follow.
        gGL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gGL.DepthMask(GL_TRUE);
        gGL.StencilMask(0xFFFFFFFFu);
        for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
                                  GL_SCISSOR_TEST})
            gGL.Disable(capability);
        gGL.FrontFace(GL_CCW);
        gGL.DepthFunc(GL_LESS);
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    // The display's pixels as shown: a multisample display resolves first.
    static std::vector<UInt8> ReadDisplay()
    {
        GetGfxTestDisplay()->Resolve();
        return GetGfxTestDisplay()->ReadPixels();
    }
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
    DisplaySurfaces m_Display;
};
