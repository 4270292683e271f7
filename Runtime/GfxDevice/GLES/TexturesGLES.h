#pragma once
// Texture uploads of the OpenGL ES devices: per device level and format the
// GPU takes the data as it is, gets it converted to another uncompressed
// format, or gets a compressed format decoded in software; then the levels go
// to GL one by one and the memory profiler learns the texture's size.
// Rendering thread only. Formats are TextureFormat numbers.
#include <vector>
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The GL name of a texture, generated and entered into TextureIDMap when it
// has none yet; 0 for texture 0.
GLuint GetOrCreateGLTexture(TextureID texture);

// What uploads need of the device: the texture's GL name and a bind on unit 0
// that the device's unit cache knows about (the device's SetTexture).
class TextureUploadBinder
{
public:
    virtual ~TextureUploadBinder() = default;
    // The GL name of texture, 0 when it has none yet.
    virtual GLuint LookupTexture(TextureID texture) = 0;
    // Binds texture with the target of dimension (2 2D, 3 3D, 4 cube) on
    // unit 0, unit 0 left active; makes the GL name on first use.
    virtual void BindTextureOnUnit0(TextureID texture, int dimension) = 0;
};

// A binder over the process-wide TextureIDMap with plain GL binds, for
// uploads without a device (tests, tools). Deletes the names it made.
class PlainTextureBinderGLES : public TextureUploadBinder
{
public:
    ~PlainTextureBinderGLES() override;
    GLuint LookupTexture(TextureID texture) override;
    void BindTextureOnUnit0(TextureID texture, int dimension) override;
    // Deletes the GL texture, its map entry and its profiler entry; unknown identifiers are ignored.
    void DeleteTexture(TextureID texture);

private:
    std::vector<TextureID> m_Made;
};

// How one format reaches GL on a device (the choice inside TexturesGLES.cpp).
struct TextureUploadFormat;

// The upload operations of a device of level 2 or 3 (the device forwards its
// upload slots here). caps and binder outlive the uploader.
class TextureUploaderGLES
{
public:
    TextureUploaderGLES(int level, const GraphicsCaps& caps, TextureUploadBinder& binder)
        : m_Level(level), m_Caps(caps), m_Binder(binder)
    {
    }

    // The mip chain level 0 first, each level ComputeImageByteSize bytes;
    // dataSize below the chain refuses the upload. colorSpace 1 or 2 is sRGB.
    void UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int colorSpace);
    // A rectangle of one level of a texture that has a GL name already.
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y, int width,
                                int height, int format, int colorSpace);
    // Six faces (+X, -X, +Y, -Y, +Z, -Z), each faceDataSize bytes holding its mip chain.
    void UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format, int mipCount,
                           UInt32 uploadFlags, int colorSpace);
    // Level 3 only; each level depth slices of width × height.
    void UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth, int format,
                         int mipCount);

private:
    TextureUploadFormat Choose(int format, int colorSpace) const;
    bool BeginUpload(TextureID texture, int dimension, int format, const TextureUploadFormat& choice);
    void SendLevel(GLenum target, int glLevel, const UInt8* source, int width, int height, int format,
                   const TextureUploadFormat& choice, std::vector<UInt8>& scratch, int sourceLevel);
    int SendChain(GLenum target, const UInt8* data, int width, int height, int format, int mipCount,
                  const TextureUploadFormat& choice, int skipMipLevels, std::vector<UInt8>& scratch);
    void FlushIfNeeded();

    int m_Level;
    const GraphicsCaps& m_Caps;
    TextureUploadBinder& m_Binder;
};
