/*
 * Checks context creation, object sharing, the current context of each thread and the scope that
 * switches contexts, all against a real EGL display. GL functions are reached through
 * EAGLGetProcAddress and act on whichever context is current, so the tests switch context first
 * and call GL afterwards. Textures serve as the probe for sharing: one context makes a name and
 * another is asked whether it knows it. The extension matching at the end is plain string work and
 * runs without a display.
 */
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <memory>
#include <thread>
#include "Platform/Apple/EAGL.h"

using apple::EAGLContext;

namespace
{
// F must be the exact function pointer type for the name, since the cast checks nothing. The
// result is called at once, so an unknown name would crash the test rather than fail it.
template<class F>
F Get(const char* name)
{
    return reinterpret_cast<F>(apple::EAGLGetProcAddress(name));
}

// A texture made and bound in one context, asked about in the current one.
GLuint MakeTexture()
{
    GLuint name = 0;
    Get<PFNGLGENTEXTURESPROC>("glGenTextures")(1, &name);
    // glGenTextures only reserves a name. glIsTexture answers false until the first bind makes the
    // texture, so without this line the sharing checks would fail even inside one group.
    Get<PFNGLBINDTEXTUREPROC>("glBindTexture")(GL_TEXTURE_2D, name);
    return name;
}
bool IsTexture(GLuint name)
{
    return Get<PFNGLISTEXTUREPROC>("glIsTexture")(name) == GL_TRUE;
}
} // namespace

class EAGL : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies may assume a display.
        // TearDown still runs.
        if (!apple::IsEAGLAvailable())
            GTEST_SKIP() << "no EGL display";
    }
    void TearDown() override { EAGLContext::SetCurrentContext(nullptr); }
};

TEST_F(EAGL, MakesContextsOfLevelTwoAndThreeOnly)
{
    for (auto api : {apple::kEAGLRenderingAPIOpenGLES2, apple::kEAGLRenderingAPIOpenGLES3})
    {
        // The pointer is scoped to one pass, so each context is destroyed while it is still
        // current. The check after the loop depends on that.
        std::unique_ptr<EAGLContext> context(EAGLContext::Create(api));
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->GetAPI(), api);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
        EXPECT_EQ(EAGLContext::GetCurrentContext(), context.get());
        EXPECT_NE(Get<PFNGLGETSTRINGPROC>("glGetString")(GL_VERSION), nullptr);
    }
    // Deleting the current context leaves none current.
    EXPECT_EQ(EAGLContext::GetCurrentContext(), nullptr);
    // Levels outside 2 and 3 give null. The error text afterwards is that of the latest refusal,
    // level 4, not of level 1.
    EXPECT_EQ(EAGLContext::Create(apple::EAGLRenderingAPI(1)), nullptr);
    EXPECT_EQ(EAGLContext::Create(apple::EAGLRenderingAPI(4)), nullptr);
    EXPECT_STREQ(apple::GetEAGLError(), "no OpenGL ES level 4");
}

TEST_F(EAGL, ContextsOfOneSharegroupShareObjects)
{
    std::unique_ptr<EAGLContext> first(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
    // Passing a sharegroup joins the new context to it; leaving it out, as for the third context,
    // starts a group of its own.
    std::unique_ptr<EAGLContext> shared(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3, first->GetSharegroup()));
    std::unique_ptr<EAGLContext> alone(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
    ASSERT_TRUE(first && shared && alone);
    EXPECT_EQ(shared->GetSharegroup(), first->GetSharegroup());
    EXPECT_NE(alone->GetSharegroup(), first->GetSharegroup());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(first.get()));
    const GLuint texture = MakeTexture();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(shared.get()));
    EXPECT_TRUE(IsTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone.get()));
    // This context has made no texture itself, so the name can only be known here if objects
    // leaked between groups.
    EXPECT_FALSE(IsTexture(texture));

    // The group outlives its first context.
    EAGLContext::SetCurrentContext(nullptr);
    // Only the second context is left to keep the group and its texture alive. The later context
    // joins through it and must still find the texture made by the deleted one.
    first.reset();
    std::unique_ptr<EAGLContext> later(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3, shared->GetSharegroup()));
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(later.get()));
    EXPECT_TRUE(IsTexture(texture));
}

TEST_F(EAGL, CurrentContextIsPerThread)
{
    std::unique_ptr<EAGLContext> context(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES2));
    // A second context is needed because one that is current on the main thread can't be bound by
    // the worker. This one is current nowhere, so the worker can take it.
    std::unique_ptr<EAGLContext> other(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES2, context->GetSharegroup()));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    std::thread worker([&] {
        EXPECT_EQ(EAGLContext::GetCurrentContext(), nullptr);
        // Current on the main thread: EGL refuses it here.
        EXPECT_FALSE(EAGLContext::SetCurrentContext(context.get()));
        // A refused switch leaves the thread as it was, here with no current context.
        EXPECT_EQ(EAGLContext::GetCurrentContext(), nullptr);
        EXPECT_TRUE(EAGLContext::SetCurrentContext(other.get()));
        EXPECT_EQ(EAGLContext::GetCurrentContext(), other.get());
        // Released before the thread ends, so that the context is not left bound to a finished
        // thread when the main thread deletes it.
        EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    });
    worker.join();
    EXPECT_EQ(EAGLContext::GetCurrentContext(), context.get());
}

TEST_F(EAGL, ContextScopeRestoresThePreviousContext)
{
    std::unique_ptr<EAGLContext> outer(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3));
    std::unique_ptr<EAGLContext> inner(EAGLContext::Create(apple::kEAGLRenderingAPIOpenGLES3, outer->GetSharegroup()));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(outer.get()));
    {
        apple::EAGLContextScope scope(inner.get());
        EXPECT_EQ(EAGLContext::GetCurrentContext(), inner.get());
        {
            // Entering the context that is already current must be harmless: leaving this scope
            // goes back to the inner context, not to none and not to the outer one.
            apple::EAGLContextScope same(inner.get());
            EXPECT_EQ(EAGLContext::GetCurrentContext(), inner.get());
        }
        EXPECT_EQ(EAGLContext::GetCurrentContext(), inner.get());
    }
    EXPECT_EQ(EAGLContext::GetCurrentContext(), outer.get());
    // With nothing current beforehand, the previous context is null, and the scope has to restore
    // that too instead of leaving its own context bound.
    EAGLContext::SetCurrentContext(nullptr);
    {
        apple::EAGLContextScope scope(outer.get());
        EXPECT_EQ(EAGLContext::GetCurrentContext(), outer.get());
    }
    EXPECT_EQ(EAGLContext::GetCurrentContext(), nullptr);
}

TEST(EAGLExtensions, OnlyWholeWordsMatch)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    // A hit counts only when it is bounded by spaces or by the ends of the list. A plain substring
    // search would accept the longer names, the name containing a space and the empty name. Null
    // on either side means not found.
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
    // The null checks in the message matter, since streaming a null char pointer is undefined
    // behaviour.
    for (const Case& c : cases)
        EXPECT_EQ(apple::EAGLHasExtension(c.list, c.name), c.found) << (c.list ? c.list : "null") << " / " << (c.name ? c.name : "null");
}
