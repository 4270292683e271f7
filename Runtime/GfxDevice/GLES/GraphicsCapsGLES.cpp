/*
 * Fills a GraphicsCaps record from the current GL context by reading limits, strings and extension
 * names, so a context must be current before the Init functions run. InitGraphicsCapsForLevel
 * picks the level 2 or level 3 path; each loads its entry points and settles multisampling, then
 * runs the shared part, the limits, and its own feature flags and format tables. Later steps read
 * what earlier ones wrote, such as the GPU family flags, so the order matters. Level 2 tests
 * several render formats on real framebuffers, while level 3 goes by fixed lists and one
 * extension. Override text held in globals is applied last.
 */
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"

namespace
{
std::string gOverrides;
// Records whether the last SetGraphicsCapsOverrides call passed text or null;
// InitGraphicsCapsForLevel tests this flag, not the string.
bool gHaveOverrides = false;

bool Has(const char* extension)
{
    return IsGLExtensionSupported(extension);
}

int GetInteger(GLenum name, int fallback = 0)
{
    // GL writes nothing to the output when it rejects a query, so seeding the variable makes the
    // fallback come back for a name the context does not know.
    GLint value = fallback;
    gGL.GetIntegerv(name, &value);
    return value;
}

EngineString GetGLString(GLenum name)
{
    // glGetString returns null on an error, and building a string from null is undefined. The
    // placeholder gives the later strstr and log calls a real string to read.
    const GLubyte* text = gGL.GetString(name);
    return text != nullptr ? EngineString(reinterpret_cast<const char*>(text)) : EngineString("<unknown>");
}

// The rest after "OpenGL ES <digit...>", else "n/a".
EngineString GetDriverBuild(const EngineString& version)
{
    // Collects the bounds of at most four space-separated words. Four are enough because the build
    // text runs from the start of the fourth word to the end of the string, later spaces included.
    std::vector<std::pair<size_t, size_t>> words; // start, end
    for (size_t i = 0; i < version.size() && words.size() < 4;)
    {
        while (i < version.size() && version[i] == ' ')
            ++i;
        // Trailing spaces end the scan here; without this exit an empty word would be recorded.
        if (i >= version.size())
            break;
        const size_t start = i;
        while (i < version.size() && version[i] != ' ')
            ++i;
        words.push_back({start, i});
    }
    auto word = [&](size_t n) { return version.substr(words[n].first, words[n].second - words[n].first); };
    // The size test comes first because word() and words[2] index the vector unchecked. "OpenGL ES
    // 3.2 build 7" passes and gives "build 7"; "OpenGL ES 3.2" passes with three words and gives
    // an empty string; "OpenGL ES-CM 1.1" fails on its second word and gives "n/a". The cast is
    // needed because isdigit is undefined for negative char values.
    if (words.size() < 3 || word(0) != "OpenGL" || word(1) != "ES" || !isdigit(static_cast<unsigned char>(version[words[2].first])))
        return "n/a";
    return words.size() > 3 ? version.substr(words[3].first) : EngineString();
}

// One framebuffer probe per format, each on a fresh texture: Mesa calls a
// reused texture incomplete after a failed float probe.
struct RenderFormatProbe
{
    GLuint framebuffer = 0;
    GLuint depth = 0;
    // Bindings found on entry, put back by the destructor so that probing does not change the
    // caller's render target.
    GLint savedFramebuffer = 0;
    GLint savedRenderbuffer = 0;

    // Makes one framebuffer and one 8x8 depth buffer for all probes of this object and leaves both
    // bound. IsRenderable relies on that framebuffer staying bound, so nothing may rebind
    // GL_FRAMEBUFFER while the object lives.
    RenderFormatProbe()
    {
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
        gGL.GetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
        gGL.GenFramebuffers(1, &framebuffer);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gGL.GenRenderbuffers(1, &depth);
        gGL.BindRenderbuffer(GL_RENDERBUFFER, depth);
        gGL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    }
    ~RenderFormatProbe()
    {
        // Detaching must come before the rebinding: these calls act on whichever framebuffer is
        // bound, and after the restore they would strip the caller's.
        gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
        gGL.BindRenderbuffer(GL_RENDERBUFFER, GLuint(savedRenderbuffer));
        gGL.DeleteFramebuffers(1, &framebuffer);
        gGL.DeleteRenderbuffers(1, &depth);
    }
    // Attaches an empty 8x8 texture of the format beside the shared depth buffer and asks GL
    // whether the result is complete. A combination that GL rejects leaves the texture without
    // storage, which also reads as incomplete, so the answer is false. The active unit's 2D
    // texture binding ends at 0; it is not saved as the framebuffer bindings are.
    bool IsRenderable(GLenum format, GLenum type)
    {
        GLuint texture = 0;
        gGL.GenTextures(1, &texture);
        gGL.BindTexture(GL_TEXTURE_2D, texture);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // ES 2 requires the internal format to equal the format, hence the same value twice. The
        // null pointer allocates storage without uploading pixels.
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GLint(format), 8, 8, 0, format, type, nullptr);
        gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        const bool complete = gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gGL.BindTexture(GL_TEXTURE_2D, 0);
        gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gGL.DeleteTextures(1, &texture);
        return complete;
    }
};

