// Image filters: list order, removal, the stage's textures, the ping-pong of
// a chain (one, three, a transforms-to-LDR step), the copy when only the
// opaque target is used, the blit's passes, flip, frame and errors, and the
// chain state across a nested stage.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/EffectsTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Checks how image filters are ordered, which textures each one reads and writes, and how Blit
// draws. Tests queue filters on an ImageFilters, call Prepare to borrow the stage textures from
// the temporary pool, then DoRender to run the chain and hand them back. The filters are stubs
// that draw nothing: RecordFilter notes its arguments and the pool's lent count in s_Calls, from
// which a test rebuilds the path of the image. The record, the hook, the pool and the copy
// material are shared between tests, so the fixture resets them around each one.
struct FilterCall
{
    Object* component;
    Object* source;
    Object* destination;
    size_t lentDuringCall;
};
std::vector<FilterCall> s_Calls;
// Run from inside RecordFilter, while the stage is still in progress. It is a plain function
// pointer, so a lambda stored here cannot capture anything.
void (*s_DuringFilter)() = nullptr;

void RecordFilter(Object* component, Object* source, Object* destination)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // The count is taken during the call because the stage returns its textures before DoRender
    // ends. It is also taken before the hook runs, so a nested stage cannot change it.
    s_Calls.push_back({component, source, destination, pool != nullptr ? pool->GetLentCount() : 0});
    if (s_DuringFilter != nullptr)
        s_DuringFilter();
}
// Does nothing, but has an address of its own: ordering and removal can tell it from RecordFilter
// on the same component, and a nested stage using it leaves s_Calls alone.
void OtherFilter(Object*, Object*, Object*) {}

class ImageFilterTest : public effectstest::EffectsTest
{
public:
    using EffectsTest::Keep;
    using EffectsTest::MakeNamedShader;

protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // Filters are refused when the npot level is 0, as MessagesTable shows, so both caps are
        // set here whatever the device reports.
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.npotRenderTextureLevel = 2;
        // Looked up before the pool is created, so that TearDown destroys a pool made here but
        // leaves one that was already there.
        m_OwnPool = GetTempRenderTexturePool() == nullptr;
        CreateTempRenderTexturePool();
        m_CameraObject = &MakeGameObject("Camera");
        m_Camera.current = m_CameraObject;
        GameObject& go = MakeGameObject("Filters");
        // The checks use these components for their identity and for their place on the game
        // object, which decides the filter order; being flare layers plays no part.
        for (Component*& component : m_Components)
            component = &AddComponent<FlareLayer>(go); // positions 1, 2, 3 after the transform
        m_Target = CreateObjectFromCode<RenderTexture>();
        m_Target->SetWidth(64);
        m_Target->SetHeight(32);
        Keep(m_Target);
        s_Calls.clear();
        s_DuringFilter = nullptr;
        // The message about unsupported filters is logged once per run. Without this reset
        // MessagesTable would depend on which tests ran before it.
        ResetImageFilterErrorForTests();
    }
    void TearDown() override
    {
        if (Material* material = GetBlitCopyMaterial())
            DeleteObject(material);
        // Unbound first, so that no pooled texture is still the active target when the pool lets
        // its textures go.
        RenderTexture::SetActive(nullptr);
        GetTempRenderTexturePool()->ReleaseAll();
        if (m_OwnPool)
            DestroyTempRenderTexturePool();
        FlareManager::Get().ClearForTests();
        EffectsTest::TearDown();
    }
public:
    // Public because the functions in MessagesTable reach it through an ImageFilterTest reference,
    // which protected access from the derived test class does not allow. A negative component
    // index gives a filter without a component.
    ImageFilter Filter(int component, bool afterOpaque = false, bool toLDR = false,
                       ImageFilterFunction function = &RecordFilter)
    {
        ImageFilter filter;
        filter.component = component >= 0 ? m_Components[component] : nullptr;
        filter.renderFunction = function;
        filter.afterOpaque = afterOpaque;
        filter.transformsToLDR = toLDR;
        return filter;
    }
    size_t Lent() { return GetTempRenderTexturePool()->GetLentCount(); }

    effectstest::ScopedCaps m_Caps;
    bool m_OwnPool = false;
    GameObject* m_CameraObject = nullptr;
    Component* m_Components[3] = {};
    RenderTexture* m_Target = nullptr;
};

