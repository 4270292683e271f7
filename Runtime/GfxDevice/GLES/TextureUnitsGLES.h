#pragma once
// What the GLES devices' texture units need besides the device: the shader
// pass's texture-stage record the combiner handles point at, and the upload
// binder that binds through the device's own SetTexture.
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"

class GfxDeviceGLES;

// One fixed-function texture stage as the shader pass describes it (the
// combiner handle keeps a pointer to the caller's array).
struct TextureBinding
{
    SInt32 textureName;      // the texture property it samples
    SInt32 textureDimension; // the dimension the texture lookup asks for
    UInt32 colorCombiner;
    UInt32 alphaCombiner;
    SInt32 constantColorName; // a vector property, -1 none: then the components below
    float constantColor[4];   // literals
    SInt32 constantColorComponentNames[4]; // float properties overriding the literals, -1 none
    SInt32 reserved;
};
static_assert(sizeof(TextureBinding) == 56, "texture stage records are 56 bytes");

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
