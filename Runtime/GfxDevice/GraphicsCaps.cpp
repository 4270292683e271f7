/*
 * Holds the global capability record and works on such records through one table of their fields.
 * The macro list expands into kFields, which gives each field a name, a kind, an address function
 * and an array length. Overrides are split into items, looked up in that table and written into
 * the record; the dump walks the same table and prints it. The remaining functions derive memory
 * figures and the deferred lighting flag, which reads other capability fields, so those must be
 * filled in first.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include "Runtime/Core/Log/Log.h"

GraphicsCaps gGraphicsCaps;

namespace
{
// The overridable and dumped fields, in record order (the strings excluded).
#define GRAPHICS_CAPS_FIELDS(F) \
    F(shaderLevel) F(videoMemoryMB) F(maxLights) F(maxAnisoLevel) F(maxTexUnits) F(maxTexCoords) \
    F(maxTexImageUnits) F(maxTextureSize) F(maxCubeMapSize) F(maxRenderTextureSize) F(maxMRTs) \
    F(hasAnisoFilter) F(hasMipLevelBias) F(hasMipMaxLevel) F(hasFixedFunction) F(hasMultiSample) \
    F(hasMultiSampleAutoResolve) F(hasBlendSquare) F(hasBlendMinMax) F(hasSeparateAlphaBlend) \
    F(hasBlendSubtract) F(hasBlendLogicOps) F(hasGrabPass) F(hasRenderTextureMips) \
    F(supportsTextureFormat) F(supportsRenderTextureFormat) \
    F(has3DTextures) F(npotTextureLevel) F(npotRenderTextureLevel) F(hasSRGBReadWrite) \
    F(hasRenderToTexture) F(hasRenderToCubemap) F(hasPackedDepthStencil) F(hasPackedDepthStencilCube) \
    F(hasDepthTextures) F(hasStencilDepthTextures) F(hasNativeShadowMaps) F(needsClearBeforeRendering) \
    F(hasTwoSidedStencil) F(hasHalfFloatVertices) F(hasDeferredLighting) F(hasRGBMLightmaps) \
    F(maxVertexAttribs) F(maxVaryingVectors) F(maxSamples) F(maxVertexTextureUnits) F(maxSamplesQuery) \
    F(halfFloatType) F(isPowerVR) F(isMali) F(isAdreno) F(isTegra) F(hasProgramBinary) F(isGLES3Context) \
    F(hasDebugMarker) F(useHighpFloatByDefault) F(avoidBufferSubData) F(hasAlphaTestQCOM) F(hasDebugKHR) \
    F(disableAlphaTestNearZero) F(useClientArraysForTransients) F(hasClientIndexArrays) F(hasDepth24) \
    F(hasMapBuffer) F(hasMapBufferRange) F(hasDiscardFramebuffer) F(hasHalfFloatLinearFilter) \
    F(hasAppleMultiSample) F(hasMultiSampleRenderToTexture) F(needsFullColorMaskWhenBlending) \
    F(flushAfterTextureUpload) F(hasNonLinearDepth) F(hasNVDrawBuffers) F(maxUniformBlockSize) \
    F(maxVertexUniformComponents) F(mapBuffersForWriting) F(hasTransformFeedbackSkinning) \
    F(hasUniformBufferSkinning) F(isMaliEmulator) \
    F(useScreenSpaceShadows) F(disableSoftShadows) F(hasNativeShadowMapFiltering) \
    F(noNativeShadowMapsForSpot) F(buggyBilinearShadowSampling)

enum FieldKind
{
    kFieldFlag,
    kFieldInt,
    kFieldFloat,
};

struct Field
{
    const char* name;
    FieldKind kind;
    // Takes the record as an argument, so one constant table serves whichever record is being
    // changed or dumped.
    void* (*address)(GraphicsCaps&);
    int count; // array length; 1 for single values
};

template<class T>
constexpr FieldKind KindOf()
{
    using E = std::remove_all_extents_t<T>;
    // A type other than bool or float falls to kFieldInt and is copied as sizeof(int) bytes, so a
    // listed field of such a type must be laid out like an int.
    return std::is_same_v<E, bool> ? kFieldFlag : std::is_same_v<E, float> ? kFieldFloat : kFieldInt;
}

// The count is the whole size divided by the element size: a bool[8] gives 8, a plain int gives 1.
// The lambda captures nothing, which lets it convert to the function pointer.
#define GRAPHICS_CAPS_FIELD(name) \
    {#name, KindOf<decltype(GraphicsCaps::name)>(), [](GraphicsCaps& caps) -> void* { return &caps.name; }, \
     int(sizeof(GraphicsCaps::name) / sizeof(std::remove_all_extents_t<decltype(GraphicsCaps::name)>))},
const Field kFields[] = {GRAPHICS_CAPS_FIELDS(GRAPHICS_CAPS_FIELD)};
#undef GRAPHICS_CAPS_FIELD

const Field* FindField(const std::string& name)
{
    for (const Field& field : kFields)
    {
        if (name == field.name)
            return &field;
    }
    return nullptr;
}

void ReportOverrideError(const char* format, const std::string& item)
{
    char message[512];
    // The format must hold exactly one %s; snprintf cuts a longer message to 511 characters.
    snprintf(message, sizeof(message), format, item.c_str());
    ErrorString(message);
}

// One "name=value" or "name[index]=value" item; false when refused.
bool ApplyOverride(GraphicsCaps& caps, const std::string& item)
{
    const size_t equals = item.find('=');
    if (equals == std::string::npos || equals == 0)
    {
        ReportOverrideError("Invalid capability override: %s", item);
        return false;
    }
    std::string name = item.substr(0, equals);
    const std::string value = item.substr(equals + 1);
    long index = 0;
    const size_t bracket = name.find('[');
    if (bracket != std::string::npos)
    {
        // The index must be a number closed by a final ']', so "[]" and "[3]x" are refused. end
        // points into name, which therefore may be shortened only after these checks.
        char* end = nullptr;
        index = strtol(name.c_str() + bracket + 1, &end, 10);
        if (end == name.c_str() + bracket + 1 || *end != ']' || end[1] != '\0')
        {
            ReportOverrideError("Invalid capability override: %s", item);
            return false;
        }
        name.resize(bracket);
    }
    const Field* field = FindField(name);
    // An array needs an index and a single value must not have one: supportsRenderTextureFormat=1
    // is refused for lack of an element, and a single field refuses even [0].
    if (field == nullptr || (bracket != std::string::npos) != (field->count > 1))
    {
        ReportOverrideError("Unknown capability in override: %s", item);
        return false;
    }
    // Catches parsed negatives such as [-1] too, and keeps the copies below inside the array.
    if (index < 0 || index >= field->count)
    {
        ReportOverrideError("Capability index out of range in override: %s", item);
        return false;
    }
    char* byteAddress = static_cast<char*>(field->address(caps));
    char* end = nullptr;
    // strtol and strtof report overflow through errno but never clear it, so an older error would
    // make a good value look bad.
    errno = 0;
    if (field->kind == kFieldFloat)
    {
        const float number = strtof(value.c_str(), &end);
        if (!value.empty() && *end == '\0' && errno == 0)
        {
            memcpy(byteAddress + index * sizeof(float), &number, sizeof(float));
            return true;
        }
    }
    else
    {
        // Base 0 also takes prefixed numbers: 0x10 is 16 and 010 is 8.
        const long number = strtol(value.c_str(), &end, 0);
        // An empty value needs its own test, because parsing then stops at the terminator just as
        // a complete number does.
        const bool whole = !value.empty() && *end == '\0' && errno == 0;
        // A flag takes 0 or 1 only; "2" or "true" ends at the error below and leaves the field as
        // it was.
        if (whole && field->kind == kFieldFlag && (number == 0 || number == 1))
        {
            const bool flag = number == 1;
            memcpy(byteAddress + index * sizeof(bool), &flag, sizeof(bool));
            return true;
        }
        // long may be wider than int, so the range is checked before narrowing.
        if (whole && field->kind == kFieldInt && number >= INT32_MIN && number <= INT32_MAX)
        {
            const int integer = int(number);
            memcpy(byteAddress + index * sizeof(int), &integer, sizeof(int));
            return true;
        }
    }
    ReportOverrideError("Invalid value in capability override: %s", item);
    return false;
}
} // namespace

// A quarter of the memory size after rounding up to a power of two: 1500 becomes 2048 and gives
// 512, while 1024 stays and gives 256. Zero or negative input gives 0.
float ComputeVideoMemoryMB(int physicalMemoryMB)
{
    unsigned power = 1;
    while (power < unsigned(physicalMemoryMB > 0 ? physicalMemoryMB : 0) && power < 0x80000000u)
        power <<= 1;
    return float(physicalMemoryMB > 0 ? power >> 2 : 0);
}

int GetPhysicalMemoryMB()
{
    // Measured on the first call and kept; 0 means the system gave no usable figure.
    static const int megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        // Widened before multiplying, since the byte count can exceed a 32-bit long: 1048576 pages
        // of 4096 bytes give 4096 MB.
        return pages > 0 && pageSize > 0 ? int((long long)pages * pageSize / (1024 * 1024)) : 0;
    }();
    return megabytes;
}

void ComputeDeferredLightingCaps(GraphicsCaps& caps, int physicalMemoryMB)
{
    // A negative size asks for the measured one, whereas 0 stays and means unknown.
    if (physicalMemoryMB < 0)
        physicalMemoryMB = GetPhysicalMemoryMB();
    // Unknown memory does not rule the feature out: 0 passes, 449 fails and 450 passes.
    caps.hasDeferredLighting = caps.shaderLevel >= 30 && caps.hasRenderToTexture &&
                               caps.supportsRenderTextureFormat[kRTFormatDepth] && caps.hasPackedDepthStencilCube &&
                               caps.hasTwoSidedStencil && (physicalMemoryMB >= 450 || physicalMemoryMB == 0);
}

EngineString GetUnsupportedGPUMessage(const GraphicsCaps&)
{
    return EngineString();
}

// Items are separated by commas or spaces. A refused item does not undo the others, so a false
// result can still leave the record partly changed.
bool ApplyGraphicsCapsOverrides(GraphicsCaps& caps, const char* overrides)
{
    if (overrides == nullptr)
        return true;
    bool allApplied = true;
    const std::string text = overrides;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of(", ", start);
        if (end == std::string::npos)
            end = text.size();
        // Neighbouring separators give empty pieces, which are skipped. &= does not short-circuit,
        // so items after a refused one are still applied.
        if (end > start)
            allApplied &= ApplyOverride(caps, text.substr(start, end - start));
        start = end + 1;
    }
    return allApplied;
}

EngineString DumpGraphicsCaps(const GraphicsCaps& caps)
{
    EngineString text;
    GraphicsCaps& record = const_cast<GraphicsCaps&>(caps); // only read
    // Holds one formatted value at a time, so the array length does not matter to its size.
    char line[64];
    for (const Field& field : kFields)
    {
        text += field.name;
        // Each field becomes one line, its name followed by its values; a three-element flag array
        // might read "name 1 0 1".
        for (int i = 0; i < field.count; ++i)
        {
            if (field.kind == kFieldFlag)
            {
                bool flag;
                memcpy(&flag, static_cast<const char*>(field.address(record)) + i * sizeof(bool), sizeof(bool));
                snprintf(line, sizeof(line), " %d", flag ? 1 : 0);
            }
            else if (field.kind == kFieldFloat)
            {
                float number;
                memcpy(&number, static_cast<const char*>(field.address(record)) + i * sizeof(float), sizeof(float));
                snprintf(line, sizeof(line), " %g", number);
            }
            else
            {
                int number;
                memcpy(&number, static_cast<const char*>(field.address(record)) + i * sizeof(int), sizeof(int));
                snprintf(line, sizeof(line), " %d", number);
            }
            text += line;
        }
        text += '\n';
    }
    return text;
}