void SetCompressedFormatsCommon(GraphicsCaps& caps)
{
    bool* formats = caps.supportsTextureFormat;
    // S3TC covers the three DXT formats at once, and the narrower extensions add one each: a
    // device with just GL_EXT_texture_compression_dxt1 gets DXT1 but not DXT3 or DXT5.
    const bool s3tc = Has("GL_EXT_texture_compression_s3tc");
    formats[kTexFormatDXT1] = s3tc || Has("GL_EXT_texture_compression_dxt1");
    formats[kTexFormatDXT3] = s3tc || Has("GL_CHROMIUM_texture_compression_dxt3");
    formats[kTexFormatDXT5] = s3tc || Has("GL_CHROMIUM_texture_compression_dxt5");
    const bool pvrtc = Has("GL_IMG_texture_compression_pvrtc");
    // Walks the enum, so the PVRTC values must stay contiguous from RGB2 to RGBA4.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        formats[format] = pvrtc;
    const bool atc = Has("GL_AMD_compressed_ATC_texture") || Has("GL_ATI_texture_compression_atitc");
    formats[kTexFormatATC_RGB4] = formats[kTexFormatATC_RGBA8] = atc;
}
} // namespace

// Reads the strings, limits and GPU family flags that both levels need. The caller must first set
// hasMultiSample and maxSamplesQuery, which decide whether and with which enum the sample count is
// read, and must have loaded the extension functions whose pointers are tested here. Without
// multisampling, maxSamples keeps its incoming value.
void InitGLESCommonCaps(GraphicsCaps& caps)
{
    caps.rendererString = GetGLString(GL_RENDERER);
    caps.vendorString = GetGLString(GL_VENDOR);
    caps.versionString = GetGLString(GL_VERSION);
    caps.driverVersionString = caps.versionString;
    caps.driverBuildString = GetDriverBuild(caps.versionString);
    caps.videoMemoryMB = ComputeVideoMemoryMB(GetPhysicalMemoryMB());

    caps.maxVertexAttribs = GetInteger(GL_MAX_VERTEX_ATTRIBS);
    caps.maxVaryingVectors = GetInteger(GL_MAX_VARYING_VECTORS);
    caps.maxVertexTextureUnits = GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    // Zero means the caller named no extension enum, so the core one is used and stored back into
    // the record.
    if (caps.maxSamplesQuery == 0)
        caps.maxSamplesQuery = GL_MAX_SAMPLES;
    if (caps.hasMultiSample)
        caps.maxSamples = GetInteger(GLenum(caps.maxSamplesQuery));

    // The family flags come from substrings of the renderer name, so they must follow the read of
    // rendererString. The level-specific code branches on them later.
    const char* renderer = caps.rendererString.c_str();
    caps.isPowerVR = strstr(renderer, "PowerVR") != nullptr;
    caps.isMali = strstr(renderer, "Mali") != nullptr;
    caps.isAdreno = strstr(renderer, "Adreno") != nullptr;
    caps.isTegra = strstr(renderer, "Tegra") != nullptr;
    // The PowerVR rules serve every device.
    caps.isPowerVR = true;

    caps.needsClearBeforeRendering = true;
    // An extension name alone does not prove that its functions were found, so these flags also
    // require the loaded pointers.
    caps.hasDebugMarker = Has("GL_EXT_debug_marker") && gGL.PushGroupMarkerEXT && gGL.PopGroupMarkerEXT;
    caps.hasAlphaTestQCOM = Has("GL_QCOM_alpha_test") && gGL.AlphaFuncQCOM;
    caps.hasDebugKHR = Has("GL_KHR_debug") && gGL.DebugMessageControlKHR && gGL.DebugMessageCallbackKHR;
    caps.avoidBufferSubData = false;

    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    const GLubyte* extensions = gGL.GetString(GL_EXTENSIONS);
    if (extensions != nullptr)
        PrintConsoleLines(reinterpret_cast<const char*>(extensions), -1);
    else
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
}

