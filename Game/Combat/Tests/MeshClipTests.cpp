// The mesh clips: atlas cells, frame stepping, loops and their waits, ends on the static frame, texture turns,
// mirroring, clips with nothing to show, and settings that survive a clone.

#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Combat/Tests/EffectTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/MeshEffect.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using managed::Ref;
using Game::EffectController;
using Game::MeshEffect;
namespace ve = VelmoEngine;

// Receives the controller's clip-finished event. Counting the calls lets a test catch an end that
// is reported twice.
class MeshClipFinishes final : public managed::Object
{
    VELMO_MEMBERS(MeshClipFinishes)

public:
    void Finished() { ++count; }
    int count = 0;
};

// Gives each test a controller with a single clip named "clip". Most tests drive that clip through
// Advance with chosen times, so the results do not depend on the scene's frame rate.
class MeshClipTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        controller = Make<EffectController>("Picture");
        Game::Tests::AddClips(controller, {"clip"});
        clip = controller->get_gameObject()->GetComponent<MeshEffect>();
        // Reset after the helper has added the clip, so a test starts from the clip's own defaults
        // and changes just the settings it is about.
        clip->Reset();
    }
    // One update of a frame's length at 15 fps.
    void Frame(float seconds = 1.0f / 15.0f + 0.001f) { clip->Advance(seconds, 0.0f); }

    Ref<EffectController> controller;
    Ref<MeshEffect> clip;
};

TEST_F(MeshClipTest, AnAtlasCellIsAScaledTranslationFromTheTopLeft)
{
    // Cell 5 of a 4 by 2 atlas is column 1 (5 % 4) and row 1 (5 / 4). The x offset is 1/4 = 0.25.
    // Rows count from the top while the offset runs from the bottom, so y is 1 - 2/2 = 0.
    const ve::Matrix4x4 cell = MeshEffect::AtlasCellMatrix(5, 4, 2);
    EXPECT_FLOAT_EQ(cell.m03, 0.25f);
    EXPECT_FLOAT_EQ(cell.m13, 0.0f);
    EXPECT_FLOAT_EQ(cell.m00, 0.25f);
    EXPECT_FLOAT_EQ(cell.m11, 0.5f);
    const ve::Matrix4x4 first = MeshEffect::AtlasCellMatrix(0, 4, 2);
    EXPECT_FLOAT_EQ(first.m13, 0.5f) << "frame 0 is in the top row";
}

TEST_F(MeshClipTest, AtMostOneFrameAdvancesPerUpdate)
{
    clip->Play();
    EXPECT_EQ(clip->currentFrame, 0);
    Frame(1.0f);
    EXPECT_EQ(clip->currentFrame, 1) << "a long frame still moves one";
    // 0.01 s is far below the 1/15 s of a frame, so the clip could move here only if time left
    // over from the long update had been kept.
    clip->Advance(0.01f, 0.0f);
    EXPECT_EQ(clip->currentFrame, 1) << "the rest of the long frame was dropped";
    // At ten times the speed the same 0.01 s counts as 0.1 s, which is more than the 0.067 s a
    // frame lasts.
    controller->set_Speed(10.0f);
    clip->Advance(0.01f, 0.0f);
    EXPECT_EQ(clip->currentFrame, 2) << "the controller's speed scales the frame time";
}

TEST_F(MeshClipTest, ALoopRestartsAtOnceOrAfterItsRandomWait)
{
    clip->SetLoop(Game::MeshEffectLoop::Loop);
    clip->lastFrame = 2;
    // A maximum of 0 means no wait at all. Three frames then run 0, 1, 2 and back to 0.
    clip->randomDelayMax = 0.0f;
    clip->Play();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(clip->currentFrame, 0) << "straight back to the first frame";
    EXPECT_TRUE(clip->running);

    clip->randomDelayMin = 0.8f;
    clip->randomDelayMax = 2.0f;
    // Played again with a wait set: the third frame now ends the round on frame 2 and draws a
    // delay between 0.8 and 2 s.
    clip->Play();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(clip->currentFrame, 2) << "holds its last frame";
    EXPECT_FALSE(clip->running);
    EXPECT_GE(clip->nextDelay, 0.8f);
    EXPECT_LE(clip->nextDelay, 2.0f);
    float waited = 0.0f;
    // The 3 s limit keeps the loop from running for ever if the clip does not restart. Time is
    // added in steps of 0.05 s, so the upper bound below allows one step more than the longest
    // wait.
    while (!clip->running && waited < 3.0f)
    {
        clip->Advance(0.05f, 0.0f);
        waited += 0.05f;
    }
    EXPECT_TRUE(clip->running);
    EXPECT_GE(waited, 0.8f - 1e-4f);
    EXPECT_LE(waited, 2.0f + 0.05f);
    EXPECT_EQ(clip->currentFrame, 0);
}

