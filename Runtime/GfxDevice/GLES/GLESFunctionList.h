#pragma once
// The GL functions of the function table (GLESFunctions.h), as X-macro lists:
// F(Name) stands for glName, whose prototype gives the type.

// OpenGL ES 2.0: loaded on both levels.
#define GLES_FUNCTIONS_CORE2(F) \
    F(ActiveTexture) \
    F(AttachShader) \
    F(BindAttribLocation) \
    F(BindBuffer) \
    F(BindFramebuffer) \
    F(BindRenderbuffer) \
    F(BindTexture) \
    F(BlendColor) \
    F(BlendEquation) \
    F(BlendEquationSeparate) \
    F(BlendFunc) \
    F(BlendFuncSeparate) \
    F(BufferData) \
    F(BufferSubData) \
    F(CheckFramebufferStatus) \
    F(Clear) \
    F(ClearColor) \
    F(ClearDepthf) \
    F(ClearStencil) \
    F(ColorMask) \
    F(CompileShader) \
    F(CompressedTexImage2D) \
    F(CompressedTexSubImage2D) \
    F(CopyTexImage2D) \
    F(CopyTexSubImage2D) \
    F(CreateProgram) \
    F(CreateShader) \
    F(CullFace) \
    F(DeleteBuffers) \
    F(DeleteFramebuffers) \
    F(DeleteProgram) \
    F(DeleteRenderbuffers) \
    F(DeleteShader) \
    F(DeleteTextures) \
    F(DepthFunc) \
    F(DepthMask) \
    F(DepthRangef) \
    F(DetachShader) \
    F(Disable) \
    F(DisableVertexAttribArray) \
    F(DrawArrays) \
    F(DrawElements) \
    F(Enable) \
    F(EnableVertexAttribArray) \
    F(Finish) \
    F(Flush) \
    F(FramebufferRenderbuffer) \
    F(FramebufferTexture2D) \
    F(FrontFace) \
    F(GenBuffers) \
    F(GenFramebuffers) \
    F(GenRenderbuffers) \
    F(GenTextures) \
    F(GenerateMipmap) \
    F(GetActiveAttrib) \
    F(GetActiveUniform) \
    F(GetAttachedShaders) \
    F(GetAttribLocation) \
    F(GetBooleanv) \
    F(GetBufferParameteriv) \
    F(GetError) \
    F(GetFloatv) \
    F(GetFramebufferAttachmentParameteriv) \
    F(GetIntegerv) \
    F(GetProgramInfoLog) \
    F(GetProgramiv) \
    F(GetRenderbufferParameteriv) \
    F(GetShaderInfoLog) \
    F(GetShaderPrecisionFormat) \
    F(GetShaderSource) \
    F(GetShaderiv) \
    F(GetString) \
    F(GetTexParameterfv) \
    F(GetTexParameteriv) \
    F(GetUniformLocation) \
    F(GetUniformfv) \
    F(GetUniformiv) \
    F(GetVertexAttribPointerv) \
    F(GetVertexAttribfv) \
    F(GetVertexAttribiv) \
    F(Hint) \
    F(IsBuffer) \
    F(IsEnabled) \
    F(IsFramebuffer) \
    F(IsProgram) \
    F(IsRenderbuffer) \
    F(IsShader) \
    F(IsTexture) \
    F(LineWidth) \
    F(LinkProgram) \
    F(PixelStorei) \
    F(PolygonOffset) \
    F(ReadPixels) \
    F(ReleaseShaderCompiler) \
    F(RenderbufferStorage) \
    F(SampleCoverage) \
    F(Scissor) \
    F(ShaderBinary) \
    F(ShaderSource) \
    F(StencilFunc) \
    F(StencilFuncSeparate) \
    F(StencilMask) \
    F(StencilMaskSeparate) \
    F(StencilOp) \
    F(StencilOpSeparate) \
    F(TexImage2D) \
    F(TexParameterf) \
    F(TexParameterfv) \
    F(TexParameteri) \
    F(TexParameteriv) \
    F(TexSubImage2D) \
    F(Uniform1f) \
    F(Uniform1fv) \
    F(Uniform1i) \
    F(Uniform1iv) \
    F(Uniform2f) \
    F(Uniform2fv) \
    F(Uniform2i) \
    F(Uniform2iv) \
    F(Uniform3f) \
    F(Uniform3fv) \
    F(Uniform3i) \
    F(Uniform3iv) \
    F(Uniform4f) \
    F(Uniform4fv) \
    F(Uniform4i) \
    F(Uniform4iv) \
    F(UniformMatrix2fv) \
    F(UniformMatrix3fv) \
    F(UniformMatrix4fv) \
    F(UseProgram) \
    F(ValidateProgram) \
    F(VertexAttrib1f) \
    F(VertexAttrib1fv) \
    F(VertexAttrib2f) \
    F(VertexAttrib2fv) \
    F(VertexAttrib3f) \
    F(VertexAttrib3fv) \
    F(VertexAttrib4f) \
    F(VertexAttrib4fv) \
    F(VertexAttribPointer) \
    F(Viewport)

