#include <gtest/gtest.h>
#include <cstring>
#include "Platform/Apple/EAGL.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"

namespace
{
// Replacement glGetString: a scripted extension string, the rest real.
const char* gFakeExtensions = nullptr;
int gExtensionQueries = 0;
PFNGLGETSTRINGPROC gRealGetString = nullptr;
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    if (name != GL_EXTENSIONS)
        return gRealGetString(name);
    ++gExtensionQueries;
    return reinterpret_cast<const GLubyte*>(gFakeExtensions);
}

// Installs FakeGetString for the test's lifetime.
struct FakeExtensions : CountingGLFunctions
{
    explicit FakeExtensions(const char* extensions)
    {
        gFakeExtensions = extensions;
        gExtensionQueries = 0;
        gRealGetString = reinterpret_cast<PFNGLGETSTRINGPROC>(Wrapper().GetReal(kGLFunction_GetString));
        Wrapper().Replace("glGetString", &FakeGetString);
        ReloadGLESFunctions();
    }
};
} // namespace

class GLESFunctionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GetGfxTestDisplay() == nullptr)
            GTEST_SKIP() << "no GL context";
    }
};

TEST(GLESFunctionNames, IndexAndNameMeet)
{
    EXPECT_EQ(FindGLFunctionIndex("glBindTexture"), kGLFunction_BindTexture);
    EXPECT_STREQ(GetGLFunctionName(kGLFunction_BlitFramebuffer), "glBlitFramebuffer");
    EXPECT_STREQ(GetGLFunctionName(kGLFunction_UnmapBufferOES), "glUnmapBufferOES");
    EXPECT_EQ(FindGLFunctionIndex("glNoSuchThing"), -1);
    EXPECT_EQ(FindGLFunctionIndex(nullptr), -1);
    EXPECT_EQ(GetGLFunctionName(kGLFunctionCount), nullptr);
}

TEST(GLESExtensionWords, OnlyWholeWordsMatch)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_A GL_B", "GL_A", true},
        {"GL_A GL_B", "GL_B", true},
        {"GL_AB GL_B", "GL_A", false},   // the start of a longer name
        {"GL_XGL_A GL_B", "GL_A", false}, // the end of a longer name
        {"GL_AB GL_A", "GL_A", true},    // a second hit counts
        {"GL_A GL_B", "GL_A GL_B", false},
        {"GL_A", "", false},
        {"GL_A", nullptr, false},
        {nullptr, "GL_A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWordInList(c.list, c.name), c.found) << (c.list ? c.list : "null") << " / " << (c.name ? c.name : "null");
}

TEST_F(GLESFunctionsTest, SlotsFollowTheLevel)
{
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
    EXPECT_NE(GetGLProcAddress("glDiscardFramebufferEXT"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glAlphaFuncQCOM"), nullptr);
    EXPECT_EQ(GetGLProcAddress("glUnknownFunctionEXT"), nullptr);
}

TEST_F(GLESFunctionsTest, CounterSeesEveryCallAndLeavesNoTrace)
{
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
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), GetGfxTestDisplay()->GetFramebuffer());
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
        timer.Reset();
        gGL.Finish();
        gGL.Flush();
    }
    EXPECT_EQ(timer.GetCalls(), 2u);
    EXPECT_GT(timer.GetNanoseconds(), 0u);
}

TEST_F(GLESFunctionsTest, ExtensionStringIsReadOnceAndPresenceFollowsIt)
{
    FakeExtensions fake("GL_KHR_debug GL_QCOM_alpha_test GL_EXT_debug_marker");
    ForgetGLExtensionString();
    gExtensionQueries = 0;
    EXPECT_TRUE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_FALSE(IsGLExtensionSupported("GL_EXT_discard_framebuffer"));
    EXPECT_EQ(gExtensionQueries, 1);
    // The copy survives a change of the string until it is forgotten.
    gFakeExtensions = "GL_EXT_discard_framebuffer";
    EXPECT_TRUE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    ReloadGLESFunctions();
    EXPECT_FALSE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_TRUE(IsGLExtensionSupported("GL_EXT_discard_framebuffer"));

    gFakeExtensions = "GL_QCOM_alpha_test GL_EXT_debug_marker";
    ReloadGLESFunctions();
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
    gFakeExtensions = nullptr;
    ForgetGLExtensionString();
    gExtensionQueries = 0;
    EXPECT_FALSE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_FALSE(IsGLExtensionSupported("GL_QCOM_alpha_test"));
    EXPECT_EQ(gExtensionQueries, 2);
}

TEST_F(GLESFunctionsTest, MultisampleEntriesComeInPairs)
{
    struct Case
    {
        const char* extensions;
        int kind;
    };
    const Case cases[] = {
        {"GL_APPLE_framebuffer_multisample", kGLES2MultisampleApple},
        {"GL_EXT_multisampled_render_to_texture", kGLES2MultisampleEXT},
        {"GL_IMG_multisampled_render_to_texture GL_EXT_multisampled_render_to_texture", kGLES2MultisampleIMG},
        {"GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture", kGLES2MultisampleApple | kGLES2MultisampleIMG},
        {"GL_OES_mapbuffer", kGLES2MultisampleNone},
    };
    for (const Case& c : cases)
    {
        FakeExtensions fake(c.extensions);
        EXPECT_EQ(int(InitGLES2MultisampleFunctions()), c.kind) << c.extensions;
        EXPECT_EQ(gGL.RenderbufferStorageMultisampleEXT != nullptr, (c.kind & (kGLES2MultisampleIMG | kGLES2MultisampleEXT)) != 0);
    }
}

TEST_F(GLESFunctionsTest, DebugOutputReportsErrors)
{
    ExpectGLErrors errors;
    gGL.BindTexture(0x1234, 0);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_FALSE(errors.Last().empty());
    EXPECT_EQ(gGL.GetError(), GLenum(GL_INVALID_ENUM));
}
