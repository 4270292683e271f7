/*
 * Checks the parts underneath the OpenGL ES devices: value and format tables, the program binding
 * cache, the level-3 pool of data buffers, the constant buffers and the texture combiner handle.
 * Table tests run without a context; the others need one, and the pool and constant buffer tests
 * skip below level 3. Caches are judged by the calls that reach GL, counted through a wrapper over
 * gGL. Pool tests move the frame number by hand, because reuse and deletion depend on how many
 * frames have passed since a buffer was drawn.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

class GLESHelpers : public GfxContextTest
{
};

TEST(GLESTables, EngineValuesToGL)
{
    // "Disabled" compares always, on both levels.
    EXPECT_EQ(kGLCompareFunctions[0], GLenum(GL_ALWAYS));
    EXPECT_EQ(kGLCompareFunctions[1], GLenum(GL_NEVER));
    EXPECT_EQ(kGLCompareFunctions[8], GLenum(GL_ALWAYS));
    EXPECT_EQ(kGLStencilOps[7], GLenum(GL_DECR_WRAP));
    EXPECT_EQ(kGLBlendFactors[10], GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(kGLBlendOps[4], GLenum(GL_MAX));
    EXPECT_EQ(kGLMipmapMinFilters[2], GLenum(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(kGLWrapModes[1], GLenum(GL_CLAMP_TO_EDGE));
    const struct
    {
        // 0 and -1 are different answers: dimensions 0 and 5 give 0, while 1, 6 and -1 give -1.
        // Dimension 3 depends on the level: GL_TEXTURE_3D at 3, but -1 at 2.
        int dimension, level;
        GLint target;
    } targets[] = {{0, 2, 0}, {1, 3, -1}, {2, 2, GL_TEXTURE_2D}, {3, 3, GL_TEXTURE_3D}, {3, 2, -1},
                   {4, 2, GL_TEXTURE_CUBE_MAP}, {5, 3, 0}, {6, 3, -1}, {-1, 3, -1}};
    for (const auto& t : targets)
        EXPECT_EQ(GetGLTextureTarget(t.dimension, t.level), t.target) << t.dimension << " " << t.level;
}

TEST(GLESTables, FormatsOfLevelThree)
{
    EXPECT_EQ(GetRenderTextureGLFormat(kRTFormatARGBHalf), GLenum(GL_RGBA16F));
    EXPECT_EQ(GetRenderTextureGLFormat(kRTFormatDepth), 0u);
    EXPECT_EQ(GetRenderTextureGLFormat(kRTFormatRInt), GLenum(GL_R32I));
    // The value 25 gets RGBA8 rather than 0, unlike the depth-stencil lookup below, which answers
    // 0 for the value 3.
    EXPECT_EQ(GetRenderTextureGLFormat(RenderTextureFormat(25)), GLenum(GL_RGBA8));
    EXPECT_EQ(GetDepthGLFormat(kDepthFormat24), GLenum(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(GetDepthGLFormat(kDepthFormatNone), 0u);
    // The result can hold more than was asked for: 16 bits of depth with stencil become the packed
    // 24-bit format, and no depth leaves a stencil-only format.
    EXPECT_EQ(GetDepthStencilGLFormat(kDepthFormatNone), GLenum(GL_STENCIL_INDEX8));
    EXPECT_EQ(GetDepthStencilGLFormat(kDepthFormat16), GLenum(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(GetDepthStencilGLFormat(DepthBufferFormat(3)), 0u);
    const struct
    {
        // An upload has to name an external format and type that GL accepts for the internal
        // format. Integer textures need the _INTEGER formats, as GL_R8I and GL_RGB10_A2UI show,
        // and an unknown internal format gives zeros for both.
        GLenum internal, format, type;
    } pairs[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                 {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV}, {GL_RG16F, GL_RG, GL_HALF_FLOAT},
                 {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, {GL_R8I, GL_RED_INTEGER, GL_BYTE},
                 {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV}, {0x1234, 0, 0}};
    for (const auto& p : pairs)
    {
        const GLExternalFormat external = GetTextureExternalFormat(p.internal);
        EXPECT_EQ(external.format, p.format) << std::hex << p.internal;
        EXPECT_EQ(external.type, p.type) << std::hex << p.internal;
    }
}

TEST_F(GLESHelpers, DisplayFramebufferIsRGBA8)
{
    EXPECT_EQ(GetFramebufferColorFormat(), GLenum(GL_RGBA8));
}

TEST_F(GLESHelpers, ProgramBindingIsCached)
{
    CountingGLFunctions counter;
    ProgramBindingCache cache;
    // Binding 0 on a fresh cache must reach GL, so the unset value cannot be 0. The second call
    // matches and is dropped; after Reset the same program is sent once more, which makes two.
    cache.UseProgramCached(0);
    cache.UseProgramCached(0);
    EXPECT_EQ(counter.Count("glUseProgram"), 1u);
    cache.Reset();
    cache.UseProgramCached(0);
    EXPECT_EQ(counter.Count("glUseProgram"), 2u);
}

TEST_F(GLESHelpers, PoolReusesBySize)
{
    if (GetGfxTestLevel() != 3)
        GTEST_SKIP() << "an OpenGL ES 3.0 path";
    DataBufferPoolGLES30 pool;
    // A new buffer counts as drawn in frame 0.
    pool.AdvanceFrame();
    // In frame 2 a buffer counted as drawn in frame 0 is old enough to be reused as soon as it is
    // released.
    pool.AdvanceFrame();
    DataBufferGLES30* fitting = pool.Acquire(1500, kDataBufferDynamicVertex);
    fitting->Upload(1500, nullptr);
    fitting->Release();
    // 1500 bytes serve a request for 1000, being less than twice as much. The buffer keeps its
    // size of 1500, so GetSize can exceed what was asked for.
    DataBufferGLES30* again = pool.Acquire(1000, kDataBufferDynamicVertex);
    EXPECT_EQ(again, fitting);
    EXPECT_EQ(again->GetSize(), 1500);
    again->Release();
    // Another kind never takes it.
    DataBufferGLES30* index = pool.Acquire(1000, kDataBufferDynamicIndex);
    EXPECT_NE(index, fitting);
    EXPECT_EQ(index->GetTarget(), GLenum(GL_ELEMENT_ARRAY_BUFFER));
    index->Release();

    DataBufferGLES30* large = pool.Acquire(2000, kDataBufferStaticVertex);
    large->Release();
    DataBufferGLES30* fresh = pool.Acquire(1000, kDataBufferStaticVertex); // 2000 is twice too large
    EXPECT_NE(fresh, large);
    EXPECT_FALSE(fresh->HasStorage());
    fresh->Release();
}

TEST_F(GLESHelpers, PendingForOneFrameAndFreedByAge)
{
    if (GetGfxTestLevel() != 3)
        GTEST_SKIP() << "an OpenGL ES 3.0 path";
    DataBufferPoolGLES30 pool;
    pool.AdvanceFrame();
    DataBufferGLES30* drawn = pool.Acquire(64, kDataBufferDynamicIndex);
    // A buffer just drawn may still be in use by the GPU, so release makes it wait: drawn in frame
    // 1, it is still pending in frame 2 and free in frame 3.
    drawn->MarkRendered();
    drawn->Release();
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(kDataBufferDynamicIndex), 1u);

    // 6000 bytes: deleted at the first tenth frame after 58 idle frames.
    DataBufferPoolGLES30 aging;
    // Starting at frame 2 makes both conditions meet: 2 + 58 = 60 is itself a tenth frame. At
    // frame 50 the buffer has been idle for 48 frames and has to survive.
    while (aging.GetFrame() < 2)
        aging.AdvanceFrame();
    DataBufferGLES30* buffer = aging.Acquire(6000, kDataBufferStaticVertex);
    buffer->MarkRendered();
    buffer->Release();
    while (aging.GetFrame() < 2 + 58)
    {
        aging.AdvanceFrame();
        // Free and pending are added because the buffer moves from one to the other during the
        // loop; the sum stays 1 until it is deleted.
        if (aging.GetFrame() < 60)
            EXPECT_EQ(aging.GetFreeCount(kDataBufferStaticVertex) + aging.GetPendingCount(), 1u) << aging.GetFrame();
    }
    EXPECT_EQ(aging.GetFrame(), 60u);
    EXPECT_EQ(aging.GetFreeCount(kDataBufferStaticVertex), 0u);
}

TEST_F(GLESHelpers, UpdatesAllocateFirst)
{
    if (GetGfxTestLevel() != 3)
        GTEST_SKIP() << "an OpenGL ES 3.0 path";
    DataBufferPoolGLES30 pool;
    const unsigned char bytes[16] = {1, 2, 3};
    CountingGLFunctions counter;
    DataBufferGLES30* whole = pool.Acquire(16, kDataBufferDynamicVertex);
    whole->UpdateRange(0, 16, bytes);
    EXPECT_EQ(counter.Count("glBufferData"), 1u);
    EXPECT_EQ(counter.Count("glBufferSubData"), 0u);
    // A partial update of a buffer without storage needs two steps: glBufferData allocates the 16
    // bytes, then glBufferSubData fills bytes 4 to 11. The whole update above needs just the
    // first.
    DataBufferGLES30* part = pool.Acquire(16, kDataBufferStaticVertex);
    part->UpdateRange(4, 8, bytes);
    EXPECT_EQ(counter.Count("glBufferData"), 2u);
    EXPECT_EQ(counter.Count("glBufferSubData"), 1u);
    void* mapped = part->MapRange(0, 16, GL_MAP_WRITE_BIT);
    EXPECT_NE(mapped, nullptr);
    part->Unmap();
    whole->Release();
    part->Release();
}

TEST_F(GLESHelpers, InvalidKindFallsBackWithTwoErrors)
{
    LogCapture log;
    // The constructor is called directly with kind 9. Target and usage are looked up separately,
    // so each logs its own error and falls back to its own default.
    DataBufferGLES30 buffer(&DataBufferPoolGLES30::GetPool(), 32, 9);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "ERROR: Invalid DataBufferGLES30 binding: 9");
    EXPECT_EQ(log.Entries()[1].message, "ERROR: Invalid DataBufferGLES30 usage: 9");
    EXPECT_EQ(buffer.GetTarget(), GLenum(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(buffer.GetUsage(), GLenum(GL_DYNAMIC_DRAW));
}

TEST_F(GLESHelpers, ConstantBuffersSendOnlyChanges)
{
    if (GetGfxTestLevel() != 3)
        GTEST_SKIP() << "uniform buffers are OpenGL ES 3.0";
    CountingGLFunctions counter;
    ConstantBuffersGLES buffers;
    buffers.Create(7, 64);
    buffers.Create(7, 64); // present: nothing
    buffers.Create(7, 32); // another size: another buffer
    EXPECT_EQ(buffers.GetCount(), 2);
    EXPECT_EQ(counter.Count("glGenBuffers"), 2u);
    // A buffer is found by id and size together: entry 0 is 7 with 64 bytes, entry 1 is 7 with 32.
    // A binding point of -1 looks up without assigning one, whereas the 3 below is stored in the
    // entry.
    EXPECT_EQ(buffers.Find(7, -1, 32), 1);
    EXPECT_EQ(buffers.Find(8, -1, 64), -1);
    const int entry = buffers.Find(7, 3, 64);
    ASSERT_EQ(entry, 0);
    EXPECT_EQ(buffers.GetBindingPoint(entry), 3);
    EXPECT_EQ(buffers.GetBindingPoint(1), -1);
    EXPECT_TRUE(buffers.IsDirty(entry));

    counter.Reset();
    // Both new buffers are dirty and get uploaded, but only entry 0 has a binding point, hence two
    // uploads and one bind.
    buffers.Update();
    EXPECT_EQ(counter.Count("glBufferData"), 2u);
    EXPECT_EQ(counter.Count("glBindBufferBase"), 1u);
    EXPECT_FALSE(buffers.IsDirty(entry));

    // Equal bytes leave it clean; a changed word or range makes it dirty.
    const float zero[4] = {0, 0, 0, 0};
    // A new buffer's shadow copy starts as zeros, which is why writing zeros counts as no change.
    buffers.SetData(entry, 16, zero, 16);
    buffers.SetData(entry, 4, zero, 4);
    EXPECT_FALSE(buffers.IsDirty(entry));
    const float value = 2.5f;
    buffers.SetData(entry, 4, &value, 4);
    EXPECT_TRUE(buffers.IsDirty(entry));
    float stored;
    memcpy(&stored, buffers.GetShadow(entry) + 4, 4);
    EXPECT_EQ(stored, 2.5f);

    counter.Reset();
    buffers.Update();
    EXPECT_EQ(counter.Count("glBufferData"), 1u);
    EXPECT_EQ(counter.Count("glBindBufferBase"), 0u); // still bound
    // The first call drops the knowledge of what is bound in GL, the second the entries' binding
    // points. Find then assigns point 5, and Update has to bind again, taking the count from 0 to
    // 1.
    buffers.ForgetBoundBuffers();
    buffers.ResetBindings();
    EXPECT_EQ(buffers.Find(7, 5, 64), entry);
    buffers.Update();
    EXPECT_EQ(counter.Count("glBindBufferBase"), 1u);

    LogCapture log;
    // 60 + 8 = 68 runs past the 64 bytes, so the write is reported with one message.
    buffers.SetData(entry, 60, zero, 8);
    EXPECT_EQ(log.Count(), 1u);
    counter.Reset();
    buffers.Clear();
    EXPECT_EQ(counter.Count("glDeleteBuffers"), 2u);
    EXPECT_EQ(buffers.GetCount(), 0);
}

TEST(GLESTables, CombinerStagesMustFitTheAttributes)
{
    const GraphicsCaps saved = gGraphicsCaps;
    // With 11 attributes, 7 stages still fit and 8 do not; 0 stages is a valid count and makes a
    // handle too.
    gGraphicsCaps.maxVertexAttribs = 11;
    const ShaderKit::TextureBinding* bindings = reinterpret_cast<const ShaderKit::TextureBinding*>(&saved); // only passed on
    const std::pair<int, bool> cases[] = {{0, true}, {7, true}, {8, false}, {20, false}};
    for (auto [count, made] : cases)
    {
        std::unique_ptr<TextureCombiners> handle(CreateTextureCombinerHandle(count, bindings));
        // An ASSERT would return from the test here and leave the changed caps in place for the
        // tests after it.
        EXPECT_EQ(handle != nullptr, made) << count;
        if (handle)
        {
            EXPECT_EQ(handle->count, count);
            EXPECT_EQ(handle->bindings, bindings);
        }
    }
    gGraphicsCaps = saved;
}
