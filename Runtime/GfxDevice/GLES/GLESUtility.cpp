/*
 * Translates engine render state, texture and format values into GL enums and reads back the
 * colour format of the bound framebuffer. Much of it is table lookup with the engine's value as
 * the index, so the order of a table must match the engine's numbering. GetFramebufferColorFormat
 * is the one function here that calls GL, and it needs a loaded gGL table and a current context.
 */
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The state tables carry no range check of their own: an index must be below the array size.
// Entries 0 and 8 are both GL_ALWAYS.
const GLenum kGLCompareFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Entries 3 and 4 clamp at the ends of the stencil range, while 6 and 7 wrap around.
const GLenum kGLStencilOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kGLBlendFactors[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
// GL_MIN and GL_MAX are core in ES 3.0; an ES 2.0 context needs GL_EXT_blend_minmax for them.
const GLenum kGLBlendOps[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
// For minification alone, as GL has no mipmap variants for magnification. The first two entries
// sample one mip level; the third blends two.
const GLenum kGLMipmapMinFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const GLenum kGLWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

GLint GetGLTextureTarget(int dimension, int level)
{
    // Neither 0 nor -1 is a texture target, so a caller has to test the result before binding with
    // it.
    switch (dimension)
    {
    case 0: return 0;
    case 2: return GL_TEXTURE_2D;
    case 3: return level >= 3 ? GL_TEXTURE_3D : -1;
    case 4: return GL_TEXTURE_CUBE_MAP;
    case 5: return 0;
    default: return -1;
    }
}

TextureCombiners* CreateTextureCombinerHandle(int count, const ShaderKit::TextureBinding* bindings)
{
    // With maxVertexAttribs at 16, a count of 12 passes (15 < 16) and 13 is refused (16 >= 16).
    if (count + 3 >= gGraphicsCaps.maxVertexAttribs)
        return nullptr;
    // The handle keeps the caller's pointer, so the bindings must outlive it.
    return new TextureCombiners{count, bindings};
}

GLenum GetRenderTextureGLFormat(RenderTextureFormat format)
{
    // The position is the format number, for example 4 gives GL_RGB565. Inserting a format in the
    // enum means inserting its entry at the same place here. The zeros at 1 and 3 are deliberate
    // results, unlike the GL_RGBA8 fallback for numbers outside the table.
    static const GLenum kFormats[kRTFormatCount] = {GL_RGBA8, 0, GL_RGBA16F, 0, GL_RGB565, GL_RGBA4, GL_RGB5_A1,
                                                    GL_RGBA8, GL_RGB10_A2, GL_R11F_G11F_B10F, GL_RGBA8, GL_RGBA32F,
                                                    GL_RG32F, GL_RG16F, GL_R32F, GL_R16F, GL_R8, GL_RGBA32I, GL_RG32I,
                                                    GL_R32I};
    return format >= 0 && format < kRTFormatCount ? kFormats[format] : GL_RGBA8;
}

GLenum GetDepthGLFormat(DepthBufferFormat format)
{
    return format == kDepthFormat16 ? GL_DEPTH_COMPONENT16 : format == kDepthFormat24 ? GL_DEPTH_COMPONENT24 : 0;
}

GLenum GetDepthStencilGLFormat(DepthBufferFormat format)
{
    // No depth requested leaves a stencil-only buffer.
    if (format == kDepthFormatNone)
        return GL_STENCIL_INDEX8;
    // ES 3.0 has no packed format with 16-bit depth, so a 16-bit request is raised to 24 bits when
    // stencil is wanted.
    return format == kDepthFormat16 || format == kDepthFormat24 ? GL_DEPTH24_STENCIL8 : 0;
}

GLExternalFormat GetTextureExternalFormat(GLenum internalFormat)
{
    struct Entry
    {
        GLenum internal, format, type;
    };
    // One pair for each internal format, though ES 3.0 accepts several for some: GL_RGBA16F also
    // takes GL_FLOAT, but is listed with GL_HALF_FLOAT. Pixel data handed to GL with this pair
    // must be laid out to suit its type. Integer formats need the _INTEGER variants.
    static const Entry kEntries[] = {
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE}, {GL_R8_SNORM, GL_RED, GL_BYTE}, {GL_R16F, GL_RED, GL_HALF_FLOAT},
        {GL_R32F, GL_RED, GL_FLOAT}, {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE}, {GL_R8I, GL_RED_INTEGER, GL_BYTE},
        {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT}, {GL_R16I, GL_RED_INTEGER, GL_SHORT},
        {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT}, {GL_R32I, GL_RED_INTEGER, GL_INT},
        {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}, {GL_RG8_SNORM, GL_RG, GL_BYTE}, {GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {GL_RG32F, GL_RG, GL_FLOAT}, {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE}, {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
        {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT}, {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT}, {GL_RG32I, GL_RG_INTEGER, GL_INT},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}, {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGB8_SNORM, GL_RGB, GL_BYTE}, {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
        {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV}, {GL_RGB16F, GL_RGB, GL_HALF_FLOAT}, {GL_RGB32F, GL_RGB, GL_FLOAT},
        {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT}, {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
        {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT}, {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}, {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
        {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT}, {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT}, {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    };
    // A linear search by enum value, so the order of the entries does not matter.
    for (const Entry& entry : kEntries)
    {
        if (entry.internal == internalFormat)
            return {entry.format, entry.type};
    }
    return {0, 0};
}

GLenum GetFramebufferColorFormat()
{
    // Start at zero so that a query GL does not answer leaves a depth no entry matches, and the
    // result is 0.
    GLint r = 0, g = 0, b = 0, a = 0;
    gGL.GetIntegerv(GL_RED_BITS, &r);
    gGL.GetIntegerv(GL_GREEN_BITS, &g);
    gGL.GetIntegerv(GL_BLUE_BITS, &b);
    gGL.GetIntegerv(GL_ALPHA_BITS, &a);
    struct Entry
    {
        GLint r, g, b, a;
        GLenum format;
    };
    static const Entry kEntries[] = {{8, 8, 8, 8, GL_RGBA8}, {8, 8, 8, 0, GL_RGB8}, {5, 6, 5, 0, GL_RGB565},
                                     {4, 4, 4, 4, GL_RGBA4}, {5, 5, 5, 1, GL_RGB5_A1}};
    // All four depths must match exactly: 8, 8, 8, 0 gives GL_RGB8, while 10, 10, 10, 2 matches
    // nothing and gives 0. Bit depths do not tell sRGB from linear, so an sRGB buffer with 8 bits
    // per channel is reported as GL_RGBA8.
    for (const Entry& entry : kEntries)
    {
        if (entry.r == r && entry.g == g && entry.b == b && entry.a == a)
            return entry.format;
    }
    return 0;
}