// Insertion keeps the list sorted by position, and equal positions keep the order in which they
// were added. The adds at 3, 1, 2, 1 and -1 end up as -1, 1, 1, 2, 3.
TEST_F(ImageFilterTest, FiltersAreOrderedByTheirComponentsPosition)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(2));
    filters.AddImageFilter(Filter(0));
    filters.AddImageFilter(Filter(1));
    filters.AddImageFilter(Filter(0, false, false, &OtherFilter)); // equal position: after the earlier one
    filters.AddImageFilter(Filter(-1));                            // no game object: position -1, first
    filters.AddImageFilter(Filter(1, true));                       // the other list
    const dynamic_array<ImageFilter>& list = filters.GetFinalFilters();
    ASSERT_EQ(list.size(), 5u);
    const Component* expected[] = {nullptr, m_Components[0], m_Components[0], m_Components[1], m_Components[2]};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].component, expected[i]) << i;
    EXPECT_EQ(list[1].renderFunction, &RecordFilter);
    EXPECT_EQ(list[2].renderFunction, &OtherFilter);
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);

    // Every entry of that component and function goes, from both lists.
    filters.AddImageFilter(Filter(1, false));
    filters.AddImageFilter(Filter(1, true));
    // The afterOpaque flag of the argument is not part of the match, so both lists are searched.
    // The final list goes from 6 entries to 4, as component 1 was in it twice, and the other list
    // loses both of its entries.
    filters.RemoveImageFilter(Filter(1));
    EXPECT_EQ(filters.GetFinalFilters().size(), 4u);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    // The function is part of the match: component 0 keeps its RecordFilter entry and loses just
    // this one.
    filters.RemoveImageFilter(Filter(0, false, false, &OtherFilter));
    EXPECT_EQ(filters.GetFinalFilters().size(), 3u);
}

// The rows fit one rule: the second texture is the source when there is an after-opaque filter and
// either the opaque target is used, or a final filter follows and the camera does not render to a
// target. In the other rows the scene is still in the first texture.
TEST_F(ImageFilterTest, TheStageSourceTable)
{
    struct Case
    {
        bool afterOpaque, final, usesOpaqueTarget, rendersToTarget, second;
    } cases[] = {
        {false, true, false, false, false}, {false, true, true, false, false}, {true, false, false, false, false},
        {true, true, false, false, true},   {true, true, false, true, false},  {true, false, true, false, true},
        {true, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.afterOpaque << c.final << c.usesOpaqueTarget << c.rendersToTarget);
        ImageFilters filters;
        if (c.afterOpaque)
            filters.AddImageFilter(Filter(0, true));
        if (c.final)
            filters.AddImageFilter(Filter(1));
        filters.Prepare(false, false, 1);
        ASSERT_NE(filters.GetFirstTexture(), nullptr);
        ASSERT_NE(filters.GetSecondTexture(), nullptr);
        EXPECT_EQ(filters.GetStageSource(c.usesOpaqueTarget, c.rendersToTarget),
                  c.second ? filters.GetSecondTexture() : filters.GetFirstTexture());
    }
}

