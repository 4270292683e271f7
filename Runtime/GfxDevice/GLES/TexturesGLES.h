#pragma once
// Texture uploads of the OpenGL ES devices: per device level and format the
// GPU takes the data as it is, gets it converted to another uncompressed
// format, or gets a compressed format decoded in software; then the levels go
// to GL one by one and the memory profiler learns the texture's size.
// Rendering thread only. Formats are TextureFormat numbers.
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The device's handle of a texture (0 = none).
typedef SInt32 TextureID;

// What uploads need of the device: the texture's GL name and a bind on unit 0
// that the device's unit cache knows about.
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

// A binder with its own identifier → GL name map and plain GL binds, for
// uploads outside a device (tests, tools).
class TextureNameMapGLES : public TextureUploadBinder
{
public:
    ~TextureNameMapGLES() override;
    GLuint LookupTexture(TextureID texture) override;
    void BindTextureOnUnit0(TextureID texture, int dimension) override;
    // Deletes the GL texture and its profiler entry; unknown identifiers are ignored.
    void DeleteTexture(TextureID texture);

private:
    std::unordered_map<TextureID, GLuint> m_Names;
};

// How one format reaches GL on a device.
enum TextureUploadAction : int
{
    kTextureUploadRefused = 0, // "Format not supported: %u!"
    kTextureUploadAsIs = 1,
    kTextureUploadConverted = 2, // with the image blitter, into uploadFormat
    kTextureUploadDecoded = 3,   // software decoder, into RGBA32
};

struct TextureUploadFormat
{
    TextureUploadAction action = kTextureUploadRefused;
    int uploadFormat = 0;       // what GL receives: the source format, or the converted or decoded one
    bool compressed = false;    // GL receives compressed data (glCompressedTex*)
    GLenum internalFormat = 0;
    GLenum format = 0;          // 0 for compressed data
    GLenum type = 0;
};

// The choice for format on a level-2 or level-3 device with caps; srgb picks
// the sRGB forms where the tables have them.
TextureUploadFormat ChooseTextureUploadFormat(int level, const GraphicsCaps& caps, int format, bool srgb);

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
    bool PrepareUpload(const TextureUploadFormat& choice, int format);
    void SendLevel(GLenum target, int glLevel, const UInt8* source, int width, int height, int format,
                   const TextureUploadFormat& choice, std::vector<UInt8>& scratch, int sourceLevel);
    int SendChain(GLenum target, const UInt8* data, int width, int height, int format, int mipCount,
                  const TextureUploadFormat& choice, int skipMipLevels, std::vector<UInt8>& scratch);
    void FlushIfNeeded();

    int m_Level;
    const GraphicsCaps& m_Caps;
    TextureUploadBinder& m_Binder;
};