void InitGLES2CommonCaps(GraphicsCaps& caps)
{
    // Loading comes before InitGLESCommonCaps, which tests function pointers such as
    // PushGroupMarkerEXT.
    InitGLES2ExtensionFunctions();
    const GLES2MultisampleKind multisample = InitGLES2MultisampleFunctions();
    // The multisample kind is a bit mask and later assignments win: IMG beats EXT, and either
    // beats Apple. With Apple and EXT both set, the query becomes GL_MAX_SAMPLES_EXT. With none
    // set, hasMultiSample is false and the shared part reads no sample count.
    caps.maxSamplesQuery = 0;
    caps.hasAppleMultiSample = (multisample & kGLES2MultisampleApple) != 0;
    if (caps.hasAppleMultiSample)
        caps.maxSamplesQuery = GL_MAX_SAMPLES_APPLE;
    caps.hasMultiSampleRenderToTexture = (multisample & (kGLES2MultisampleIMG | kGLES2MultisampleEXT)) != 0;
    if (multisample & kGLES2MultisampleIMG)
        caps.maxSamplesQuery = GL_MAX_SAMPLES_IMG;
    else if (multisample & kGLES2MultisampleEXT)
        caps.maxSamplesQuery = GL_MAX_SAMPLES_EXT;
    caps.hasMultiSampleAutoResolve = caps.hasMultiSampleRenderToTexture;
    caps.hasMultiSample = caps.hasAppleMultiSample || caps.hasMultiSampleRenderToTexture;
    InitGLESCommonCaps(caps);
    // The OES enum has a different value from ES 3's GL_HALF_FLOAT, so each level sets its own.
    // InitGLES20Caps passes this one to the half-float probes.
    caps.halfFloatType = GL_HALF_FLOAT_OES;
    // The extension test short-circuits, so the program binary cache is not initialised on a
    // context that lacks it.
    caps.hasProgramBinary = Has("GL_OES_get_program_binary") && InitProgramBinaryCache();
    caps.isGLES3Context = false;
    caps.useHighpFloatByDefault = caps.isTegra || caps.isAdreno;
    caps.disableSoftShadows = true;
}

void InitGLES3CommonCaps(GraphicsCaps& caps)
{
    InitGLES3ExtensionFunctions();
    // Multisampling is core in ES 3, so the zero query below lets the shared part use
    // GL_MAX_SAMPLES.
    caps.hasMultiSample = true;
    caps.maxSamplesQuery = 0;
    InitGLESCommonCaps(caps);
    // Lowers the count after the shared part has read it: 16 becomes 11, while 8 would stay 8.
    caps.maxVertexAttribs = std::min(caps.maxVertexAttribs, 11);
    caps.halfFloatType = GL_HALF_FLOAT;
    caps.hasProgramBinary = InitProgramBinaryCache();
    caps.isGLES3Context = true;
    caps.useHighpFloatByDefault = true;
    caps.disableSoftShadows = false;
}

// Both levels: the limits read alike.
static void InitGLESLimits(GraphicsCaps& caps)
{
    caps.shaderLevel = 30;
    caps.maxLights = 4;
    caps.hasAnisoFilter = Has("GL_EXT_texture_filter_anisotropic");
    // The enum belongs to the extension, so it is queried only when that is listed; a level of 1
    // means no anisotropy.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    // A reported 96 becomes 16, 0 becomes 1, and a refused query takes the fallback of 16. Texture
    // coordinates and image units then get the same number.
    caps.maxTexUnits = std::clamp(GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16), 1, 16);
    caps.maxTexCoords = caps.maxTexImageUnits = caps.maxTexUnits;
    caps.maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasBlendSquare = true;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
}