TEST_F(ImageFilterTest, PrepareTakesTwoTexturesOnlyWhenNeeded)
{
    ImageFilters filters;
    // With no filter and no opaque target the camera can draw straight to its target, so nothing
    // is borrowed.
    filters.Prepare(false, false, 1);
    EXPECT_EQ(Lent(), 0u);
    filters.Prepare(true, false, 1); // the opaque target alone needs them
    ASSERT_NE(filters.GetFirstTexture(), nullptr);
    EXPECT_EQ(filters.GetFirstTexture()->GetDepthFormat(), 2);
    EXPECT_EQ(filters.GetSecondTexture()->GetDepthFormat(), 0);
    EXPECT_EQ(filters.GetFirstTexture()->GetWidth(), 64);
    EXPECT_EQ(Lent(), 2u);
    // This test makes no copy shader, and the two textures go back to the pool all the same. The
    // pointers are cleared with them, so a texture that may be lent to someone else is not
    // reachable from here.
    filters.DoRender(m_Target, true, false, false, false);
    EXPECT_EQ(Lent(), 0u);
    EXPECT_EQ(filters.GetFirstTexture(), nullptr);
}

TEST_F(ImageFilterTest, OneFinalFilterReadsTheSceneAndWritesTheTarget)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(0));
    filters.Prepare(false, false, 1);
    RenderTexture* scene = filters.GetFirstTexture();
    filters.DoRender(m_Target, false, false, false, false);
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].component, m_Components[0]);
    EXPECT_EQ(s_Calls[0].source, scene);
    EXPECT_EQ(s_Calls[0].destination, m_Target);
    // A single filter is both first and last in its chain, so it writes the target directly and
    // needs no temporary.
    EXPECT_EQ(s_Calls[0].lentDuringCall, 2u); // nothing beyond the two prepared ones
    EXPECT_EQ(filters.GetFinalTarget(), m_Target);
    EXPECT_EQ(Lent(), 0u);
    EXPECT_FALSE(IsInsideImageFilter());
}

TEST_F(ImageFilterTest, ThreeFinalFiltersAlternateAndReturnEveryTexture)
{
    ImageFilters filters;
    for (int i = 0; i < 3; ++i)
        filters.AddImageFilter(Filter(i));
    filters.Prepare(false, false, 1);
    RenderTexture* scene = filters.GetFirstTexture();
    filters.DoRender(m_Target, false, false, false, false);
    ASSERT_EQ(s_Calls.size(), 3u);
    // The path is scene to temporary, temporary to scene, scene to target. Two textures taking
    // turns are enough for the steps between, and no filter reads the texture it is writing.
    Object* temporary = s_Calls[0].destination;
    EXPECT_EQ(s_Calls[0].source, scene);
    EXPECT_NE(temporary, scene);
    EXPECT_EQ(s_Calls[1].source, temporary);
    EXPECT_EQ(s_Calls[1].destination, scene); // the consumed source is written next
    EXPECT_EQ(s_Calls[2].source, scene);
    EXPECT_EQ(s_Calls[2].destination, m_Target);
    EXPECT_EQ(Lent(), 0u); // the temporary too
}

TEST_F(ImageFilterTest, ATransformsToLDRStepReturnsTheHDRSourceAtOnce)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(0, false, true));
    filters.AddImageFilter(Filter(1));
    filters.Prepare(false, true, 1);
    RenderTexture* scene = filters.GetFirstTexture();
    filters.DoRender(m_Target, false, false, false, true);
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].source, scene);
    EXPECT_NE(s_Calls[0].destination, scene);
    EXPECT_EQ(s_Calls[0].lentDuringCall, 3u);
    EXPECT_EQ(s_Calls[1].source, s_Calls[0].destination);
    // The first call sees 3 lent textures: the two prepared ones and its own destination. The
    // scene is then handed back instead of being kept as the next destination, which leaves 2 for
    // the second call.
    EXPECT_EQ(s_Calls[1].lentDuringCall, 2u); // the scene texture went back after the first step
    EXPECT_EQ(Lent(), 0u);
}

