/*
 * Tests the uploading of 2D, cube, volume and partial texture data to GL on levels 2 and 3. Data
 * goes through an uploader built from the fixture's level, capability copy and name table, and the
 * outcome is checked in up to three ways: the GL calls that were made, the texels read back, and
 * the console text with the size held by the memory profiler. Recorded calls land in one global
 * list that a new RecordingUploadGL clears, so a test uses one recorder at a time. Expected pixels
 * of PVRTC and ETC data come from the software decoder, which is itself compared with the GPU for
 * ETC2.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include "Runtime/GfxDevice/Tests/QuadDrawTestSupport.h"

namespace
{
typedef std::vector<UInt8> UploadBytes;

// ---- Reading textures back: a texel-fetch draw into an RGBA8 framebuffer ----

GLuint UploadTestCompile(GLenum type, const char* text)
{
    const GLuint shader = gGL.CreateShader(type);
    gGL.ShaderSource(shader, 1, &text, nullptr);
    gGL.CompileShader(shader);
    return shader;
}

// Draws every texel of the level (2D) or slice (3D) and reads it, RGBA rows from the first.
UploadBytes ReadUploadedTexels(GLenum target, GLuint texture, int level, int width, int height, int slice = 0)
{
    // Chooses between two shaders that differ in sampler type and fetch coordinate; the slice
    // matters for 3D textures alone.
    const bool is3D = target == GL_TEXTURE_3D;
    const char* vertexText = "#version 300 es\nin vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    // texelFetch at the fragment's own coordinate copies texel (x, y) to pixel (x, y) without
    // filtering or wrapping. The vertex and fragment sources must both name the same shader
    // version to link.
    const std::string fragmentText =
        std::string("#version 300 es\nprecision highp float;\nuniform highp ") + (is3D ? "sampler3D" : "sampler2D") +
        " t;\nuniform int z;\nout vec4 c;\nvoid main() { c = texelFetch(t, " +
        (is3D ? "ivec3(ivec2(gl_FragCoord.xy), z)" : "ivec2(gl_FragCoord.xy)") + ", 0); }\n";
    const GLuint program = gGL.CreateProgram();
    const GLuint vs = UploadTestCompile(GL_VERTEX_SHADER, vertexText);
    const GLuint fs = UploadTestCompile(GL_FRAGMENT_SHADER, fragmentText.c_str());
    gGL.AttachShader(program, vs);
    gGL.AttachShader(program, fs);
    // An attribute location takes effect at the next link, so this has to come before LinkProgram.
    gGL.BindAttribLocation(program, 0, "p");
    gGL.LinkProgram(program);
    // Uniforms are set on the program in use, so it is made current before the sampler and slice
    // are written.
    gGL.UseProgram(program);
    gGL.Uniform1i(gGL.GetUniformLocation(program, "t"), 0);
    gGL.Uniform1i(gGL.GetUniformLocation(program, "z"), slice);

    gGL.ActiveTexture(GL_TEXTURE0);
    gGL.BindTexture(target, texture);
    // GL's default minification filter uses mipmaps and would make a texture without a full chain
    // incomplete; nearest filtering lets a single level be read.
    gGL.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The shader always fetches lod 0, which counts from the base level, so moving the base level
    // selects the level to read.
    gGL.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, level);

    const UploadBytes pixels = DrawQuadIntoRGBA8Target(width, height, GetGfxTestDisplay()->GetFramebuffer());

    // Puts the base level back, so that later reads and uses of the texture start from level 0
    // again. The nearest filters stay set.
    gGL.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    gGL.BindTexture(target, 0);
    gGL.UseProgram(0);
    gGL.DeleteProgram(program);
    gGL.DeleteShader(vs);
    gGL.DeleteShader(fs);
    return pixels;
}

// A cube face level through a framebuffer attachment (RGBA8 faces only).
UploadBytes ReadUploadedCubeFace(GLuint texture, int face, int level, int size)
{
    GLuint framebuffer = 0;
    gGL.GenFramebuffers(1, &framebuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The six face targets have consecutive values, in the order +X, -X, +Y, -Y, +Z, -Z, so the
    // face index is added to the first.
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture,
                             level);
    UploadBytes pixels((size_t)size * size * 4);
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The display's framebuffer is bound again before the deletion, because deleting a bound
    // framebuffer leaves binding 0, which need not be the display's.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetGfxTestDisplay()->GetFramebuffer());
    gGL.DeleteFramebuffers(1, &framebuffer);
    return pixels;
}

::testing::AssertionResult PixelsNear(const UploadBytes& actual, const UploadBytes& expected)
{
    // Sizes are compared first, since the loop indexes both arrays by the length of the actual
    // one.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
    // A difference of 1 per channel is allowed for rounding between GPU and software. The first
    // larger one is reported with its pixel and channel: byte 9 is pixel 2, channel 1.
    for (size_t i = 0; i < actual.size(); ++i)
        if (abs(int(actual[i]) - int(expected[i])) > 1)
            return ::testing::AssertionFailure() << "byte " << i << " (pixel " << i / 4 << " channel " << i % 4
                                                 << "): " << int(actual[i]) << " vs " << int(expected[i]);
    return ::testing::AssertionSuccess();
}

UploadBytes Repeat(const UploadBytes& pixel, int count)
{
    UploadBytes result;
    for (int i = 0; i < count; ++i)
        result.insert(result.end(), pixel.begin(), pixel.end());
    return result;
}

// What the software decoder makes of one level: decoded at its raised size, cropped.
UploadBytes DecodeForUploadTest(int format, const UInt8* data, int bytes, int width, int height, int decodedWidth,
                                int decodedHeight)
{
    UploadBytes decoded((size_t)decodedWidth * decodedHeight * 4);
    // The decoder returns 1 on success. A failure here is recorded against the running test, but
    // the function still returns pixels.
    EXPECT_EQ(DecompressPVRTCAndETC2((TextureFormat)format, decodedWidth, decodedHeight, data, bytes, decodedWidth,
                                     decodedHeight, decoded.data()),
              1);
    UploadBytes cropped;
    // Keeps the first width pixels of the first height rows. A 2x2 level decoded at 8x8 yields 8
    // bytes from offset 0 and 8 from offset 32.
    for (int row = 0; row < height; ++row)
        cropped.insert(cropped.end(), decoded.begin() + row * decodedWidth * 4,
                       decoded.begin() + row * decodedWidth * 4 + width * 4);
    return cropped;
}

// A deterministic byte pattern for compressed data.
UploadBytes PatternBytes(int count, int seed)
{
    UploadBytes bytes(count);
    // The generator is an xorshift, which would stay at zero for ever if it started there; the
    // large constant keeps the small seeds used here away from it.
    UInt32 state = 2463534242u + seed;
    for (auto& b : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top byte of the state is used, and the same count and seed give the same bytes on
        // each run.
        b = UInt8(state >> 24);
    }
    return bytes;
}

// The size the memory profiler holds for a texture, -1 when none (probed by a second registration).
int RegisteredUploadBytes(TextureID texture)
{
    LogCapture log;
    // Registers the same key a second time: if the profiler already has an entry, its complaint
    // contains the size it holds, and that text is what gets parsed.
    RegisterGpuMemory(GetTextureGpuMemoryKey(texture), 1, nullptr, "Probe.cpp", 1);
    const std::string text = log.Console();
    const size_t at = text.find(" size ");
    if (at == std::string::npos)
    {
        // Nothing was registered before, so the probe has just created an entry itself and must
        // remove it; otherwise it would be found by the next query.
        UnregisterGpuMemory(GetTextureGpuMemoryKey(texture), "Probe.cpp", 2);
        return -1;
    }
    // Six characters make up " size ", so the number starts right after them and atoi stops at its
    // end.
    return atoi(text.c_str() + at + 6);
}

// The arguments of the texture-image calls, recorded and passed on to GL.
struct UploadCall
{
    std::string name;
    GLenum target;
    GLint level;
    GLenum internalFormat;
    GLsizei width, height;
    GLenum format, type;
    // Byte count of a compressed image. It is 0 for TexImage2D records, just as format and type
    // are 0 for compressed ones.
    GLsizei imageSize;
};
// Global because the replacements below are plain GL function pointers and have no object to write
// to.
std::vector<UploadCall> gUploadCalls;

template<class F>
F RealUploadFunction(int index)
{
    // Fetches the function behind the wrapper, so that the forwarded call reaches GL and does not
    // enter the recorder again.
    return reinterpret_cast<F>(GLFunctionsWrapper::Current()->GetReal(index));
}
void GL_APIENTRY RecordTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                  GLint border, GLenum format, GLenum type, const void* pixels)
{
    // The internal format is converted to GLenum because this GL call takes it as a signed integer
    // while the compressed one does not.
    gUploadCalls.push_back({"TexImage2D", target, level, GLenum(internalFormat), width, height, format, type, 0});
    RealUploadFunction<PFNGLTEXIMAGE2DPROC>(kGLFunction_TexImage2D)(target, level, internalFormat, width, height,
                                                                    border, format, type, pixels);
}
void GL_APIENTRY RecordCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                            GLsizei height, GLint border, GLsizei imageSize, const void* data)
{
    gUploadCalls.push_back({"CompressedTexImage2D", target, level, internalFormat, width, height, 0, 0, imageSize});
    RealUploadFunction<PFNGLCOMPRESSEDTEXIMAGE2DPROC>(kGLFunction_CompressedTexImage2D)(
        target, level, internalFormat, width, height, border, imageSize, data);
}

// Counts every GL call and records the image calls while alive.
struct RecordingUploadGL : CountingGLFunctions
{
    RecordingUploadGL()
    {
        // Starts a new list, so gUploadCalls.size() is the number of images sent since this object
        // was made.
        gUploadCalls.clear();
        // The base class has already installed its wrapper at this point. Calls to the replaced
        // functions are still counted, which tests rely on when they use Count and the list
        // together.
        Wrapper().Replace("glTexImage2D", &RecordTexImage2D);
        Wrapper().Replace("glCompressedTexImage2D", &RecordCompressedTexImage2D);
    }
    uint64_t Images() const { return Count("glTexImage2D") + Count("glCompressedTexImage2D"); }
};
} // namespace

// Gives each test its level, a private copy of the capabilities and a table of GL names, and
// builds uploaders from them. Tests change the copy to simulate a GPU that lacks a format or has a
// small size limit.
class TextureUploadTest : public GfxContextTest
{
protected:
    void SetUp() override
    {
        GfxContextTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before the level and capabilities are read.
        if (IsSkipped())
            return;
        level = GetGfxTestLevel();
        // A copy, so that clearing a format or lowering a limit does not change the global
        // capabilities for other tests.
        caps = gGraphicsCaps;
    }

    // A new uploader for each use, so a change made to caps between two uploads takes effect in
    // the second.
    TextureUploaderGLES Uploader() { return TextureUploaderGLES(level, caps, names); }
    // The counter is static and goes on across tests, so a test does not meet the name or profiler
    // entry of an earlier one. The first identifier is 1001.
    TextureID NewTexture() { return ++s_LastTexture; }
    // Yields 0 while the identifier has no GL texture, which is how the tests recognise a refused
    // upload.
    GLuint Name(TextureID texture) { return names.LookupTexture(texture); }
    GLint MaxLevel(GLenum target, TextureID texture)
    {
        // Stays -1 if GL writes nothing, a value that none of the tests expects.
        GLint value = -1;
        gGL.BindTexture(target, Name(texture));
        gGL.GetTexParameteriv(target, GL_TEXTURE_MAX_LEVEL, &value);
        gGL.BindTexture(target, 0);
        return value;
    }

    int level = 0;
    GraphicsCaps caps;
    PlainTextureBinderGLES names;
    // Inline so that it can be initialised inside the class.
    static inline TextureID s_LastTexture = 1000;
};

// One 2x2 (4x4 for block formats) image per format, read back through a texel fetch.
TEST_F(TextureUploadTest, FormatsReadBackAsTheyWereMeant)
{
    // Engine pixels (R, G, B, A); alphas are multiples of 17 so that 4-bit forms keep them.
    const UploadBytes red = {255, 0, 0, 255}, green = {0, 255, 0, 136}, blue = {0, 0, 255, 68},
                      white = {255, 255, 255, 0};
    auto pixels = [](std::initializer_list<UploadBytes> list) {
        UploadBytes all;
        for (const auto& p : list)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const UploadBytes rgba = pixels({red, green, blue, white});
    // Formats without alpha must read back as fully opaque, whatever alpha the engine colours had.
    const UploadBytes opaque = pixels({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    // Both endpoint colours are 0xF800, full red in RGB565, and the index bytes are 0, so all 16
    // texels are red.
    UploadBytes dxt1Red = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    UploadBytes etcBlock = {0xF0, 0x0F, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The ETC2 decoder also supplies the expected pixels of the ETC_RGB4 case, which uses the same
    // block.
    const UploadBytes etcPixels = DecodeForUploadTest(kTexFormatETC2_RGB, etcBlock.data(), 8, 4, 4, 4, 4);
    const UploadBytes zeros(4 * 4, 0);
    struct Case
    {
        int format;
        int size;
        UploadBytes data;
        UploadBytes expected; // empty: refused on this level
        int level;            // 0 both
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 2, rgba, rgba, 0},
        {kTexFormatARGB32, 2, {255, 255, 0, 0, 136, 0, 255, 0, 68, 0, 0, 255, 0, 255, 255, 255}, rgba, 0},
        {kTexFormatBGRA32, 2, {0, 0, 255, 255, 0, 255, 0, 136, 255, 0, 0, 68, 255, 255, 255, 0}, rgba, 0},
        {kTexFormatRGB24, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, opaque, 0},
        {kTexFormatBGR24, 2, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}, opaque, 0},
        {kTexFormatAlpha8, 2, {255, 136, 68, 0}, {0, 0, 0, 255, 0, 0, 0, 136, 0, 0, 0, 68, 0, 0, 0, 0}, 0},
        {kTexFormatRGB565, 2, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}, opaque, 0},
        // RGBA4444 as 16-bit values R G B A from the top nibble.
        {kTexFormatRGBA4444, 2, {0x0F, 0xF0, 0x08, 0x0F, 0xF4, 0x00, 0xF0, 0xFF}, rgba, 0},
        // GL reads ARGB4444 as RGBA4444: its channels arrive rotated.
        {kTexFormatARGB4444, 2, {0x00, 0xFF, 0xF0, 0x80, 0x0F, 0x40, 0xFF, 0x0F},
         pixels({{255, 255, 0, 0}, {136, 0, 255, 0}, {68, 0, 0, 255}, {0, 255, 255, 255}}), 0},
        // Luminance and alpha on level 3; level 2 has no layout to convert from and uploads zeros.
        {kTexFormatAlpha16, 2, {10, 255, 20, 136, 30, 68, 40, 0},
         pixels({{10, 10, 10, 255}, {20, 20, 20, 136}, {30, 30, 30, 68}, {40, 40, 40, 0}}), 3},
        {kTexFormatAlpha16, 2, {10, 255, 20, 136, 30, 68, 40, 0}, UploadBytes(16, 0), 2},
        {kTexFormatDXT1, 4, dxt1Red, Repeat({255, 0, 0, 255}, 16), 0},
        {kTexFormatETC_RGB4, 4, etcBlock, etcPixels, 0},
        {kTexFormatETC2_RGB, 4, etcBlock, etcPixels, 3},
        {kTexFormatETC2_RGB, 4, etcBlock, {}, 2},
        {kTexFormatEAC_R, 4, etcBlock, {}, 2},
        // Undecodable here: zeros.
        {kTexFormatATC_RGB4, 4, dxt1Red, UploadBytes(64, 0), 0},
        {38, 4, dxt1Red, {}, 0},
        {kTexFormatASTC_RGBA_4x4, 4, PatternBytes(16, 1), {}, 2},
    };
    for (const Case& c : cases)
    {
        // A row with level 0 runs on both levels, the others on their own level alone.
        if (c.level && c.level != level)
            continue;
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        LogCapture log;
        const TextureID texture = NewTexture();
        Uploader().UploadTexture2D(texture, 2, c.data.data(), (int)c.data.size(), c.size, c.size, c.format, 1, 0, 0,
                                   0);
        // An empty list stands for refusal and needs both signs of it: no GL name, and an error. A
        // list of zeros is different, as it demands a texture whose texels really are zero.
        if (c.expected.empty())
        {
            EXPECT_EQ(Name(texture), 0u);
            EXPECT_TRUE(log.Contains("Format not supported: ")) << log.Console();
            continue;
        }
        // Stops the test here, because reading back texture 0 would only produce misleading pixel
        // differences.
        ASSERT_NE(Name(texture), 0u);
        EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_2D, Name(texture), 0, c.size, c.size), c.expected));
        names.DeleteTexture(texture);
    }
}

// Which GL call a format takes, and the console lines on the way.
TEST_F(TextureUploadTest, DecisionsShowInTheCallsAndTheConsole)
{
    struct Case
    {
        int level;
        int format;
        // Clearing one format forces the decompressing path even on a GPU that supports it, so the
        // row does not depend on the machine.
        int lacking; // a format the caps are told to lack, -1 none
        uint64_t compressedCalls, imageCalls;
        const char* console; // expected text, "" for none
        const char* error;   // expected error text, "" for none
    };
    // When DXT5 is taken away, the single compressed call becomes a single glTexImage2D, with a
    // warning about the format. The software decoder has no DXT support, so an error follows, yet
    // the image is still sent.
    const Case cases[] = {
        {0, kTexFormatDXT5, -1, 1, 0, "", ""},
        {2, kTexFormatDXT5, kTexFormatDXT5, 0, 1,
         "WARNING: DXT texture format is not supported, decompressing texture\n", "Decompressing level 0 failed!"},
        {3, kTexFormatDXT5, kTexFormatDXT5, 0, 1,
         "WARNING: DXT compressed texture format not supported, decompressing!\n", "Decompressing level 0 failed!"},
        {2, kTexFormatPVRTC_RGBA4, -1, 0, 1,
         "WARNING: PVRTC texture format is not supported, decompressing texture\n", ""},
        {3, kTexFormatPVRTC_RGBA4, -1, 0, 1,
         "WARNING: PVRTC compressed texture format not supported, decompressing!\n", ""},
        {2, kTexFormatATC_RGBA8, -1, 0, 1,
         "WARNING: ATC texture format is not supported, decompressing texture\n", "Decompressing level 0 failed!"},
        {2, kTexFormatETC_RGB4, kTexFormatETC_RGB4, 0, 1,
         "WARNING: ETC texture format is not supported, decompressing texture\n", "Decompressing level 0 failed!"},
        // ETC1 goes up as ETC2 RGB data on level 3, silently.
        {3, kTexFormatETC_RGB4, -1, 1, 0, "", ""},
        {3, kTexFormatEAC_RG_SIGNED, -1, 1, 0, "", ""},
        {3, kTexFormatETC2_RGBA1, -1, 1, 0, "", ""},
        {3, kTexFormatASTC_RGBA_10x10, -1, 1, 0, "", ""},
        {3, kTexFormatEAC_RG, kTexFormatEAC_RG, 0, 1,
         "WARNING: EAC compressed texture format not supported, decompressing!\n", "Decompressing level 0 failed!"},
        {3, kTexFormatETC2_RGBA8, kTexFormatETC2_RGBA8, 0, 1,
         "WARNING: ETC2 compressed texture format not supported, decompressing!\n", ""},
        {3, kTexFormatASTC_RGB_6x6, kTexFormatASTC_RGB_6x6, 0, 1,
         "WARNING: UNKNOWN compressed texture format not supported, decompressing!\n", "Decompressing level 0 failed!"},
        {3, kTexFormatARGB32, -1, 0, 1, "WARNING: no native support for texture format 5, converting to 4!\n", ""},
        // BGRA32 converts on level 3 even where its extension is present.
        {3, kTexFormatBGRA32, -1, 0, 1, "WARNING: no native support for texture format 14, converting to 4!\n", ""},
        {2, kTexFormatBGRA32, kTexFormatBGRA32, 0, 1, "", ""},
        {2, kTexFormatARGBFloat, -1, 0, 1, "", ""},
        {3, kTexFormatARGBFloat, -1, 0, 1, "", ""},
        {3, 38, -1, 0, 0, "", "Format not supported: 38!"},
        {3, 40, -1, 0, 0, "", "Format not supported: 40!"},
        {3, 0, -1, 0, 0, "", "Format not supported: 0!"},
        {3, 20, -1, 0, 0, "", "Format not supported: 20!"},
        {2, 41, -1, 0, 0, "", "Format not supported: 0!"},
        {2, 60, -1, 0, 0, "", "Format not supported: 0!"},
    };
    for (const Case& c : cases)
    {
        if (c.level && c.level != level)
            continue;
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Starts again from the real capabilities, since the row before may have cleared a format.
        caps = gGraphicsCaps;
        if (c.lacking >= 0)
            caps.supportsTextureFormat[c.lacking] = false;
        // Level 3 converts BGRA32 even where the capability says it is native.
        caps.supportsTextureFormat[kTexFormatBGRA32] |= level == 3;
        // Numbers at or beyond the format count have no size to compute, so they get 0 here.
        const int bytes = c.format < kTexFormatTotalCount ? ComputeImageByteSize(8, 8, (TextureFormat)c.format) : 0;
        // At least one byte is allocated, so that the refused formats are turned down for their
        // number and not for an empty buffer.
        const UploadBytes data = PatternBytes(bytes > 0 ? bytes : 1, c.format);
        const TextureID texture = NewTexture();
        LogCapture log;
        {
            // The recorder lives in its own scope and is gone before the texture is deleted, so
            // the counts cover the upload alone.
            RecordingUploadGL gl;
            Uploader().UploadTexture2D(texture, 2, data.data(), (int)data.size(), 8, 8, c.format, 1, 0, 0, 0);
            EXPECT_EQ(gl.Count("glCompressedTexImage2D"), c.compressedCalls);
            EXPECT_EQ(gl.Count("glTexImage2D"), c.imageCalls);
            if (c.compressedCalls + c.imageCalls == 0)
            {
                EXPECT_EQ(gl.Total(), 0u) << "a refused upload touches no GL state";
            }
        }
        // The capture started before the upload and covers warnings as well as errors.
        const std::string console = log.Console();
        if (*c.console)
        {
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
            // The first and last places where the text is found are the same, so it was printed
            // exactly once.
            EXPECT_EQ(console.find(c.console), console.rfind(c.console)) << "once per upload";
        }
        else
        {
            EXPECT_EQ(console.find("WARNING"), std::string::npos) << console;
        }
        if (*c.error)
        {
            EXPECT_NE(console.find(c.error), std::string::npos) << console;
        }
        else
        {
            // Rows with a warning but no error come here as well, so this also holds that a
            // decompression warning is not counted as an error.
            EXPECT_EQ(log.Count(), 0u) << console;
        }
        names.DeleteTexture(texture);
    }
}

// PVRTC levels are decoded at the size their data covers; GL gets each level's real size.
TEST_F(TextureUploadTest, PvrtcChainDecodesEveryLevelDownToOnePixel)
{
    for (int format : {kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4})
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // The bit rate decides the smallest size that can be decoded: 16x8 at 2 bits per pixel,
        // 8x8 at 4.
        const bool twoBit = format == kTexFormatPVRTC_RGB2;
        // 32, 16, 8, 4, 2 and 1 make up the six levels of the full chain.
        const int size = 32, mips = 6;
        // The offset of the level after the last one is the byte size of the whole chain.
        const int chain = CalculateMipMapOffset(size, size, (TextureFormat)format, mips);
        const UploadBytes data = PatternBytes(chain, format);
        const TextureID texture = NewTexture();
        {
            RecordingUploadGL gl;
            Uploader().UploadTexture2D(texture, 2, data.data(), chain, size, size, format, mips, 0, 0, 0);
            ASSERT_EQ(gUploadCalls.size(), size_t(mips));
            for (int i = 0; i < mips; ++i)
            {
                EXPECT_EQ(gUploadCalls[i].width, size >> i);
                // Neither context takes PVRTC natively, so GL receives decoded RGBA pixels at each
                // level's real size.
                EXPECT_EQ(gUploadCalls[i].format, GLenum(GL_RGBA));
            }
        }
        // Walks through the source chain in step with the levels; inside this block the name hides
        // the fixture's level.
        const UInt8* level = data.data();
        for (int i = 0; i < mips; ++i)
        {
            const int w = size >> i;
            const int bytes = ComputeImageByteSize(w, w, (TextureFormat)format);
            // Small levels are raised to the decoder's minimum and cropped afterwards: the 2x2
            // level is decoded at 16x8 or 8x8, and its first 2x2 pixels are compared.
            const int decodedWidth = std::max(w, twoBit ? 16 : 8), decodedHeight = std::max(w, 8);
            EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_2D, Name(texture), i, w, w),
                                   DecodeForUploadTest(format, level, bytes, w, w, decodedWidth, decodedHeight)))
                << "level " << i;
            // Advances by the raised size, not by the visible one. Counting a 2x2 level by its
            // four pixels would make the 1x1 level start at the wrong byte.
            level += bytes;
        }
        // A 1x1 level counts 32 bytes at both rates (16x8 at 2 bits, 8x8 at 4).
        EXPECT_EQ(ComputeImageByteSize(1, 1, (TextureFormat)format), 32);
        names.DeleteTexture(texture);
    }
}

// A failed decode does not abandon the upload: the error is logged and the level is still created
// at its full size, filled with zeros.
TEST_F(TextureUploadTest, UndecodableLevelsUploadZeros)
{
    // A PVRTC size that is not a power of two cannot be decoded.
    const int chain = ComputeImageByteSize(12, 12, kTexFormatPVRTC_RGBA4);
    const UploadBytes data = PatternBytes(chain, 3);
    const TextureID texture = NewTexture();
    LogCapture log;
    Uploader().UploadTexture2D(texture, 2, data.data(), chain, 12, 12, kTexFormatPVRTC_RGBA4, 1, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Decompressing level 0 failed!"));
    EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_2D, Name(texture), 0, 12, 12), UploadBytes(12 * 12 * 4, 0)));
    names.DeleteTexture(texture);
}

// Every level, partial blocks included (12x4 has 6x2 and 3x1 levels).
TEST_F(TextureUploadTest, SoftwareEtc2MatchesTheGpu)
{
    // The comparison needs the GPU to decode the same blocks natively, which level 2 does not
    // offer.
    if (level != 3)
        GTEST_SKIP() << "ETC2 is a level-3 format";
    const int sizes[][2] = {{8, 8}, {12, 4}};
    // Four levels reach 1x1 for both sizes: 8, 4, 2, 1 and 12x4, 6x2, 3x1, 1x1.
    const int mips = 4;
    for (const auto& size : sizes)
    {
        for (int format : {kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8})
        {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " format " << format);
            const int chain = CalculateMipMapOffset(size[0], size[1], (TextureFormat)format, mips);
            // Pattern data rather than hand-made blocks, so that a wide mix of block contents goes
            // through both decoders.
            const UploadBytes data = PatternBytes(chain, format);
            const TextureID native = NewTexture(), decoded = NewTexture();
            Uploader().UploadTexture2D(native, 2, data.data(), chain, size[0], size[1], format, mips, 0, 0, 0);
            // With the format cleared, the same bytes go through the software decoder. The flag is
            // set again straight after, so that the capabilities are as before for the next size.
            caps.supportsTextureFormat[format] = false;
            Uploader().UploadTexture2D(decoded, 2, data.data(), chain, size[0], size[1], format, mips, 0, 0, 0);
            caps.supportsTextureFormat[format] = true;
            for (int i = 0; i < mips; ++i)
            {
                // The shift can reach 0, as 4 >> 3 does for the last height of 12x4, so both sizes
                // are held at 1 or more.
                const int w = std::max(size[0] >> i, 1), h = std::max(size[1] >> i, 1);
                EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_2D, Name(decoded), i, w, h),
                                       ReadUploadedTexels(GL_TEXTURE_2D, Name(native), i, w, h)))
                    << "level " << i;
            }
            names.DeleteTexture(native);
            names.DeleteTexture(decoded);
        }
    }
}

// Block-compressed levels reach GL as whole 4x4 blocks (GL refuses any other size).
TEST_F(TextureUploadTest, CompressedLevelsAreWholeBlocks)
{
    struct Case
    {
        int format, blockBytes, level; // level 0: both
    };
    const Case cases[] = {
        {kTexFormatETC_RGB4, 8, 0},     {kTexFormatDXT1, 8, 0},           {kTexFormatDXT5, 16, 0},
        {kTexFormatETC2_RGB, 8, 3},     {kTexFormatETC2_RGBA1, 8, 3},     {kTexFormatETC2_RGBA8, 16, 3},
        {kTexFormatEAC_R, 8, 3},        {kTexFormatEAC_R_SIGNED, 8, 3},   {kTexFormatEAC_RG, 16, 3},
        {kTexFormatEAC_RG_SIGNED, 16, 3}, {kTexFormatASTC_RGBA_4x4, 16, 3},
    };
    // 12x4 has levels that do not fill their blocks: 12x4 takes 3 blocks, 6x2 takes 2, and 3x1 and
    // 1x1 take 1 each.
    const int width = 12, height = 4, mips = 4;
    for (const Case& c : cases)
    {
        if (c.level && c.level != level)
            continue;
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const int chain = CalculateMipMapOffset(width, height, (TextureFormat)c.format, mips);
        const UploadBytes data = PatternBytes(chain, c.format);
        const TextureID texture = NewTexture();
        {
            RecordingUploadGL gl;
            Uploader().UploadTexture2D(texture, 2, data.data(), chain, width, height, c.format, mips, 0, 0, 0);
            ASSERT_EQ(gUploadCalls.size(), size_t(mips));
            int sum = 0;
            for (int i = 0; i < mips; ++i)
            {
                // Each side is rounded up to whole blocks: for 6x2, (6 + 3) / 4 = 2 across and (2
                // + 3) / 4 = 1 down, so 2 blocks, or 16 bytes at 8 bytes per block.
                const int blocks = (std::max(width >> i, 1) + 3) / 4 * ((std::max(height >> i, 1) + 3) / 4);
                EXPECT_EQ(gUploadCalls[i].name, "CompressedTexImage2D");
                EXPECT_EQ(gUploadCalls[i].imageSize, blocks * c.blockBytes) << "level " << i;
                sum += blocks * c.blockBytes;
            }
            // The chain size from CalculateMipMapOffset must equal the bytes sent, 7 blocks or 56
            // bytes at 8 per block; a difference would mean that levels are read from wrong
            // offsets.
            EXPECT_EQ(chain, sum);
        }
        names.DeleteTexture(texture);
    }
}

// Skipped levels, levels above the maximum size, the maximum level and the profiler's size.
TEST_F(TextureUploadTest, LevelsSentAndSizesRegistered)
{
    // A row gives the source chain and limits, then the width of the first image sent, the number
    // of images and GL's maximum level afterwards.
    struct Case
    {
        int uploadLevel; // 0 both
        int size, mips, skip, maxTextureSize;
        bool flush, mipMaxLevel; // the capabilities of those names
        int firstWidth, sent, maxLevel;
    };
    // A skip beyond the chain is limited so that the last level remains: skipping 9 of 5 levels
    // sends the 1x1 level alone. With a maximum size of 4, level 2 sends 4x4, 2x2 and 1x1 of an
    // 8x8 chain.
    const Case cases[] = {
        // Skipping 2 of 8 levels of 256x256 sends 64x64 as level 0, maximum level 5.
        {0, 256, 8, 2, 4096, false, true, 64, 6, 5},
        {0, 16, 5, 9, 4096, false, true, 1, 1, 0},
        // Level 2 drops levels above the maximum size; the next becomes GL level 0.
        {2, 8, 4, 0, 4, false, true, 4, 3, 2},
        {3, 8, 4, 0, 4, false, true, 8, 4, 3},
        // A flush after every level; level 2 sets no maximum level without the capability (GL's default stays).
        {2, 8, 4, 1, 4096, true, false, 4, 3, 1000},
        {3, 8, 4, 1, 4096, true, false, 4, 3, 2},
    };
    for (const Case& c : cases)
    {
        if (c.uploadLevel && c.uploadLevel != level)
            continue;
        SCOPED_TRACE(testing::Message() << c.size << " skip " << c.skip << " max " << c.maxTextureSize);
        // All three capabilities are set for each row, so nothing carries over from the one
        // before.
        caps.maxTextureSize = c.maxTextureSize;
        caps.flushAfterTextureUpload = c.flush;
        caps.hasMipMaxLevel = c.mipMaxLevel;
        const int chain = CalculateMipMapOffset(c.size, c.size, kTexFormatRGBA32, c.mips);
        const UploadBytes data(chain, 7);
        const TextureID texture = NewTexture();
        {
            RecordingUploadGL gl;
            Uploader().UploadTexture2D(texture, 2, data.data(), chain, c.size, c.size, kTexFormatRGBA32, c.mips, 0,
                                       c.skip, 0);
            ASSERT_EQ(gUploadCalls.size(), size_t(c.sent));
            EXPECT_EQ(gUploadCalls[0].width, c.firstWidth);
            // GL levels are numbered from 0 without gaps, however many source levels were left out
            // in front.
            for (int i = 0; i < c.sent; ++i)
                EXPECT_EQ(gUploadCalls[i].level, i);
            // Flushes follow the source levels, the skipped ones included: the rows that skip 1 of
            // 4 levels send 3 images but flush 4 times.
            EXPECT_EQ(gl.Count("glFlush"), c.flush ? uint64_t(c.mips) : 0u);
        }
        EXPECT_EQ(MaxLevel(GL_TEXTURE_2D, texture), c.maxLevel);
        // Level 2 counts the whole source chain, level 3 the levels sent.
        const int skipped = c.skip < c.mips - 1 ? c.skip : c.mips - 1;
        // An 8x8 RGBA chain of 4 levels is 256 + 64 + 16 + 4 = 340 bytes. Skipping the first level
        // registers 340 on level 2 and 84 on level 3.
        EXPECT_EQ(RegisteredUploadBytes(texture),
                  level == 2 ? chain : chain - CalculateMipMapOffset(c.size, c.size, kTexFormatRGBA32, skipped));
        names.DeleteTexture(texture);
    }
}

TEST_F(TextureUploadTest, ReuploadReplacesTheProfilerEntry)
{
    // Large enough for the first upload; the second reads just the start of it as an 8x8 image.
    const UploadBytes data(16 * 16 * 4, 1);
    const TextureID texture = NewTexture();
    Uploader().UploadTexture2D(texture, 2, data.data(), (int)data.size(), 16, 16, kTexFormatRGBA32, 1, 0, 0, 0);
    // Created between the uploads, so it catches a complaint about a second registration of the
    // same texture.
    LogCapture log;
    Uploader().UploadTexture2D(texture, 2, data.data(), (int)data.size(), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    // The entry must hold the 256 bytes of the second upload and not the 1024 of the first.
    EXPECT_EQ(RegisteredUploadBytes(texture), 8 * 8 * 4);
    names.DeleteTexture(texture);
    // Deleting the texture removes its profiler entry too, so the probe finds none.
    EXPECT_EQ(RegisteredUploadBytes(texture), -1);
}

// Bad arguments are refused with an error before any GL call.
TEST_F(TextureUploadTest, BadUploadsAreRefused)
{
    // 64 + 16 + 4 = 84 bytes, which makes chain - 1 the 83 bytes named in the first error text.
    const int chain = 4 * 4 * 4 + 2 * 2 * 4 + 4; // three levels of 4x4 RGBA32
    struct Case
    {
        const char* what;
        int dimension, dataSize, size, mips, format;
        const char* error;
    };
    // The 10240 chain at 16 bytes per texel adds up to 1677721600 + 419430400 + 104857600 =
    // 2202009600 bytes, above the int maximum of 2147483647. A sum kept in an int would turn
    // negative and let the 16 bytes pass as enough.
    const Case cases[] = {
        {"short data", 2, chain - 1, 4, 3, kTexFormatRGBA32, "Texture data of 83 bytes is shorter than the 3 levels"},
        {"cube dimension", 4, chain, 4, 3, kTexFormatRGBA32, "Incorrect texture dimension! (dimension = 4)"},
        {"too many levels", 2, chain, 4, 4, kTexFormatRGBA32, "Mip count 4 is outside the 1 to 3 levels"},
        {"no levels", 2, chain, 4, 0, kTexFormatRGBA32, "Mip count 0 is outside"},
        {"no size", 2, chain, 0, 1, kTexFormatRGBA32, "Texture size 0x0x1 cannot be uploaded"},
        // A chain past the int range: its sum must not wrap below the data size.
        {"chain past INT_MAX", 2, 16, 10240, 3, kTexFormatARGBFloat,
         "Texture data of 16 bytes is shorter than the 3 levels of a 10240x10240 texture of format 6 (2202009600 "
         "bytes)"},
    };
    // No row claims more bytes than this buffer holds.
    UploadBytes big(chain, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID texture = NewTexture();
        {
            LogCapture log;
            CountingGLFunctions gl;
            Uploader().UploadTexture2D(texture, c.dimension, big.data(), c.dataSize, c.size, c.size, c.format,
                                       c.mips, 0, 0, 0);
            // Zero calls in total means that the arguments are checked before even a texture name
            // is generated.
            EXPECT_EQ(gl.Total(), 0u);
            EXPECT_TRUE(log.Contains(c.error)) << log.Console();
        }
        // A refused upload leaves no profiler entry either. The probe runs after the inner scope,
        // so its own console text stays out of the checked log.
        EXPECT_EQ(RegisteredUploadBytes(texture), -1);
    }
    // The cube's faces each hold their chain.
    const struct
    {
        // The size is given per face: one byte short for a 4x4 chain, and again a chain that does
        // not fit in an int.
        int faceDataSize, size, format;
    } cubes[] = {{chain - 1, 4, kTexFormatRGBA32}, {16, 10240, kTexFormatARGBFloat}};
    for (const auto& c : cubes)
    {
        SCOPED_TRACE(c.size);
        const TextureID cube = NewTexture();
        LogCapture log;
        CountingGLFunctions gl;
        Uploader().UploadTextureCube(cube, big.data(), c.faceDataSize, c.size, c.format, 3, 0, 0);
        EXPECT_EQ(gl.Total(), 0u);
        EXPECT_TRUE(log.Contains("is shorter than the 3 levels")) << log.Console();
    }
}

// Checks that faces are read one after another, each with its whole mip chain, and reach the
// matching GL face after conversion from ARGB.
TEST_F(TextureUploadTest, CubeFacesInOrder)
{
    const int size = 2, mips = 2;
    // 2x2 and 1x1 at 4 bytes per texel make 20 bytes, or five texels, per face.
    const int faceBytes = CalculateMipMapOffset(size, size, kTexFormatARGB32, mips);
    UploadBytes data;
    // Red tells the faces apart and green the texels within a face. The largest red is 5 * 40 =
    // 200, so it fits in a byte.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < faceBytes / 4; ++i)
            data.insert(data.end(), {255, UInt8(face * 40), UInt8(i * 10), 0}); // ARGB: opaque, R = face
    const TextureID texture = NewTexture();
    Uploader().UploadTextureCube(texture, data.data(), faceBytes, size, kTexFormatARGB32, mips, 0, 0);
    for (int face = 0; face < 6; ++face)
    {
        UploadBytes expected;
        for (int i = 0; i < size * size; ++i)
            expected.insert(expected.end(), {UInt8(face * 40), UInt8(i * 10), 0, 255});
        EXPECT_TRUE(PixelsNear(ReadUploadedCubeFace(Name(texture), face, 0, size), expected)) << "face " << face;
        // Level 1 is the fifth texel of the face, i = 4, hence green 40.
        EXPECT_TRUE(PixelsNear(ReadUploadedCubeFace(Name(texture), face, 1, 1), {UInt8(face * 40), 40, 0, 255}))
            << "face " << face << " level 1";
    }
    if (level == 3)
    {
        EXPECT_EQ(MaxLevel(GL_TEXTURE_CUBE_MAP, texture), mips - 1);
    }
    // The entry covers all six faces, 6 * 20 = 120 bytes.
    EXPECT_EQ(RegisteredUploadBytes(texture), faceBytes * 6);
    names.DeleteTexture(texture);
}

// Decoded faces share one scratch; each face gets its own pixels.
TEST_F(TextureUploadTest, DecodedCubeFaces)
{
    // An 8x8 image at 4 bits per pixel is 32 bytes, and is already large enough to be decoded
    // without raising its size.
    const int size = 8, faceBytes = ComputeImageByteSize(size, size, kTexFormatPVRTC_RGBA4);
    // One run of pattern bytes for all six faces, so each face has different data and a scratch
    // buffer that kept old pixels would show.
    const UploadBytes data = PatternBytes(faceBytes * 6, 21);
    const TextureID texture = NewTexture();
    Uploader().UploadTextureCube(texture, data.data(), faceBytes, size, kTexFormatPVRTC_RGBA4, 1, 0, 0);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(PixelsNear(ReadUploadedCubeFace(Name(texture), face, 0, size),
                               DecodeForUploadTest(kTexFormatPVRTC_RGBA4, data.data() + face * faceBytes, faceBytes,
                                                   size, size, size, size)))
            << "face " << face;
    // Level 2 registers the compressed source, 6 * 32 = 192 bytes. Level 3 registers the decoded
    // RGBA, 256 bytes per face or 8 times the source, 1536 in all.
    EXPECT_EQ(RegisteredUploadBytes(texture), faceBytes * 6 * (level == 2 ? 1 : 8));
}

TEST_F(TextureUploadTest, VolumeTexturesOnLevelThreeOnly)
{
    // Nine ARGB texels, 36 bytes: four for each of the two slices of level 0, and one for level 1.
    const UploadBytes argb = {255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120,
                              128, 1, 2, 3, 128, 4, 5, 6, 128, 7, 8, 9, 128, 11, 12, 13,
                              255, 200, 201, 202}; // level 1
    const TextureID texture = NewTexture();
    if (level == 2)
    {
        LogCapture log;
        CountingGLFunctions gl;
        Uploader().UploadTexture3D(texture, argb.data(), 2, 2, 2, kTexFormatARGB32, 2);
        EXPECT_EQ(gl.Total(), 0u);
        EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
        // The rest of the test needs volume textures, so level 2 ends here once the refusal has
        // been checked.
        return;
    }
    {
        LogCapture log;
        Uploader().UploadTexture3D(texture, argb.data(), 2, 2, 2, kTexFormatARGB32, 2);
        EXPECT_TRUE(log.Contains("WARNING: no native support for texture format 5, converting to 4!\n"));
    }
    // Slice 1 is the second row of the data. Its alpha of 128 moves from the first byte of each
    // texel to the last, which shows both the slice offset and the conversion.
    EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_3D, Name(texture), 0, 2, 2, 1),
                           {1, 2, 3, 128, 4, 5, 6, 128, 7, 8, 9, 128, 11, 12, 13, 128}));
    EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_3D, Name(texture), 1, 1, 1, 0), {200, 201, 202, 255}));
    EXPECT_EQ(MaxLevel(GL_TEXTURE_3D, texture), 1);
    // ARGB and RGBA both take 4 bytes per texel, so the conversion leaves the size at 36.
    EXPECT_EQ(RegisteredUploadBytes(texture), 36);
    names.DeleteTexture(texture);

    const TextureID compressed = NewTexture();
    // One 4x4 DXT1 block of 8 bytes for each of the two slices.
    const UploadBytes blocks(8 * 2, 0);
    {
        LogCapture log;
        CountingGLFunctions gl;
        Uploader().UploadTexture3D(compressed, blocks.data(), 4, 4, 2, kTexFormatDXT1, 1);
        EXPECT_EQ(gl.Total(), 0u);
        EXPECT_TRUE(log.Contains("Compressed 3D textures are not supported!"));
    }
    // A refused compressed volume still has a profiler entry, with size 0, unlike the refused
    // uploads above, where the probe returns -1.
    EXPECT_EQ(RegisteredUploadBytes(compressed), 0);
    // No GL texture was made whose deletion could remove the entry, so it is unregistered by its
    // key.
    UnregisterGpuMemory(GetTextureGpuMemoryKey(compressed), __FILE__, __LINE__);
}

// Covers a rectangle converted from ARGB, then a compressed one that goes up natively or decoded,
// depending on the capability.
TEST_F(TextureUploadTest, SubDataLandsInItsRectangle)
{
    const TextureID texture = NewTexture();
    const UploadBytes sub = {255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12}; // ARGB32 2x2
    {
        // No GL texture yet: nothing happens.
        CountingGLFunctions gl;
        Uploader().UploadTextureSubData2D(texture, sub.data(), 0, 1, 1, 2, 2, kTexFormatARGB32, 0);
        EXPECT_EQ(gl.Total(), 0u);
    }
    const UploadBytes base(4 * 4 * 4, 0);
    Uploader().UploadTexture2D(texture, 2, base.data(), (int)base.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    Uploader().UploadTextureSubData2D(texture, sub.data(), 0, 1, 1, 2, 2, kTexFormatARGB32, 0);
    UploadBytes expected(4 * 4 * 4, 0);
    const UInt8 subRGBA[4][4] = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
    // Places the four texels at columns and rows 1 to 2 of the 4x4 image: i = 3 gives row 2,
    // column 2, which is pixel 10 or byte 40. The other texels must stay zero.
    for (int i = 0; i < 4; ++i)
        memcpy(&expected[((1 + i / 2) * 4 + 1 + i % 2) * 4], subRGBA[i], 4);
    EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_2D, Name(texture), 0, 4, 4), expected));
    names.DeleteTexture(texture);

    // Compressed rectangles: native blocks, and decoded ones where the GPU lacks the format.
    const int format = level == 3 ? kTexFormatETC2_RGB : kTexFormatETC_RGB4;
    for (bool native : {true, false})
    {
        SCOPED_TRACE(native ? "native" : "decoded");
        if (!native && level == 2)
            continue; // level 2 decodes no ETC format
        // Set before the full upload and kept for the partial one, as both have to agree: decoded
        // pixels cannot be written into compressed storage.
        caps.supportsTextureFormat[format] = native;
        // Individual-mode blocks (differential bit clear), which ETC1 and ETC2 decode alike.
        UploadBytes blocks = PatternBytes(ComputeImageByteSize(8, 8, (TextureFormat)format), 11);
        UploadBytes block = PatternBytes(8, 12);
        // That bit has the value 2 in byte 3 of each 8-byte block, hence the start at 3 and the
        // step of 8.
        for (size_t i = 3; i < blocks.size(); i += 8)
            blocks[i] &= ~2;
        block[3] &= ~2;
        const TextureID etc = NewTexture();
        Uploader().UploadTexture2D(etc, 2, blocks.data(), (int)blocks.size(), 8, 8, format, 1, 0, 0, 0);
        // Counting starts after the full upload, so the numbers below belong to the rectangle
        // alone.
        CountingGLFunctions gl;
        // Replaces the block at x = 4, y = 0, the top right quarter of the 8x8 image.
        Uploader().UploadTextureSubData2D(etc, block.data(), 0, 4, 0, 4, 4, format, 0);
        EXPECT_EQ(gl.Count("glCompressedTexSubImage2D"), native ? 1u : 0u);
        EXPECT_EQ(gl.Count("glTexSubImage2D"), native ? 0u : 1u);
        const UploadBytes read = ReadUploadedTexels(GL_TEXTURE_2D, Name(etc), 0, 8, 8);
        const UploadBytes decoded = DecodeForUploadTest(kTexFormatETC2_RGB, block.data(), 8, 4, 4, 4, 4);
        UploadBytes corner;
        // Cuts out columns 4 to 7 of the first four rows; a row of the image is 8 pixels, or 32
        // bytes.
        for (int row = 0; row < 4; ++row)
            corner.insert(corner.end(), read.begin() + (row * 8 + 4) * 4, read.begin() + (row * 8 + 8) * 4);
        EXPECT_TRUE(PixelsNear(corner, decoded));
        names.DeleteTexture(etc);
    }
}

TEST_F(TextureUploadTest, SubDataThatCannotBeDecodedOrUploaded)
{
    // The 9s mark texels that the rectangle must not touch, and 16 bytes are one 4x4 block of the
    // ATC format used below.
    const UploadBytes base(8 * 8 * 4, 9), block(16, 5);
    const TextureID texture = NewTexture();
    Uploader().UploadTexture2D(texture, 2, base.data(), (int)base.size(), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0);
    {
        // ATC has no decoder: the rectangle becomes zeros.
        LogCapture log;
        CountingGLFunctions gl;
        Uploader().UploadTextureSubData2D(texture, block.data(), 0, 4, 4, 4, 4, kTexFormatATC_RGBA8, 0);
        // The rectangle is still sent after the failed decode, so that old texels do not remain in
        // it.
        EXPECT_EQ(gl.Count("glTexSubImage2D"), 1u);
        EXPECT_TRUE(log.Contains("Decompressing texture data failed!")) << log.Console();
    }
    const UploadBytes read = ReadUploadedTexels(GL_TEXTURE_2D, Name(texture), 0, 8, 8);
    // Pixel (0, 0) lies outside the rectangle and keeps its 9s, while the last pixel, (7, 7), lies
    // inside it and is zero.
    EXPECT_TRUE(PixelsNear(UploadBytes(read.begin(), read.begin() + 4), {9, 9, 9, 9}));
    EXPECT_TRUE(PixelsNear(UploadBytes(read.end() - 4, read.end()), {0, 0, 0, 0}));
    {
        LogCapture log;
        CountingGLFunctions gl;
        Uploader().UploadTextureSubData2D(texture, block.data(), 0, 0, 0, 4, 4, 39, 0);
        // An unknown format is turned down before anything is bound, although the texture exists.
        EXPECT_EQ(gl.Total(), 0u);
        EXPECT_TRUE(log.Contains("Format not supported: ")) << log.Console();
    }
}

// sRGB data is decoded on sampling; a level-2 context without the sRGB
// extensions gets the plain forms.
TEST_F(TextureUploadTest, SrgbTexturesDecodeOnSampling)
{
    // Level 3 has sRGB textures built in; on level 2 the capability decides which internal format
    // and which pixel values are expected.
    const bool srgb = level == 3 || caps.hasSRGBReadWrite;
    const UploadBytes data = {128, 128, 128, 128};
    const TextureID texture = NewTexture();
    RecordingUploadGL gl;
    Uploader().UploadTexture2D(texture, 2, data.data(), 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 1);
    ASSERT_EQ(gUploadCalls.size(), 1u);
    // Level 3 uses the sized sRGB format, level 2 the extension's unsized one, or plain RGBA where
    // the extension is missing.
    EXPECT_EQ(gUploadCalls[0].internalFormat,
              GLenum(level == 3 ? GL_SRGB8_ALPHA8 : srgb ? GL_SRGB_ALPHA_EXT : GL_RGBA));
    // sRGB 128 is linear 0.2158: 55.
    const UInt8 value = srgb ? 55 : 128;
    // Alpha is linear in sRGB formats, so it stays 128 while the three colour channels are
    // decoded.
    EXPECT_TRUE(PixelsNear(ReadUploadedTexels(GL_TEXTURE_2D, Name(texture), 0, 1, 1), {value, value, value, 128}));

    // Compressed data takes the sRGB form of its format.
    const UploadBytes block = {0x00, 0x80, 0x00, 0x80, 0, 0, 0, 0}; // DXT1, red 16 of 31: sRGB 132
    const TextureID compressed = NewTexture();
    // The same recorder is still alive, so the list is emptied by hand before the second upload.
    gUploadCalls.clear();
    // The last argument is 2 here and 1 in the upload above; the sRGB form is expected for both
    // values.
    Uploader().UploadTexture2D(compressed, 2, block.data(), 8, 4, 4, kTexFormatDXT1, 1, 0, 0, 2);
    ASSERT_EQ(gUploadCalls.size(), 1u);
    EXPECT_EQ(gUploadCalls[0].internalFormat,
              GLenum(srgb ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
    const UploadBytes read = ReadUploadedTexels(GL_TEXTURE_2D, Name(compressed), 0, 4, 4);
    // Red alone is checked, with one step of tolerance for rounding in the 5-bit expansion and the
    // sRGB curve.
    EXPECT_NEAR(read[0], srgb ? 60 : 132, 1);
}
