#pragma once
// GLSL ES programs: "!!GLES" / "!!GLES3" texts compiled and linked with their
// vertex attributes at fixed locations, their uniforms discovered into a
// GpuProgramParameters, a per-location cache of uniform values, lazily built
// fog variants and the on-disk cache of linked binaries. Also the program
// text dispatch and the factory the GLES devices install, and the pieces the
// generated fixed-function programs share (compiling, error logs, uniform
// discovery, the uniform cache). Main (rendering) thread only.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GpuProgram.h"

struct ProgramBindingCache;
class ConstantBuffersGLES;
class GfxDevice;
namespace ShaderKit
{
struct TexEnvData;
}

// IsProgramTextSupported (GpuProgram.h) is defined with this dispatch.
// The program of a text, or null: refused kinds silently (ARB, "!!GLSL",
// other platforms' formats, a GLES kind of the other level); "!!error",
// empty and unrecognised texts with a message or an entry in output's errors.
GpuProgram* CreateGpuProgram(int renderer, const char* text, CreateGpuProgramOutput& output);
// The factory of that dispatch, which the GLES device kinds install; one for the process.
GpuProgramFactory& GetGLESProgramFactory();

// Shader kinds of the messages: 0 vertex, 1 fragment, 2 program.
enum GlslObjectKind : int
{
    kGlslVertexShader = 0,
    kGlslFragmentShader = 1,
    kGlslProgram = 2,
};
// Sources and compiles shader; a failure logs its errors with text.
bool CompileGLSLShader(GLuint shader, GlslObjectKind kind, const char* text);
// The info log of a shader or program (at most 4096 bytes) as errors, after
// the shader name and text when text is given; nothing for an empty log.
void LogGLSLCompileErrors(GLuint object, GlslObjectKind kind, const char* text);

// Adds program's uniform blocks (level 3) and uniforms to params: blocks as
// constant buffers bound at their own index, the device's fog uniforms and
// "gl_" names skipped, legacy light names translated, arrays one parameter
// per element (at most 99). With assignSamplers each sampler gets the next
// texture unit (glUniform1i, the program made current for it and the
// previous program put back).
void FillParameters(GLuint program, GpuProgramParameters& params, PassPropertyNames* names, bool assignSamplers);

// The last value sent to each uniform location, so an unchanged vector is not
// sent again. Slots start as 0xFF bytes, which no first value equals.
class GlslUniformCache
{
public:
    // Slots for every single vector of params' main list, velmo_Scale and
    // the extra locations (-1 = none).
    void Create(const GpuProgramParameters& params, int extraLocation1, int extraLocation2);
    // glUniform{count}iv / fv (count 1-4) when the first count components
    // differ from the slot's; a location without a slot is always sent.
    void SetVector(bool isInt, int location, const void* values, int count);
    void Clear() { m_Slots.clear(); }
    int GetSlotCount() const { return int(m_Slots.size() / 16); }

private:
    std::vector<UInt8> m_Slots; // 16 bytes per location
};

// A texture record of the parameter buffer bound through the device: its
// texture at unit, and for units 0-7 its texture transform.
void ApplyTextureRecord(GfxDevice& device, int unit, int samplerUnit, const ShaderKit::TexEnvData& record);

// Vertex inputs of the texts, their locations and channels; records what it
// binds in channels. False (logged) when an attribute's location is not below
// maxVertexAttribs. A tangent is bound only when "TANGENT" occurs at least
// twice (declared and used), at the first free component of 7-11.
bool BindVertexAttributes(const std::string& vertexText, ChannelAssigns& channels, GLuint program);

// The device state a GLSL draw reaches: the program binding of the device's
// GL state and, on level 3, its uniform buffers (null on level 2).
struct GlslDrawState
{
    ProgramBindingCache& programs;
    ConstantBuffersGLES* uniformBuffers;
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    enum { kFogVariantCount = 4 };

    // source is the text after its "!!GLES" / "!!GLES3" prefix. An empty
    // source gives a supported program without GL objects.
    GlslGpuProgramGLES(const std::string& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // The variant for fogMode, built on first use into params (its own
    // parameter set) with channels: fogMode when it exists, 0 (the plain
    // program) for mode 0, modes outside 1-3, a failed or unpatchable variant.
    int GetFogProgram(int fogMode, GpuProgramParameters& params, ChannelAssigns& channels,
                      PassPropertyNames* names = nullptr);

    // Makes the variant of the device's fog mode current (variant 0 when that
    // mode is outside 1-3 or its variant is not built) and uploads params'
    // values and textures from buffer (PrepareValues' layout) and the fog
    // uniforms. Uniform-block members go to the shadow copies of the device's
    // uniform buffers. Returns the variant used; 0 without a program.
    int ApplyGpuProgram(const GpuProgramParameters& params, const UInt8* buffer, GlslDrawState state);

    // After a lost context: drops the names of every variant without deleting
    // them (they went with the context), so destruction issues no GL call.
    void ForgetGLObjects();
    // The same for every live program (the device's reload, before the reload hooks
    // make programs again): no owner deletes a stale name, which may name a new object.
    static void ForgetAllGLObjects();

    GLuint GetGLProgram(int variant) const { return m_Programs[variant]; }
    GlslUniformCache& GetUniformCache(int variant) { return m_UniformCaches[variant]; }
    bool HasFogVariantFailed(int variant) const { return m_FogFailed[variant]; }
    int GetFogColorLocation(int variant) const { return m_FogColorLocations[variant]; }
    int GetFogParamsLocation(int variant) const { return m_FogParamsLocations[variant]; }
    const std::string& GetVertexText() const { return m_VertexText; }
    const std::string& GetFragmentText() const { return m_FragmentText; }

private:
    bool CompileAndLink(int variant, const std::string& vertexText, const std::string& fragmentText,
                        ChannelAssigns& channels);
    bool LoadCachedBinary(int variant, const std::string& path, const std::string& vertexText,
                          ChannelAssigns& channels);
    // A fog variant's attributes at variant 0's locations.
    void BindAttributesOf(int variant, ChannelAssigns& channels);
    void DeleteVariant(int variant);

    GLuint m_Programs[kFogVariantCount] = {};
    GlslUniformCache m_UniformCaches[kFogVariantCount];
    std::string m_VertexText;
    std::string m_FragmentText;
    ChannelAssigns m_Channels; // variant 0's
    GLuint m_VertexShaders[kFogVariantCount] = {};
    GLuint m_FragmentShaders[kFogVariantCount] = {};
    int m_FogColorLocations[kFogVariantCount] = {-1, -1, -1, -1};
    int m_FogParamsLocations[kFogVariantCount] = {-1, -1, -1, -1};
    bool m_FogFailed[kFogVariantCount] = {};
};

// The cache file of one program variant: the caches folder's shader cache
// followed by the MurmurHash64A of the vertex and of the fragment text in hex.
std::string GetProgramBinaryPath(const std::string& vertexText, const std::string& fragmentText);
