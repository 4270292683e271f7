#pragma once
// Small GL pieces both devices share: the tables that turn engine render
// state and texture settings into GL values, the program-binding cache and
// the OpenGL ES 3.0 format helpers.
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"

// Indexed by the engine's value. Compare 0 ("disabled") is GL_ALWAYS on both
// levels: nothing would pass with GL_NEVER.
extern const GLenum kGLCompareFunctions[9];
extern const GLenum kGLStencilOps[8];
extern const GLenum kGLBlendFactors[11];
extern const GLenum kGLBlendOps[5];
extern const GLenum kGLMipmapMinFilters[3]; // by filter mode: point, bilinear, trilinear
extern const GLenum kGLWrapModes[2];        // repeat, clamp

// By texture dimension (0 none .. 5 any): 0, -1 (no target), GL_TEXTURE_2D,
// GL_TEXTURE_3D on level 3 and -1 on level 2, GL_TEXTURE_CUBE_MAP, 0; -1
// outside the range.
GLint GetGLTextureTarget(int dimension, int level);

// The GL program last bound (-1 after a reset), kept by the device's state.
struct ProgramBindingCache
{
    GLint lastProgram = -1;
    // glUseProgram only when program differs from the last one.
    void UseProgramCached(GLuint program)
    {
        if (GLint(program) != lastProgram)
        {
            gGL.UseProgram(program);
            lastProgram = GLint(program);
        }
    }
    void Reset() { lastProgram = -1; }
};

// The GLES devices' texture-combiner handle: the caller's bindings, not copied.
namespace ShaderKit
{
struct TextureBinding;
}
struct TextureCombiners
{
    int count;
    const ShaderKit::TextureBinding* bindings;
};
// A new handle (the device's DeleteTextureCombiners deletes it); null when
// count + 3 reaches maxVertexAttribs: the stages would not fit the attributes.
TextureCombiners* CreateTextureCombinerHandle(int count, const ShaderKit::TextureBinding* bindings);

// OpenGL ES 3.0 formats. Sized internal format of a render-texture format (0
// for the depth formats 1 and 3; GL_RGBA8 for numbers past the table).
GLenum GetRenderTextureGLFormat(RenderTextureFormat format);
// GL_DEPTH_COMPONENT16 / 24 for 1 / 2, else 0.
GLenum GetDepthGLFormat(DepthBufferFormat format);
// GL_STENCIL_INDEX8 for 0, GL_DEPTH24_STENCIL8 for 1 and 2, else 0.
GLenum GetDepthStencilGLFormat(DepthBufferFormat format);
struct GLExternalFormat
{
    GLenum format;
    GLenum type;
};
// The format and type OpenGL ES 3.0 pairs with a sized internal format; (0, 0)
// for an unknown one.
GLExternalFormat GetTextureExternalFormat(GLenum internalFormat);
// The sized colour format of the bound framebuffer from its bit depths, 0
// when none matches.
GLenum GetFramebufferColorFormat();