TEST_F(ImageFilterTest, TheOpaqueTargetAloneIsCopiedWithTheCopyShader)
{
    MakeNamedShader(effectstest::PassShader("Hidden/BlitCopy"));
    ImageFilters filters;
    filters.Prepare(true, false, 1);
    m_Device->ClearCalls();
    filters.DoRender(m_Target, true, false, false, false);
    EXPECT_EQ(m_Device->CountCalls("ImmediateBegin"), 1u);
    // One begin with four vertices is a single full quad. It stands in for the filter chain, which
    // is empty here, so the image still reaches the target.
    EXPECT_EQ(m_Device->CountCalls("ImmediateVertex"), 4u);
    EXPECT_EQ(filters.GetFinalTarget(), m_Target);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(ImageFilterTest, BlitDrawsEveryPassOrOneAndReportsABadPass)
{
    Shader* shader = MakeNamedShader(effectstest::PassShader("Test/TwoPasses", 2));
    Material* material = Material::CreateForShader(shader, 13);
    Keep(material);
    // The 2 in the first element is a marker: Blit sets its own projection for the quad and must
    // put this one back, even when the pass is rejected.
    const float projection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    m_Device->SetProjectionMatrix(projection);
    struct Case
    {
        int pass;
        size_t quads;
        // The shader has passes 0 and 1. Pass -1 draws both, one quad each; 2 is past the end and
        // -2 is not accepted as another way to say all, so both draw nothing and log once.
        bool error;
    } cases[] = {{-1, 2, false}, {0, 1, false}, {1, 1, false}, {2, 0, true}, {-2, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        LogCapture log;
        m_Device->ClearCalls();
        Blit(nullptr, nullptr, material, c.pass, true); // the back buffer: the recording device makes no surfaces
        EXPECT_EQ(m_Device->CountCalls("ImmediateBegin"), c.quads);
        EXPECT_EQ(log.Count(), c.error ? 1u : 0u);
        EXPECT_EQ(m_Device->CountCalls("BeginFrame"), 1u); // outside a frame: one opened and closed
        EXPECT_EQ(m_Device->CountCalls("EndFrame"), 1u);
        EXPECT_FALSE(m_Device->IsInsideFrame());
        EXPECT_EQ(m_Device->GetProjectionMatrix()[0], 2.0f);
    }
}

TEST_F(ImageFilterTest, AnUpsideDownSourceIsSampledFlipped)
{
    MakeNamedShader(effectstest::PassShader("Hidden/BlitCopy"));
    RenderTexture* source = CreateObjectFromCode<RenderTexture>();
    Keep(source);
    for (float sign : {1.0f, -1.0f})
    {
        SCOPED_TRACE(sign);
        // A negative texel height marks the image as stored upside down. The copy then swaps v, so
        // the corner sampled at (0, 0) is sampled at (0, 1), while the vertices stay where they
        // are.
        source->SetTexelSize(1.0f / 64, sign / 32);
        m_Device->BeginFrame();
        // Cleared after BeginFrame so that the test's own call is not counted; the check below can
        // then show that the blit opened no second frame.
        m_Device->ClearCalls();
        BlitCopy(source, nullptr);
        std::vector<std::string> uvs;
        std::vector<std::string> vertices;
        for (const RecordedCall& call : m_Device->GetCalls())
        {
            if (call.name == "ImmediateTexCoordAll")
                uvs.push_back(call.arguments);
            if (call.name == "ImmediateVertex")
                vertices.push_back(call.arguments);
        }
        m_Device->EndFrame();
        ASSERT_EQ(uvs.size(), 4u);
        EXPECT_EQ(m_Device->CountCalls("BeginFrame"), 0u); // inside a frame: none of its own
        const std::vector<std::string> upright = {"0, 0, 0", "0, 1, 0", "1, 1, 0", "1, 0, 0"};
        const std::vector<std::string> flipped = {"0, 1, 0", "0, 0, 0", "1, 0, 0", "1, 1, 0"};
        EXPECT_EQ(uvs, sign > 0 ? upright : flipped);
        EXPECT_EQ(vertices[1], "0, 1, 0.1");
    }
}

TEST_F(ImageFilterTest, MessagesTable)
{
    struct Case
    {
        const char* message;
        void (*provoke)(ImageFilterTest&);
    } cases[] = {
        {"can't use image filters (npot-RT are not supported or RT are disabled completely)",
         [](ImageFilterTest& t) {
             gGraphicsCaps.npotRenderTextureLevel = 0;
             ImageFilters filters;
             filters.AddImageFilter(t.Filter(0));
             filters.Prepare(false, false, 1);
             // Preparing twice must still give one log entry, which the loop below checks by
             // expecting exactly one.
             filters.Prepare(false, false, 1); // once per run
             EXPECT_EQ(filters.GetFirstTexture(), nullptr);
             filters.DoRender(t.m_Target, false, false, false, false); // skipped
             EXPECT_TRUE(s_Calls.empty());
             // Put back at once, because the next row runs in the same test with the same caps.
             gGraphicsCaps.npotRenderTextureLevel = 2;
         }},
        {"Invalid pass number for Graphics.Blit",
         [](ImageFilterTest& t) {
             Material* material = Material::CreateForShader(t.MakeNamedShader(effectstest::PassShader("Test/One")), 13);
             t.Keep(material);
             Blit(nullptr, nullptr, material, 5, false);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each row, so that a row sees its own message and not that of the row
        // before.
        LogCapture log;
        c.provoke(*this);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
    }
}

TEST_F(ImageFilterTest, ANestedStageLeavesTheOuterChainAsItWas)
{
    // Static because the hook below cannot capture locals.
    static ImageFilters* inner = nullptr;
    static RenderTexture* target = nullptr;
    static bool insideAfterNested = false;
    ImageFilters outerFilters, innerFilters;
    inner = &innerFilters;
    target = m_Target;
    innerFilters.AddImageFilter(Filter(1, false, false, &OtherFilter));
    outerFilters.AddImageFilter(Filter(0));
    s_DuringFilter = [] {
        // The hook removes itself first, so it runs for one filter call and does not stay behind
        // for later ones.
        s_DuringFilter = nullptr;
        inner->Prepare(false, false, 1);
        inner->DoRender(target, false, false, false, false);
        // The nested DoRender has ended while the outer filter is still running, so the flag has
        // to be true here. A stage that simply cleared it on leaving, instead of restoring the
        // earlier value, would fail this check.
        insideAfterNested = IsInsideImageFilter();
    };
    outerFilters.Prepare(false, false, 1);
    outerFilters.DoRender(m_Target, false, false, false, false);
    EXPECT_TRUE(insideAfterNested);
    EXPECT_FALSE(IsInsideImageFilter());
    // Both stages borrow from the same pool; zero shows that the inner one returned its own
    // textures and that the outer one still found and returned its pair.
    EXPECT_EQ(Lent(), 0u);
}
} // namespace

namespace
{
TEST_F(ImageFilterTest, TheFinalStageReadsWhatTheAfterOpaqueStageWrote)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(0, true));
    filters.AddImageFilter(Filter(1));
    filters.Prepare(false, false, 1);
    RenderTexture* scene = filters.GetFirstTexture();
    RenderTexture* spare = filters.GetSecondTexture();
    // The third argument picks the after-opaque list. This stage writes to the spare texture and
    // not to m_Target, since a final filter still has to read the result.
    filters.DoRender(m_Target, false, true, false, false);
    EXPECT_EQ(filters.GetFinalTarget(), spare); // the camera goes on drawing there
    // Both textures stay lent between the stages: the camera draws on into the spare, and the
    // final stage reads it. Releasing them here would let the pool lend them out in the middle of
    // a frame.
    EXPECT_EQ(Lent(), 2u);
    filters.DoRender(m_Target, false, false, false, false);
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].source, scene);
    EXPECT_EQ(s_Calls[0].destination, spare);
    // The source is the spare and not the scene; reading the scene would lose the after-opaque
    // filter's work and whatever was drawn since.
    EXPECT_EQ(s_Calls[1].source, spare);
    EXPECT_EQ(s_Calls[1].destination, m_Target);
    EXPECT_EQ(Lent(), 0u);
    EXPECT_EQ(filters.GetSecondTexture(), nullptr);
}
} // namespace
