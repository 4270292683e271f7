/*
 * Gives render-texture tests a device whose surfaces are plain records in memory, so a test can
 * follow a handle to its size, samples, flags and texture ID. The fixture puts that device and
 * generous caps into the globals in SetUp and takes them out again in TearDown. In between, a
 * texture from Make reaches the device through the global, and the device owns the surface records
 * it answers with. Tests steer failures and default formats through the device's public fields,
 * then judge the outcome by the live surface count, the recorded arguments and the captured log.
 */
#pragma once
// Render-texture tests on the recording device: a recording device that also
// makes surface records (the plain one answers none), display surfaces for
// the back buffer, and a fixture that installs it with render-texture caps
// (restored afterwards).
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

class SurfaceRecordingDevice : public RecordingGfxDevice
{
public:
    // The two back-buffer records are members, so the handles given out here stay valid as long as
    // the device does, and LiveSurfaces does not count them. The list is cleared last so that the
    // binding done here does not show up in a test's call counts.
    SurfaceRecordingDevice()
    {
        m_BackColor.isColor = 1;
        m_BackColor.isBackBuffer = m_BackDepth.isBackBuffer = 1;
        m_BackColor.width = m_BackDepth.width = 640;
        m_BackColor.height = m_BackDepth.height = 480;
        SetBackBufferColorSurface(RenderSurfaceHandle(&m_BackColor));
        SetBackBufferDepthSurface(RenderSurfaceHandle(&m_BackDepth));
        SetRenderTargets(1, &m_BackBufferColor, m_BackBufferDepth, 0, kCubeFaceUnknown);
        ClearCalls();
    }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, UInt32 createFlags) override
    {
        // The base is called even when failColor is set, so a failed attempt passes through the
        // recorder too. Its own result is dropped.
        RecordingGfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format,
                                                     createFlags);
        return failColor ? RenderSurfaceHandle() : Make(texture, width, height, samples, createFlags, true);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, UInt32 createFlags) override
    {
        RecordingGfxDevice::CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat,
                                                     createFlags);
        return failDepth ? RenderSurfaceHandle() : Make(texture, width, height, samples, createFlags, false);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // The pointer is copied out first because the base takes the handle by reference and can
        // change it.
        RenderSurfaceBase* object = surface.object;
        RecordingGfxDevice::DestroyRenderSurface(surface);
        // Erasing the owner frees the record. A back-buffer record is not in this list, so it
        // matches nothing and stays alive.
        m_Surfaces.erase(std::remove_if(m_Surfaces.begin(), m_Surfaces.end(),
                                        [&](const std::unique_ptr<RenderSurfaceBase>& s) { return s.get() == object; }),
                         m_Surfaces.end());
    }
    void SetSurfaceFlags(RenderSurfaceHandle surface, UInt32 flags, UInt32 keepMask) override
    {
        // The flags are not applied to the record: a surface keeps the ones it was created with,
        // and tests read those.
        Record("SetSurfaceFlags");
    }
    bool IsValidRenderTargetSize(int width, int height) const override
    {
        return !refuseAllSizes && RecordingGfxDevice::IsValidRenderTargetSize(width, height);
    }
    int GetDefaultRTFormat() const override { return defaultFormat; }
    int GetDefaultHDRRTFormat() const override { return defaultHDRFormat; }
    void SetUsesOpenGLTextureCoords(bool uses) { m_UsesOpenGLTextureCoords = uses; }

    size_t LiveSurfaces() const { return m_Surfaces.size(); }

    bool failColor = false;
    bool failDepth = false;
    bool refuseAllSizes = false;
    int defaultFormat = kRTFormatARGB32;
    int defaultHDRFormat = kRTFormatARGBHalf;

private:
    RenderSurfaceHandle Make(TextureID texture, int width, int height, int samples, UInt32 flags, bool color)
    {
        // Handles carry raw pointers to the records. Each record is allocated by itself, so growth
        // of the vector moves the owners and leaves the handles valid.
        m_Surfaces.push_back(std::make_unique<RenderSurfaceBase>());
        RenderSurfaceBase& surface = *m_Surfaces.back();
        surface.textureID = texture;
        surface.width = width;
        surface.height = height;
        surface.samples = samples;
        surface.flags = flags;
        surface.isColor = color ? 1 : 0;
        return RenderSurfaceHandle(&surface);
    }

    RenderSurfaceBase m_BackColor, m_BackDepth;
    std::vector<std::unique_ptr<RenderSurfaceBase>> m_Surfaces;
};

// Installs the device with caps of a device that renders into textures of
// every format, 1024 pixels at most, with multisampling it does not resolve
// by itself; tests change the caps they are about. The caps and the texture
// state are restored afterwards, the textures made destroyed.
class RenderTextureDeviceTest : public testing::Test, public texturetest::TextureObjects
{
protected:
    void SetUp() override
    {
        texturetest::EnsureTexturesRuntime();
        // Has to come before the caps are changed below, since a guard made later would restore
        // the test's caps.
        m_State = std::make_unique<texturetest::TextureStateGuard>();
        GraphicsCaps& caps = gGraphicsCaps;
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.has3DTextures = true;
        caps.maxRenderTextureSize = 1024;
        caps.npotRenderTextureLevel = 2;
        caps.hasMultiSample = true;
        caps.hasMultiSampleAutoResolve = false;
        caps.hasRenderTextureMips = true;
        caps.hasDepthTextures = true;
        caps.hasStencilDepthTextures = true;
        caps.hasNativeShadowMaps = true;
        caps.hasHalfFloatLinearFilter = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        // GetGfxDevice answers a reference, so presence is asked first; null then stands for no
        // device and is put back as such.
        m_Previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The textures go first, while this device is still installed, so their surfaces return to
        // the device that owns the records. The guard is released last, after the device has been
        // swapped.
        DestroyAll();
        SetGfxDevice(m_Previous);
        m_State.reset();
    }

    // A render texture made from code (destroyed by the fixture).
    RenderTexture& Make(int width = 256, int height = 256, int colorFormat = kRTFormatARGB32,
                        int depthFormat = kDepthFormat24)
    {
        return MakeRenderTexture(width, height, colorFormat, depthFormat);
    }
    // The recorded arguments of the calls of one name, in order.
    std::vector<std::string> Arguments(const char* name) const
    {
        std::vector<std::string> result;
        for (const RecordedCall& call : device.GetCalls())
            if (call.name == name)
                result.push_back(call.arguments);
        return result;
    }
    bool HasError(const std::string& text) { return texturetest::HasLoggedError(log, text); }
    int ErrorCount() { return texturetest::CountLoggedErrors(log); }

    SurfaceRecordingDevice device;
    LogCapture log;

private:
    std::unique_ptr<texturetest::TextureStateGuard> m_State;
    GfxDevice* m_Previous = nullptr;
};
