#pragma once
// What the GLES devices' texture units need besides the device: the shader
// pass's texture-stage record the combiner handles point at (TextureBinding.h),
// and the upload binder that binds through the device's own SetTexture.
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"
#include "Runtime/GfxDevice/TextureBinding.h"

class GfxDeviceGLES;

// Uploads bind on unit 0 through the device's unit cache.
class DeviceTextureBinderGLES : public TextureUploadBinder
{
public:
    explicit DeviceTextureBinderGLES(GfxDeviceGLES& device) : m_Device(device) {}
    GLuint LookupTexture(TextureID texture) override { return TextureIDMap::Get().Find(texture); }
    void BindTextureOnUnit0(TextureID texture, int dimension) override;

private:
    GfxDeviceGLES& m_Device;
};