TEST_F(MeshClipTest, AOnceClipEndsOnItsStaticFrameAndReportsItOnce)
{
    const Ref<MeshClipFinishes> finishes = managed::New<MeshClipFinishes>();
    controller->AddClipFinishedHandler(EffectController::Handler::Bind<&MeshClipFinishes::Finished>(finishes));
    // The clip rests on this frame once it has ended, whichever frame it played last.
    clip->staticFrame = 3;
    controller->Play(managed::String::FromUtf8("clip"));
    Step(20);  // the clip's own updates: a frame every second one
    EXPECT_FALSE(clip->IsPlaying());
    EXPECT_EQ(clip->currentFrame, 3);
    EXPECT_EQ(finishes->count, 1);
    // Further updates after the end must not raise the event again.
    Step(5);
    EXPECT_EQ(finishes->count, 1);
}

TEST_F(MeshClipTest, ATurnAboutTheCentreIsAQuarterForNinetyDegrees)
{
    const ve::Matrix4x4 turn = MeshEffect::PivotRotation(ve::Vector2(0.5f, 0.5f), 90.0f);
    // The point lies 0.5 to the right of the pivot; a quarter turn anticlockwise puts it 0.5
    // above, at (0.5, 1). The pivot itself must not move.
    const ve::Vector3 moved = turn.MultiplyPoint(ve::Vector3(1.0f, 0.5f, 0.0f));
    EXPECT_NEAR(moved.x, 0.5f, 1e-5f);
    EXPECT_NEAR(moved.y, 1.0f, 1e-5f);
    const ve::Vector3 centre = turn.MultiplyPoint(ve::Vector3(0.5f, 0.5f, 0.0f));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
}

TEST_F(MeshClipTest, AClipWithNothingToShowPlaysNothingAndSaysSoOnce)
{
    struct Case
    {
        const char* what;
        void (*spoil)(MeshEffect&);
    };
    const Case cases[] = {
        {"fps 0", [](MeshEffect& c) { c.fps = 0.0f; }},
        {"no rows", [](MeshEffect& c) { c.rows = 0; }},
        {"no columns", [](MeshEffect& c) { c.columns = 0; }},
        {"an empty texture list", [](MeshEffect& c) { c.SetSource(Game::MeshEffectSource::TextureList); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a clip of its own, because the message is given once per clip and a
        // shared one would stay silent after the first case.
        const Ref<MeshEffect> spoilt = Add<MeshEffect>(MakeGameObject(c.what));
        spoilt->effectName = managed::String::FromUtf8(c.what);
        c.spoil(*spoilt);
        log.Clear();
        spoilt->Play();
        // The second call checks that the message is not repeated: one occurrence is expected for
        // the two plays.
        spoilt->Play();
        EXPECT_FALSE(spoilt->IsPlaying());
        EXPECT_EQ(log.Occurrences(std::string(Game::CombatStrings::kMeshNothingToPlay) + c.what), 1u);
    }
}

TEST_F(MeshClipTest, AClonedClipKeepsItsSettings)
{
    clip->SetLoop(Game::MeshEffectLoop::Loop);
    clip->SetSource(Game::MeshEffectSource::Sprite);
    clip->SetMode(Game::MeshEffectMode::Scroll);
    // These settings are made on the original before the copy, so the clone can have them just by
    // carrying them over.
    clip->staticFrame = 2;
    const Ref<ve::GameObject> copy =
        managed::As<ve::GameObject>(ve::Object::Instantiate(controller->get_gameObject()));
    const Ref<MeshEffect> cloned = copy->GetComponent<MeshEffect>();
    // Stops the test here if the copy has no clip, before the lines below would follow a null
    // reference.
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->Loop(), Game::MeshEffectLoop::Loop);
    EXPECT_EQ(cloned->Source(), Game::MeshEffectSource::Sprite);
    EXPECT_EQ(cloned->Mode(), Game::MeshEffectMode::Scroll);
    EXPECT_EQ(cloned->staticFrame, 2);
    EXPECT_EQ(cloned->effectName->ToUtf8(), "clip");
}

} // namespace
