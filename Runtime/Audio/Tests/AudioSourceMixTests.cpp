// The source in the mix: one-shots and delays on the manual clock, the 3D
// update's curves and velocities, and a source going away while the mixer runs.
#include <atomic>
#include <thread>
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/PhysicsInterface.h"

namespace AudioSourceMixTests
{
using audiosourcetest::AudioSourceTest;

// Physics as the source sees it: one velocity for every body, and who asked.
class FakePhysics : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override
    {
        // Reinterpreted rather than converted, so the address stays as passed; it is only compared
        // with the test's own body.
        lastBody = reinterpret_cast<Component*>(&body);
        ++calls;
        return velocity;
    }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream&, PhysicsMeshKind) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsMesh*) override {}
    void ReleaseConvexMesh(PhysicsMesh*) override {}
    void SetCapsuleColliderHeight(CapsuleCollider&, float) override {}
    PhysicsMesh* CookAndCreateMesh(Mesh*, PhysicsMeshKind, const Matrix4x4f&, int) override { return nullptr; }
    CookedMeshStream* CookMeshToStream(Mesh*, PhysicsMeshKind) override { return nullptr; }
    void DeleteCookedStream(CookedMeshStream*) override {}

    Vector3f velocity = Vector3f(0, 0, 0);
    Component* lastBody = nullptr;
    int calls = 0;
};

// Zero crossings of the left channel.
int Crossings(const std::vector<float>& mix)
{
    int count = 0;
    // Samples are interleaved left, right, so steps of two stay on the left, and zero counts as
    // positive. A tone crosses twice a cycle: 1000 Hz over 8192 frames at 44100 gives about 371.
    for (size_t i = 2; i + 1 < mix.size(); i += 2)
        count += (mix[i - 2] < 0.0f) != (mix[i] < 0.0f) ? 1 : 0;
    return count;
}

float Sine(int i) { return 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * i / 44100.0f); }

TEST_F(AudioSourceTest, OneShotOfAQuarterSecondThenSilence)
{
    AudioClip& clip = MakeClip(11025, &audiosourcetest::Square);
    AudioSource& source = MakeSource("Shot");
    source.PlayOneShot(clip);
    EXPECT_FALSE(source.IsPlaying()); // one-shots are not the main channel
    // One second is mixed with no frame run first, so the one-shot has to start from the call
    // itself. The clip fills frames 0 to 11025, and the silence check begins 75 frames later to
    // leave a small margin.
    const std::vector<float> mix = Mix(44100);
    EXPECT_GT(Peak(mix, 0, 11025), 0.2f);
    EXPECT_LT(Peak(mix, 11100, 44100), 1e-4f);
    // The finished one-shot is expected to be gone from the list once a frame has run after the
    // mix.
    RunFrame();
    EXPECT_TRUE(source.GetOneShots().empty());
}

TEST_F(AudioSourceTest, PlayDelayedStartsAtOneSecondOfMixedOutput)
{
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Constant);
    AudioSource& source = MakeSource("Later", &clip);
    source.PlayDelayed(1.0f);
    RunFrame();
    const std::vector<float> mix = Mix(2 * 44100);
    // The manual clock makes the start exact: 1.0 s at 44100 frames a second is frame 44100, with
    // no tolerance. Two seconds are mixed, one of waiting and one of clip, so the position below
    // counts only the second.
    EXPECT_EQ(44100, FirstSoundingFrame(mix));
    EXPECT_GT(Peak(mix, 44100, 2 * 44100), 0.2f);
    EXPECT_NEAR(1.0f, source.GetSecPosition(), 0.01f); // played one second of its clip
}

