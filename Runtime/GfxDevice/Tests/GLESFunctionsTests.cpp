/*
 * Checks the process-wide table of GL functions, gGL, and the name, address and extension lookups
 * around it. The name test works without a context; the fixture's tests need one and compare the
 * table with the test level, since a slot filled at level 3 may be null at level 2 and the
 * reverse. Counter and timer sit over gGL for a scope, while ScriptedGL replaces the extension
 * string. A new string shows only after the remembered copy is forgotten, and the slots follow it
 * at a refill.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include <cstring>
#include "Platform/Apple/EAGL.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Testing/ScriptedGL.h"


class GLESFunctionsTest : public GfxContextTest
{
};

TEST(GLESFunctionNames, IndexAndNameMeet)
{
    EXPECT_EQ(FindGLFunctionIndex("glBindTexture"), kGLFunction_BindTexture);
    EXPECT_STREQ(GetGLFunctionName(kGLFunction_BlitFramebuffer), "glBlitFramebuffer");
    EXPECT_STREQ(GetGLFunctionName(kGLFunction_UnmapBufferOES), "glUnmapBufferOES");
    EXPECT_EQ(FindGLFunctionIndex("glNoSuchThing"), -1);
    EXPECT_EQ(FindGLFunctionIndex(nullptr), -1);
    EXPECT_EQ(GetGLFunctionName(kGLFunctionCount), nullptr);
    // Every name finds the table's first entry of that name.
    for (int i = 0; i < kGLFunctionCount; ++i)
    {
        // A name listed twice resolves to its earlier index, so found may be below i. The
        // less-or-equal check alone would also pass -1; comparing the names ties the found entry
        // to the name asked for.
        const int found = FindGLFunctionIndex(GetGLFunctionName(i));
        EXPECT_LE(found, i) << GetGLFunctionName(i);
        EXPECT_STREQ(GetGLFunctionName(found), GetGLFunctionName(i));
    }
    // One name is a letter short and one a letter long, so a lookup that compared just a prefix,
    // in either direction, would fail here.
    EXPECT_EQ(FindGLFunctionIndex(""), -1);
    EXPECT_EQ(FindGLFunctionIndex("glBindTextur"), -1);
    EXPECT_EQ(FindGLFunctionIndex("glBindTextures"), -1);
}

TEST_F(GLESFunctionsTest, SlotsFollowTheLevel)
{
    // Comparing presence with this flag tests both directions: a slot must be filled at one level
    // and null at the other.
    const bool three = GetGfxTestLevel() == 3;
    EXPECT_NE(gGL.Clear, nullptr);
    EXPECT_EQ(gGL.BlitFramebuffer != nullptr, three);
    EXPECT_EQ(gGL.RenderbufferStorageMultisample != nullptr, three);
    EXPECT_EQ(gGL.BindBufferBase != nullptr, three);
    // Level 2 finds these through its extensions, level 3 in ES 3.0.
    for (void* slot : {(void*)gGL.GenQueries, (void*)gGL.MapBufferRange, (void*)gGL.UnmapBuffer, (void*)gGL.GetProgramBinary})
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(gGL.DiscardFramebufferEXT != nullptr, !three);
    EXPECT_EQ(gGL.MapBufferOES != nullptr, !three);
    EXPECT_EQ(gGL.DrawBuffersNV != nullptr, !three);
    EXPECT_NE(gGL.DebugMessageCallbackKHR, nullptr);
    // Absent from Mesa's extension string, though EGL answers the names.
    EXPECT_NE(apple::EAGLGetProcAddress("glAlphaFuncQCOM"), nullptr);
    EXPECT_EQ(gGL.AlphaFuncQCOM, nullptr);
    EXPECT_EQ(gGL.PushGroupMarkerEXT, nullptr);
    EXPECT_EQ(gGL.RenderbufferStorageMultisampleAPPLE, nullptr);
}

TEST_F(GLESFunctionsTest, ProcAddressAnswersOnlyPresentNames)
{
    EXPECT_NE(GetGLProcAddress("glDrawArrays"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glBlitFramebuffer") != nullptr, GetGfxTestLevel() == 3);
    // Answered at both levels, though SlotsFollowTheLevel finds the DiscardFramebufferEXT slot
    // null at level 3: an address does not imply a filled slot.
    EXPECT_NE(GetGLProcAddress("glDiscardFramebufferEXT"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glAlphaFuncQCOM"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glUnknownFunctionEXT"), nullptr);
}

TEST_F(GLESFunctionsTest, CounterSeesEveryCallAndLeavesNoTrace)
{
    // Taken before the counter exists, because the wrapper puts its own function into the slot;
    // the last check needs the original after the inner scope has ended.
    auto realClear = gGL.Clear;
    {
        CountingGLFunctions counter;
        EXPECT_NE(gGL.Clear, realClear);
        counter.SetRecording(true);
        gGL.ClearColor(0, 0, 0, 1);
        gGL.Clear(GL_COLOR_BUFFER_BIT);
        gGL.Clear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(counter.Count("glClear"), 2u);
        EXPECT_EQ(counter.Count("glClearColor"), 1u);
        EXPECT_EQ(counter.Total(), 3u);
        EXPECT_EQ(counter.Calls(), (std::vector<int>{kGLFunction_ClearColor, kGLFunction_Clear, kGLFunction_Clear}));
        // Values pass both ways.
        GLint bound = -1;
        // -1 is not a framebuffer name, so a wrapper that lost the out pointer would leave it
        // there and fail.
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), GetGfxTestDisplay()->GetRenderFramebuffer());
        EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
        counter.Reset();
        EXPECT_EQ(counter.Total(), 0u);
    }
    EXPECT_EQ(gGL.Clear, realClear);
}

TEST_F(GLESFunctionsTest, TimerAddsUpTimeInsideGL)
{
    GLCallTimer timer;
    {
        GLFunctionsWrapper wrapper(&timer);
        // Reset comes after wrapping, so the count starts at the two calls below. The timer is
        // declared outside the block because the wrapper keeps a pointer to it and the results are
        // read afterwards.
        timer.Reset();
        gGL.Finish();
        gGL.Flush();
    }
    EXPECT_EQ(timer.GetCalls(), 2u);
    EXPECT_GT(timer.GetNanoseconds(), 0u);
}

TEST_F(GLESFunctionsTest, ExtensionStringIsReadOnceAndPresenceFollowsIt)
{
    ScriptedGL gl;
    gl.SetString(GL_EXTENSIONS, "GL_KHR_debug GL_QCOM_alpha_test GL_EXT_debug_marker");
    // The string may already be remembered from earlier use; without this the query count below
    // would not move.
    ForgetGLExtensionString();
    const int before = gl.GetStringQueries(GL_EXTENSIONS);
    EXPECT_TRUE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_FALSE(IsGLExtensionSupported("GL_EXT_discard_framebuffer"));
    EXPECT_EQ(gl.GetStringQueries(GL_EXTENSIONS) - before, 1);
    // The copy survives a change of the string until it is forgotten.
    gl.SetString(GL_EXTENSIONS, "GL_EXT_discard_framebuffer");
    EXPECT_TRUE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    // No ForgetGLExtensionString stands between the old answer and the new one, so Refill must
    // drop the remembered string itself.
    gl.Refill();
    EXPECT_FALSE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_TRUE(IsGLExtensionSupported("GL_EXT_discard_framebuffer"));

    gl.SetString(GL_EXTENSIONS, "GL_QCOM_alpha_test GL_EXT_debug_marker");
    gl.Refill();
    EXPECT_NE(gGL.AlphaFuncQCOM, nullptr);
    EXPECT_NE(gGL.PushGroupMarkerEXT, nullptr);
    EXPECT_EQ(gGL.DiscardFramebufferEXT, nullptr);
    EXPECT_EQ(gGL.DebugMessageCallbackKHR, nullptr);
    if (GetGfxTestLevel() == 2)
    {
        // Without its extensions level 2 finds no queries or mapping.
        EXPECT_EQ(gGL.GenQueries, nullptr);
        EXPECT_EQ(gGL.MapBufferRange, nullptr);
        EXPECT_EQ(gGL.UnmapBuffer, nullptr);
    }

    // A missing string answers false and is asked for again.
    gl.SetString(GL_EXTENSIONS, nullptr);
    ForgetGLExtensionString();
    // Two questions cost two reads here, against one read for two questions above: a null string
    // is not kept.
    const int missing = gl.GetStringQueries(GL_EXTENSIONS);
    EXPECT_FALSE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_FALSE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_EQ(gl.GetStringQueries(GL_EXTENSIONS) - missing, 2);
}

TEST_F(GLESFunctionsTest, MultisampleEntriesComeInPairs)
{
    struct Case
    {
        const char* extensions;
        int kind;
    };
    // The kinds are bits, but they do not simply add up: IMG and EXT together expect IMG alone,
    // while Apple and IMG together expect both bits.
    const Case cases[] = {
        {"GL_APPLE_framebuffer_multisample", kGLES2MultisampleApple},
        {"GL_EXT_multisampled_render_to_texture", kGLES2MultisampleEXT},
        {"GL_IMG_multisampled_render_to_texture GL_EXT_multisampled_render_to_texture", kGLES2MultisampleIMG},
        {"GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture", kGLES2MultisampleApple | kGLES2MultisampleIMG},
        {"GL_OES_mapbuffer", kGLES2MultisampleNone},
    };
    for (const Case& c : cases)
    {
        ScriptedGL gl;
        gl.SetString(GL_EXTENSIONS, c.extensions);
        gl.Refill();
        EXPECT_EQ(int(InitGLES2MultisampleFunctions()), c.kind) << c.extensions;
        EXPECT_EQ(gGL.RenderbufferStorageMultisampleEXT != nullptr, (c.kind & (kGLES2MultisampleIMG | kGLES2MultisampleEXT)) != 0);
    }
}

TEST_F(GLESFunctionsTest, DebugOutputReportsErrors)
{
    ExpectGLErrors errors;
    // 0x1234 is no texture target, so GL raises GL_INVALID_ENUM. The debug output reports it to
    // the collector, which must exist before the call, and the error flag is still set afterwards;
    // reading it also clears it for the tests that follow.
    gGL.BindTexture(0x1234, 0);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_FALSE(errors.Last().empty());
    EXPECT_EQ(gGL.GetError(), GLenum(GL_INVALID_ENUM));
}