// OpenGL ES 3.0: loaded on level 3 only (null on level 2).
#define GLES_FUNCTIONS_CORE3(F) \
    F(BeginQuery) \
    F(BeginTransformFeedback) \
    F(BindBufferBase) \
    F(BindBufferRange) \
    F(BindSampler) \
    F(BindTransformFeedback) \
    F(BindVertexArray) \
    F(BlitFramebuffer) \
    F(ClearBufferfi) \
    F(ClearBufferfv) \
    F(ClearBufferiv) \
    F(ClearBufferuiv) \
    F(ClientWaitSync) \
    F(CompressedTexImage3D) \
    F(CompressedTexSubImage3D) \
    F(CopyBufferSubData) \
    F(CopyTexSubImage3D) \
    F(DeleteQueries) \
    F(DeleteSamplers) \
    F(DeleteSync) \
    F(DeleteTransformFeedbacks) \
    F(DeleteVertexArrays) \
    F(DrawArraysInstanced) \
    F(DrawBuffers) \
    F(DrawElementsInstanced) \
    F(DrawRangeElements) \
    F(EndQuery) \
    F(EndTransformFeedback) \
    F(FenceSync) \
    F(FlushMappedBufferRange) \
    F(FramebufferTextureLayer) \
    F(GenQueries) \
    F(GenSamplers) \
    F(GenTransformFeedbacks) \
    F(GenVertexArrays) \
    F(GetActiveUniformBlockName) \
    F(GetActiveUniformBlockiv) \
    F(GetActiveUniformsiv) \
    F(GetBufferParameteri64v) \
    F(GetBufferPointerv) \
    F(GetFragDataLocation) \
    F(GetInteger64i_v) \
    F(GetInteger64v) \
    F(GetIntegeri_v) \
    F(GetInternalformativ) \
    F(GetProgramBinary) \
    F(GetQueryObjectuiv) \
    F(GetQueryiv) \
    F(GetSamplerParameterfv) \
    F(GetSamplerParameteriv) \
    F(GetStringi) \
    F(GetSynciv) \
    F(GetTransformFeedbackVarying) \
    F(GetUniformBlockIndex) \
    F(GetUniformIndices) \
    F(GetUniformuiv) \
    F(GetVertexAttribIiv) \
    F(GetVertexAttribIuiv) \
    F(InvalidateFramebuffer) \
    F(InvalidateSubFramebuffer) \
    F(IsQuery) \
    F(IsSampler) \
    F(IsSync) \
    F(IsTransformFeedback) \
    F(IsVertexArray) \
    F(MapBufferRange) \
    F(PauseTransformFeedback) \
    F(ProgramBinary) \
    F(ProgramParameteri) \
    F(ReadBuffer) \
    F(RenderbufferStorageMultisample) \
    F(ResumeTransformFeedback) \
    F(SamplerParameterf) \
    F(SamplerParameterfv) \
    F(SamplerParameteri) \
    F(SamplerParameteriv) \
    F(TexImage3D) \
    F(TexStorage2D) \
    F(TexStorage3D) \
    F(TexSubImage3D) \
    F(TransformFeedbackVaryings) \
    F(Uniform1ui) \
    F(Uniform1uiv) \
    F(Uniform2ui) \
    F(Uniform2uiv) \
    F(Uniform3ui) \
    F(Uniform3uiv) \
    F(Uniform4ui) \
    F(Uniform4uiv) \
    F(UniformBlockBinding) \
    F(UniformMatrix2x3fv) \
    F(UniformMatrix2x4fv) \
    F(UniformMatrix3x2fv) \
    F(UniformMatrix3x4fv) \
    F(UniformMatrix4x2fv) \
    F(UniformMatrix4x3fv) \
    F(UnmapBuffer) \
    F(VertexAttribDivisor) \
    F(VertexAttribI4i) \
    F(VertexAttribI4iv) \
    F(VertexAttribI4ui) \
    F(VertexAttribI4uiv) \
    F(VertexAttribIPointer) \
    F(WaitSync)