TEST_F(AudioSourceTest, PanLevelCurveBlendsTwoDPanWithThreeD)
{
    // Listener at the origin facing +z, source 250 ahead (max 500: x = 0.5);
    // a 2D pan hard left leaves the right side silent only at pan level 0.
    struct Case
    {
        std::vector<std::pair<float, float>> keys;
        bool rightSilent;
    };
    // The first two cases have one key and so one level at every distance. At x = 0.5 the third
    // has already dropped to 0 and stays there, while the fourth is halfway up from 0.45 to 0.55,
    // a level of about 0.5, which lets some sound into the right.
    const Case cases[] = {
        {{{0.0f, 0.0f}}, true},
        {{{0.0f, 1.0f}}, false},
        {{{0.0f, 1.0f}, {0.4f, 1.0f}, {0.45f, 0.0f}, {1.0f, 0.0f}}, true},  // the curve at x = 0.5
        {{{0.0f, 0.0f}, {0.45f, 0.0f}, {0.55f, 1.0f}, {1.0f, 1.0f}}, false},
    };
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Square, true);
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource("Panned", &clip, Vector3f(0, 0, 250));
        source.SetPan(-1.0f);
        source.SetMinDistance(400.0f); // full gain at 250
        source.m_PanLevelCustomCurve.m_Curve.clear();
        for (const auto& key : c.keys)
            source.m_PanLevelCustomCurve.AddKey(AnimationCurve::Keyframe(key.first, key.second));
        source.Play();
        RunFrame();
        const std::vector<float> mix = Mix(4096);
        // The left side must sound first, or a source that never played would pass as silent on
        // the right. The opening 1024 frames are left out of both checks.
        EXPECT_GT(Peak(mix, 1024, 4096, 0), 0.1f);
        EXPECT_EQ(c.rightSilent, Peak(mix, 1024, 4096, 1) < 1e-3f) << c.keys.size();
        source.Stop(true);
    }
}

TEST_F(AudioSourceTest, SpreadCurveWidensASideSource)
{
    // A source off to one side: no spread pans it there, full spread (360) centres it.
    struct Case
    {
        float spread;
        bool balanced;
    };
    // Each value becomes the curve's only key, so it holds at any distance, the source's 250
    // included.
    const Case cases[] = {{0.0f, false}, {1.0f, true}};
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Square, true);
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource("Side", &clip, Vector3f(-250, 0, 0));
        source.SetMinDistance(400.0f);
        source.m_SpreadCustomCurve.m_Curve.clear();
        source.m_SpreadCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, c.spread));
        source.Play();
        RunFrame();
        const std::vector<float> mix = Mix(4096);
        const float left = Peak(mix, 1024, 4096, 0), right = Peak(mix, 1024, 4096, 1);
        // Without this, two silent channels would count as balanced.
        EXPECT_GT(std::max(left, right), 0.1f);
        EXPECT_EQ(c.balanced, std::abs(left - right) < 0.01f) << c.spread << " " << left << " " << right;
        source.Stop(true);
    }
}

TEST_F(AudioSourceTest, LowPassCurveSetsTheCutoffByDistance)
{
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Square, true);
    GameObject& go = MakeGameObject("Muffled", Vector3f(0, 0, 100));
    AudioLowPassFilter& lowPass = AddComponent<AudioLowPassFilter>(go);
    AudioSource& source = AttachSource(go, &clip);
    source.SetMaxDistance(200.0f);
    lowPass.m_LowpassLevelCustomCurve.m_Curve.clear();
    AnimationCurve::Keyframe a(0.0f, 0.0f), b(1.0f, 1.0f);
    // Slopes of 1 at both ends make the segment a straight line, so the curve's value equals the
    // share of the maximum distance.
    a.outSlope = b.inSlope = 1.0f;
    lowPass.m_LowpassLevelCustomCurve.AddKey(a);
    lowPass.m_LowpassLevelCustomCurve.AddKey(b);
    source.Play();
    // Checked before any frame runs, so Play itself has to apply the curve. Distance 100 of 200
    // gives 0.5, and 22000 - 21990 * 0.5 is 11005 Hz.
    EXPECT_NEAR(22000.0f - 21990.0f * 0.5f, lowPass.m_CutoffFrequency, 1.0f);
    float cutoff = 0.0f;
    ASSERT_EQ(soundkit::kOK, lowPass.GetDSP()->getParameter(AudioLowPassFilter::kParamCutoff, &cutoff));
    EXPECT_NEAR(lowPass.m_CutoffFrequency, cutoff, 1.0f);
    // Past the maximum the distance is clamped to the curve's last key.
    TransformOf(go).SetPosition(Vector3f(0, 0, 1000));
    RunFrame();
    // 1000 / 200 is 5, held to 1, so the cutoff is 22000 - 21990 = 10 Hz.
    EXPECT_NEAR(10.0f, lowPass.m_CutoffFrequency, 1.0f);
    // A single key leaves the cutoff alone.
    lowPass.m_LowpassLevelCustomCurve.m_Curve.clear();
    lowPass.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 0.3f));
    // A value the key would not produce: 0.3 through the same formula gives 15403 Hz, so an
    // unchanged 777 shows the curve was not applied.
    lowPass.m_CutoffFrequency = 777.0f;
    RunFrame();
    EXPECT_EQ(777.0f, lowPass.m_CutoffFrequency);
}