void InitGLES20Caps(GraphicsCaps& caps)
{
    InitGLES2CommonCaps(caps);
    InitGLESLimits(caps);
    // When an extension or the entry point is absent, maxMRTs is not written and keeps the value
    // the record came in with.
    caps.hasNVDrawBuffers = Has("GL_NV_draw_buffers") && Has("GL_NV_fbo_color_attachments") && gGL.DrawBuffersNV;
    if (caps.hasNVDrawBuffers)
    {
        const int buffers = GetInteger(GL_MAX_DRAW_BUFFERS_NV);
        // A zero or negative answer counts as one target; 8 is cut to 4.
        caps.maxMRTs = buffers <= 0 ? 1 : std::min(buffers, 4);
    }
    caps.hasMipLevelBias = Has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = Has("GL_APPLE_texture_max_level");
    caps.hasBlendMinMax = Has("GL_EXT_blend_minmax");
    caps.hasRenderTextureMips = true;

    bool* formats = caps.supportsTextureFormat;
    formats[kTexFormatARGB32] = formats[kTexFormatBGR24] = formats[kTexFormatAlpha16] = false;
    SetCompressedFormatsCommon(caps);
    formats[kTexFormatBGRA32] = Has("GL_APPLE_texture_format_BGRA8888") || Has("GL_EXT_texture_format_BGRA8888");
    formats[kTexFormatETC_RGB4] = Has("GL_OES_compressed_ETC1_RGB8_texture");

    caps.has3DTextures = false;
    // The || binds tighter than ?:, so either extension gives 2 and neither gives 1.
    caps.npotTextureLevel = Has("GL_OES_texture_npot") || Has("GL_ARB_texture_non_power_of_two") ? 2 : 1;
    caps.npotRenderTextureLevel = caps.npotTextureLevel;
    caps.hasSRGBReadWrite = Has("GL_EXT_sRGB") && Has("GL_NV_sRGB_formats");
    caps.hasPackedDepthStencil = Has("GL_OES_packed_depth_stencil");
    // Packed depth-stencil carries over to cube maps except on an Adreno that does not list the
    // depth cube map extension. hasStencilDepthTextures builds on this result, so it must stay
    // below.
    caps.hasPackedDepthStencilCube = caps.hasPackedDepthStencil && !(caps.isAdreno && !Has("GL_OES_depth_texture_cube_map"));
    caps.hasDepthTextures = Has("GL_OES_depth_texture") || Has("GL_GOOGLE_depth_texture");
    caps.hasStencilDepthTextures = caps.hasPackedDepthStencilCube && caps.hasDepthTextures;
    caps.hasNativeShadowMaps = Has("GL_EXT_shadow_samplers");
    caps.hasTwoSidedStencil = caps.hasPackedDepthStencil;
    caps.hasHalfFloatVertices = Has("GL_OES_vertex_half_float");

    // InitGLESCommonCaps has set isPowerVR to true on every device, so this flag and the next come
    // out true whatever the GPU.
    caps.disableAlphaTestNearZero = caps.isPowerVR || caps.isAdreno;
    caps.useClientArraysForTransients = caps.isPowerVR || caps.isAdreno ? true : caps.isMali;
    caps.hasClientIndexArrays = true;
    caps.hasDepth24 = Has("GL_OES_depth24");
    caps.hasMapBuffer = Has("GL_OES_mapbuffer") && gGL.MapBufferOES && gGL.UnmapBuffer;
    caps.hasMapBufferRange = Has("GL_EXT_map_buffer_range") && gGL.MapBufferRange && gGL.UnmapBuffer;
    caps.hasDiscardFramebuffer = Has("GL_EXT_discard_framebuffer") && gGL.DiscardFramebufferEXT;
    caps.hasHalfFloatLinearFilter = Has("GL_OES_texture_half_float_linear");
    // Only the second-generation iPad on systems 4.3 to 5.0 needs it; the
    // platform reports generation 0.
    caps.needsFullColorMaskWhenBlending = false;
    // With isPowerVR true the first arm is taken, so the value equals isAdreno.
    caps.flushAfterTextureUpload = caps.isPowerVR || caps.isAdreno ? caps.isAdreno : false;
    caps.hasNonLinearDepth = Has("GL_NV_depth_nonlinear");

    bool* renderFormats = caps.supportsRenderTextureFormat;
    renderFormats[kRTFormatARGB32] = true;
    renderFormats[kRTFormatDepth] = caps.hasDepthTextures;
    renderFormats[kRTFormatShadowMap] = Has("GL_EXT_shadow_samplers");
    renderFormats[kRTFormatA2R10G10B10] = renderFormats[kRTFormatARGB64] = false;
    const bool textureRG = Has("GL_EXT_texture_rg");
    {
        // The inner scope ends the probe as soon as the tests are done, which restores the
        // framebuffer bindings. The packed formats are probed without an extension check; for the
        // float formats the extensions only open the way and the probe decides.
        RenderFormatProbe probe;
        renderFormats[kRTFormatRGB565] = probe.IsRenderable(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        renderFormats[kRTFormatARGB4444] = probe.IsRenderable(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        renderFormats[kRTFormatARGB1555] = probe.IsRenderable(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        // If either extension is absent these entries are not written and keep their incoming
        // values. The same holds for the half-float group below.
        if (Has("GL_OES_texture_float") && Has("GL_EXT_color_buffer_float"))
        {
            renderFormats[kRTFormatARGBFloat] = probe.IsRenderable(GL_RGBA, GL_FLOAT);
            if (textureRG)
            {
                renderFormats[kRTFormatRFloat] = probe.IsRenderable(GL_RED_EXT, GL_FLOAT);
                renderFormats[kRTFormatRGFloat] = probe.IsRenderable(GL_RG_EXT, GL_FLOAT);
            }
        }
        if (Has("GL_OES_texture_half_float") && Has("GL_EXT_color_buffer_half_float"))
        {
            const GLenum half = GLenum(caps.halfFloatType);
            renderFormats[kRTFormatARGBHalf] = probe.IsRenderable(GL_RGBA, half);
            if (textureRG)
            {
                renderFormats[kRTFormatRHalf] = probe.IsRenderable(GL_RED_EXT, half);
                renderFormats[kRTFormatRGHalf] = probe.IsRenderable(GL_RG_EXT, half);
            }
        }
    }
    // Taken from the extension alone, with no framebuffer probe.
    renderFormats[kRTFormatR8] = textureRG;
}

void InitGLES30Caps(GraphicsCaps& caps)
{
    InitGLES3CommonCaps(caps);
    InitGLESLimits(caps);
    // A refused query reads as 0, which the clamp raises to 1; 8 attachments become 4.
    caps.maxMRTs = std::clamp(GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 4);
    caps.hasMipLevelBias = true;
    caps.hasMipMaxLevel = true;
    caps.hasMultiSampleAutoResolve = false;
    caps.hasBlendMinMax = true;
    caps.hasRenderTextureMips = false;

    bool* formats = caps.supportsTextureFormat;
    SetCompressedFormatsCommon(caps);
    formats[kTexFormatBGRA32] = Has("GL_APPLE_texture_format_BGRA8888");
    formats[kTexFormatETC_RGB4] = true;
    // ETC2 and EAC are mandatory in ES 3, so no extension is checked, whereas ASTC below depends
    // on one. Both loops need their enum ranges to stay contiguous.
    for (int format = kTexFormatEAC_R; format <= kTexFormatETC2_RGBA8; ++format)
        formats[format] = true;
    const bool astc = Has("GL_KHR_texture_compression_astc_ldr");
    for (int format = kTexFormatASTC_RGB_4x4; format <= kTexFormatASTC_RGBA_12x12; ++format)
        formats[format] = astc;

    caps.has3DTextures = true;
    caps.npotTextureLevel = caps.npotRenderTextureLevel = 2;
    caps.hasSRGBReadWrite = false;
    caps.hasPackedDepthStencil = caps.hasPackedDepthStencilCube = true;
    caps.hasDepthTextures = caps.hasStencilDepthTextures = caps.hasNativeShadowMaps = true;
    caps.hasTwoSidedStencil = true;
    caps.hasHalfFloatVertices = true;

    caps.maxUniformBlockSize = GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
    caps.maxVertexUniformComponents = GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    caps.mapBuffersForWriting = !caps.isAdreno;
    caps.hasTransformFeedbackSkinning = true;
    caps.hasUniformBufferSkinning = !caps.isAdreno;
    caps.isMaliEmulator = caps.rendererString.find("Mali OpenGL ES Emulator") != EngineString::npos;

    bool* renderFormats = caps.supportsRenderTextureFormat;
    // The literals index a table that is otherwise addressed by kRTFormat names, so renumbering
    // that enum would silently change which formats are reported.
    for (int format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        renderFormats[format] = true;
    renderFormats[kRTFormatARGB64] = false;
    const bool colorBufferFloat = Has("GL_EXT_color_buffer_float");
    // One extension decides these seven entries together. The two lists share no index, and index
    // 10 is in neither.
    for (int format : {2, 9, 11, 12, 13, 14, 15})
        renderFormats[format] = colorBufferFloat;
}

void SetGraphicsCapsOverrides(const char* overrides)
{
    // Takes effect at the next InitGraphicsCapsForLevel call; a record already filled is not
    // touched. Null needs its own branch because assigning a null pointer to std::string is
    // undefined.
    gHaveOverrides = overrides != nullptr;
    gOverrides = overrides != nullptr ? overrides : "";
}

bool InitGraphicsCapsForLevel(GraphicsCaps& caps, int level)
{
    // Any other level returns before the record is touched or the overrides are applied.
    if (level == 2)
        InitGLES20Caps(caps);
    else if (level == 3)
        InitGLES30Caps(caps);
    else
        return false;
    // Runs after the whole fill, and nothing here recomputes values derived earlier: at level 2,
    // for example, hasTwoSidedStencil has already been copied from hasPackedDepthStencil.
    if (gHaveOverrides)
        ApplyGraphicsCapsOverrides(caps, gOverrides.c_str());
    return true;
}