// Extension entry points the device calls, F(Name, extensions): null until
// the level's entry-point lookup fills them (InitGLES2ExtensionFunctions,
// InitGLES3ExtensionFunctions). A name counts as present when one of its
// blank-separated extensions is in the extension string.
// RenderbufferStorageMultisampleEXT and FramebufferTexture2DMultisampleEXT
// hold the IMG functions where that extension is preferred.
#define GLES_FUNCTIONS_EXTENSION(F) \
    F(PushGroupMarkerEXT, "GL_EXT_debug_marker") \
    F(PopGroupMarkerEXT, "GL_EXT_debug_marker") \
    F(AlphaFuncQCOM, "GL_QCOM_alpha_test") \
    F(QueryCounterEXT, "GL_EXT_disjoint_timer_query") \
    F(GetQueryObjectui64vEXT, "GL_EXT_disjoint_timer_query") \
    F(DebugMessageControlKHR, "GL_KHR_debug") \
    F(DebugMessageCallbackKHR, "GL_KHR_debug") \
    F(DiscardFramebufferEXT, "GL_EXT_discard_framebuffer") \
    F(MapBufferOES, "GL_OES_mapbuffer") \
    F(DrawBuffersNV, "GL_NV_draw_buffers") \
    F(RenderbufferStorageMultisampleAPPLE, "GL_APPLE_framebuffer_multisample") \
    F(ResolveMultisampleFramebufferAPPLE, "GL_APPLE_framebuffer_multisample") \
    F(RenderbufferStorageMultisampleEXT, "GL_EXT_multisampled_render_to_texture") \
    F(FramebufferTexture2DMultisampleEXT, "GL_EXT_multisampled_render_to_texture")

// Extension names that fill a slot of another name on level 2 (same type):
// F(Name, extensions). No member of their own.
#define GLES_FUNCTIONS_ALIAS(F) \
    F(GenQueriesEXT, "GL_EXT_occlusion_query_boolean GL_EXT_disjoint_timer_query") \
    F(DeleteQueriesEXT, "GL_EXT_occlusion_query_boolean GL_EXT_disjoint_timer_query") \
    F(BeginQueryEXT, "GL_EXT_occlusion_query_boolean GL_EXT_disjoint_timer_query") \
    F(EndQueryEXT, "GL_EXT_occlusion_query_boolean GL_EXT_disjoint_timer_query") \
    F(GetQueryObjectuivEXT, "GL_EXT_occlusion_query_boolean GL_EXT_disjoint_timer_query") \
    F(MapBufferRangeEXT, "GL_EXT_map_buffer_range") \
    F(FlushMappedBufferRangeEXT, "GL_EXT_map_buffer_range") \
    F(UnmapBufferOES, "GL_OES_mapbuffer") \
    F(GetProgramBinaryOES, "GL_OES_get_program_binary") \
    F(ProgramBinaryOES, "GL_OES_get_program_binary") \
    F(RenderbufferStorageMultisampleIMG, "GL_IMG_multisampled_render_to_texture") \
    F(FramebufferTexture2DMultisampleIMG, "GL_IMG_multisampled_render_to_texture")