TEST_F(AudioSourceTest, BodyVelocityComesFromPhysicsAndMovesThePitch)
{
    // The fake is a local, so the earlier interface has to be put back before the test returns.
    // The checks in between are EXPECTs, which carry on after a failure; an ASSERT would return
    // early and leave a dangling pointer.
    IPhysics* previous = GetIPhysics();
    FakePhysics physics;
    SetIPhysics(&physics);
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioClip& clip = MakeClip(44100, &Sine, true);
    GameObject& go = MakeGameObject("Body", Vector3f(0, 0, 5));
    audiotest::TestRigidbody& body = AddComponent<audiotest::TestRigidbody>(go);
    AudioSource& source = AttachSource(go, &clip);
    source.SetMinDistance(10.0f);
    source.Play();
    RunFrame();
    // A body on the same object selects the fixed update; the test without one expects the frame
    // update.
    EXPECT_EQ(AudioSource::kUpdateModeFixed, source.GetUpdateModeValue());
    EXPECT_GT(physics.calls, 0);
    EXPECT_EQ(static_cast<Component*>(&body), physics.lastBody);
    const int still = Crossings(Mix(8192));
    // Towards the listener at a third of the speed of sound: higher.
    physics.velocity = Vector3f(0, 0, -115.0f);
    // The new velocity reaches the channel through the source's update, so a frame has to run
    // before the next mix.
    RunFrame();
    const int approaching = Crossings(Mix(8192));
    // At a third of the speed of sound the pitch rises by 1 / (1 - 1/3), or 1.5 times, well clear
    // of the 1.2 asked for.
    EXPECT_GT(approaching, still * 1.2f);
    SetIPhysics(previous);
}

TEST_F(AudioSourceTest, WithoutABodyVelocityIsTheMoveOverTheFrame)
{
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioClip& clip = MakeClip(44100, &Sine, true);
    AudioSource& source = MakeSource("Mover", &clip, Vector3f(0, 0, 5));
    source.SetMinDistance(100.0f);
    source.Play();
    // This frame runs with the source at rest at z = 5, giving the unshifted pitch to compare with
    // and the position the next move is measured from.
    RunFrame();
    EXPECT_EQ(AudioSource::kUpdateModeFrame, source.GetUpdateModeValue());
    const int still = Crossings(Mix(8192));
    // Moving away by 5 units a frame of 0.05 s: 100 units/s, lower.
    Transform& transform = TransformOf(*source.GetGameObject());
    transform.SetPosition(Vector3f(0, 0, 10));
    RunFrame();
    // The stored position moves up to the new one, so the next frame measures only its own move.
    EXPECT_EQ(10.0f, source.GetLastPosition().z);
    const int receding = Crossings(Mix(8192));
    // With sound at about 340 units/s, receding at 100 gives 340 / 440, or about 0.77 of the
    // pitch, under the 0.9 limit.
    EXPECT_LT(receding, still * 0.9f);
}

TEST_F(AudioSourceTest, DestroyedWhileTheMixerRuns)
{
    GameObject& ears = MakeGameObject("Ears");
    AddComponent<AudioListener>(ears);
    AudioClip& clip = MakeClip(44100, &audiosourcetest::Square, true);
    clip.SetThreeD(true);
    for (int round = 0; round < 3; ++round)
    {
        AudioSource& source = MakeSource("Doomed", &clip, Vector3f(0, 0, 3));
        source.SetLoop(true);
        source.Play();
        // Gives the source a one-shot besides its looping main channel, so both kinds are in use
        // when it is destroyed.
        source.PlayOneShot(clip);
        RunFrame();
        // Atomic because the mixer thread sets it while this thread reads it to end its loop
        // early.
        std::atomic<bool> done{false};
        std::thread mixer([&] {
            for (int i = 0; i < 40; ++i)
                System()->advance(1024);
            done = true;
        });
        // The rolloff snapshot changes under the mixer, then the source goes.
        for (int i = 0; i < 20 && !done; ++i)
            source.SetMinDistance(1.0f + static_cast<float>(i));
        // Destroyed before the join on purpose: joining first would end the mixing and remove the
        // overlap being tested. How much the two overlap depends on thread timing, so the round is
        // repeated.
        DestroyObjectChecked(&source);
        mixer.join();
    }
    // After three destroyed sources the system must still mix without an error.
    EXPECT_EQ(soundkit::kOK, System()->advance(1024));
}
} // namespace AudioSourceMixTests
