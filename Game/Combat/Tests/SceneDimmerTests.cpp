// The scene dimmer on the real engine: its durations, a dim and an undim run through with shaders, material values
// and overlay objects, the game's pause holding only a running tween, the quit restoring at once, and the refusals.
#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Dimmer/SceneDimmer.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Shader.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace scene_dimmer_tests {

using managed::Ref;
namespace ve = VelmoEngine;
namespace CS = Game::CombatStrings;

// Runs the scene dimmer against native shaders and materials made from short shader texts, so
// shader swaps and property values are read from real engine objects. The fixture gives it one
// dimmed object and one overlay object; the shader arrays pair with the dimmed objects by index. A
// test starts a dim or an undim, lets game time pass with PlayFor, then checks the values, the
// shader shown and the overlay. ExpectNormal is the shared check for a restored scene.
Ref<managed::String> DimStr(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// The dimming shader carries both properties; the normal one neither; "half" only the primary one.
const char* const kDimShaderText =
    "Shader \"Test/Dimmed\" { Properties { _SceneDimAmount (\"Dim\", Float) = 1"
    " _SceneDimContrast (\"Contrast\", Float) = 1 } SubShader { Pass { } } }";
const char* const kHalfShaderText =
    "Shader \"Test/HalfDimmed\" { Properties { _SceneDimAmount (\"Dim\", Float) = 1 } SubShader { Pass { } } }";
const char* const kNormalShaderText =
    "Shader \"Test/Normal\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) } SubShader { Pass { } } }";

class SceneDimmerTest : public Game::Tests::CombatTest
{
protected:
    // Game seconds (the tile scene runs at half speed).
    void PlayFor(double seconds) { StepSeconds(seconds / GetTimeManager().GetTimeScale()); }

    // The shaders come first, because MakeRenderer puts normalShader on the material it makes. The
    // veil starts inactive, so that its activation by a dim shows.
    void SetUp() override
    {
        CombatTest::SetUp();
        dimShader = MakeShader(kDimShaderText);
        halfShader = MakeShader(kHalfShaderText);
        normalShader = MakeShader(kNormalShaderText);
        scenery = MakeGameObject("Scenery");
        MakeRenderer(scenery);
        veil = MakeGameObject("Veil");
        veil->SetActive(false);
        dimmer = Make<Game::SceneDimmer>("SceneDimmer");
        dimmer->dimmedObjects = Game::SceneDimmer::ObjectArray::Create({scenery});
        dimmer->overlayObjects = Game::SceneDimmer::ObjectArray::Create({veil});
        dimmer->dimShaders = Game::SceneDimmer::ShaderArray::Create({dimShader});
        dimmer->normalShaders = Game::SceneDimmer::ShaderArray::Create({normalShader});
        log.Clear();
    }

    void TearDown() override
    {
        // Natives are kept by id, not by pointer: one that is already gone yields null and is
        // skipped rather than deleted twice.
        for (SInt32 id : natives)
            if (::Object* object = ::Object::IDToPointer(id))
                DeleteObject(object);
        natives.clear();
        CombatTest::TearDown();
    }

    Ref<ve::Shader> MakeShader(const char* text)
    {
        ::Shader* native = static_cast<::Shader*>(ProduceObject(::Shader::kClassID, 0, kMemShader, 0));
        native->SetScript(EngineString(text));
        natives.push_back(native->GetInstanceID());
        Ref<ve::Shader> shader = managed::New<ve::Shader>();
        BindScriptingObject(shader.Get(), native);
        return shader;
    }

    // A renderer showing a material of the normal shader.
    void MakeRenderer(const Ref<ve::GameObject>& object)
    {
        ::Material* native = ::Material::CreateForShader(nullptr, 0);
        natives.push_back(native->GetInstanceID());
        Ref<ve::Material> material = managed::New<ve::Material>();
        BindScriptingObject(material.Get(), native);
        material->set_shader(normalShader);
        Add<ve::MeshRenderer>(object)->set_material(material);
    }

    static Ref<ve::Material> MaterialOf(const Ref<ve::GameObject>& object)
    {
        return object->GetComponent<ve::Renderer>()->get_material();
    }
    static bool Shows(const Ref<ve::GameObject>& object, const Ref<ve::Shader>& shader)
    {
        // Compares instance ids, so two managed wrappers of one native shader count as the same.
        return MaterialOf(object)->get_shader()->GetInstanceID() == shader->GetInstanceID();
    }
    // The material's value of a property, read on the engine side (the managed material only writes floats).
    static float Property(const Ref<ve::GameObject>& object, std::string_view name)
    {
        auto* native = dynamic_cast<::Material*>(::Object::IDToPointer(MaterialOf(object)->GetInstanceID()));
        // NaN equals nothing, so a lookup that finds no material fails the test's comparison
        // instead of passing by chance.
        return native ? native->GetFloat(ve::Shader::PropertyToID(DimStr(name))) : std::nanf("");
    }

    void ExpectNormal()
    {
        EXPECT_FALSE(dimmer->tweening);
        EXPECT_FLOAT_EQ(dimmer->primaryValue, 1.0f);
        EXPECT_FLOAT_EQ(dimmer->secondaryValue, 1.0f);
        EXPECT_TRUE(Shows(scenery, normalShader));
        EXPECT_FALSE(veil->get_activeSelf());
    }

    std::vector<SInt32> natives;
    Ref<ve::Shader> dimShader;
    Ref<ve::Shader> halfShader;
    Ref<ve::Shader> normalShader;
    Ref<ve::GameObject> scenery;
    Ref<ve::GameObject> veil;
    Ref<Game::SceneDimmer> dimmer;
};

// The full range takes 0.6 s: dim is 0.6 * (value - target) / (1 - target), undim is 0.6 * (1 -
// value) / (1 - target). Halfway, 0.25 / 0.5 gives 0.3 both ways. Past the target the dim stays at
// 0 while the undim grows: 0.6 * 0.75 / 0.5 = 0.9. A target of 1 or NaN gives 0 for both.
TEST_F(SceneDimmerTest, TheDurationsScaleWithTheShareOfTheRangeLeft)
{
    struct Row
    {
        const char* name;
        float value;
        float target;
        float dim;
        float undim;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Row> rows = {
        {"normal", 1.0f, 0.5f, 0.6f, 0.0f},
        {"halfway", 0.75f, 0.5f, 0.3f, 0.3f},
        {"dimmed", 0.5f, 0.5f, 0.0f, 0.6f},
        {"deep target, halfway", 0.5f, 0.0f, 0.3f, 0.3f},
        {"past the target", 0.25f, 0.5f, 0.0f, 0.9f},
        {"target 1", 0.5f, 1.0f, 0.0f, 0.0f},
        {"target NaN", 0.5f, nan, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        dimmer->primaryValue = row.value;
        dimmer->primaryTarget = row.target;
        EXPECT_NEAR(dimmer->GetDimDuration(), row.dim, 1e-6f);
        EXPECT_NEAR(dimmer->GetUndimDuration(), row.undim, 1e-6f);
    }
}

TEST_F(SceneDimmerTest, AFullDimTakesSixTenthsAndIsThreeTenthsFromNormalHalfway)
{
    dimmer->Dim();
    EXPECT_TRUE(dimmer->tweening);
    EXPECT_TRUE(veil->get_activeSelf());
    EXPECT_TRUE(Shows(scenery, dimShader));

    PlayFor(0.3);
    // Halfway from 1 to 0.5 is 0.75. The tolerance of 0.02 is worth about 0.024 s at the average
    // rate of 0.5 in 0.6 s, which leaves room for whole frames.
    EXPECT_NEAR(dimmer->primaryValue, 0.75f, 0.02f);
    EXPECT_NEAR(dimmer->GetUndimDuration(), 0.3f, 0.03f);
    EXPECT_TRUE(dimmer->tweening);

    // 0.3 + 0.32 = 0.62 s, just past the 0.6 s of a full dim, so the values must have landed on
    // their targets.
    PlayFor(0.32);
    EXPECT_FALSE(dimmer->tweening);
    EXPECT_FLOAT_EQ(dimmer->primaryValue, 0.5f);
    EXPECT_FLOAT_EQ(dimmer->secondaryValue, 0.5f);
    EXPECT_NEAR(dimmer->GetUndimDuration(), 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(Property(scenery, CS::kDimPrimaryProperty), 0.5f);
    EXPECT_FLOAT_EQ(Property(scenery, CS::kDimSecondaryProperty), 0.5f);
    // The dimming shaders and the overlay stay.
    EXPECT_TRUE(Shows(scenery, dimShader));
    EXPECT_TRUE(veil->get_activeSelf());
}

// The two waits bracket the end. 0.05 s before it the dimming shader and the overlay are still
// there, and 0.05 s after it the scene is normal: both go when the undim ends, not when it starts.
TEST_F(SceneDimmerTest, AnUndimFromHalfwayTakesThreeTenthsAndRestoresTheScene)
{
    dimmer->Dim();
    PlayFor(0.3);
    const float undim = dimmer->GetUndimDuration();
    ASSERT_NEAR(undim, 0.3f, 0.03f);
    dimmer->Undim();
    PlayFor(undim - 0.05f);
    EXPECT_TRUE(dimmer->tweening);
    EXPECT_TRUE(Shows(scenery, dimShader));
    EXPECT_TRUE(veil->get_activeSelf());

    PlayFor(0.1);
    ExpectNormal();
}

// Nothing here calls Dim: the dimmer has to react to the game manager by itself.
TEST_F(SceneDimmerTest, TheOverlayOpeningDims)
{
    gm->OpenOverlay();
    EXPECT_TRUE(dimmer->tweening);
    EXPECT_TRUE(veil->get_activeSelf());
    EXPECT_TRUE(Shows(scenery, dimShader));
}

TEST_F(SceneDimmerTest, AGamePauseHoldsARunningTweenOnly)
{
    dimmer->Dim();
    PlayFor(0.15);
    gm->Pause();
    const float held = dimmer->primaryValue;
    EXPECT_LT(held, 1.0f);
    // About 0.45 s of the dim is left, so a tween that ignored the pause would finish within this
    // 0.5 s.
    PlayFor(0.5);
    EXPECT_FLOAT_EQ(dimmer->primaryValue, held);
    EXPECT_TRUE(dimmer->tweening);
    gm->Resume();
    // The tween has now run 0.15 + 0.3 = 0.45 s, short of 0.6, as the paused time does not count.
    // The next 0.2 s take it past the end.
    PlayFor(0.3);
    EXPECT_TRUE(dimmer->tweening);
    EXPECT_LT(dimmer->primaryValue, held);
    PlayFor(0.2);
    EXPECT_FALSE(dimmer->tweening);
    EXPECT_FLOAT_EQ(dimmer->primaryValue, 0.5f);

    // Dimmed and still: a pause changes nothing, and the undim after the resume runs its full time.
    gm->Pause();
    Step();
    EXPECT_FALSE(dimmer->tweening);
    EXPECT_FLOAT_EQ(dimmer->primaryValue, 0.5f);
    gm->Resume();
    dimmer->Undim();
    PlayFor(0.65);
    ExpectNormal();
}

TEST_F(SceneDimmerTest, QuittingRestoresTheSceneAtOnce)
{
    // 0.7 s lets the dim finish and 0.2 s leaves it running, so a quit is tried in both states.
    // The second round relies on the first having restored the scene.
    for (const double dimFor : {0.7, 0.2})
    {
        SCOPED_TRACE(dimFor);
        dimmer->Dim();
        PlayFor(dimFor);
        // No frame is stepped before the check, so the restoring has to happen inside the call.
        dimmer->OnLevelQuit();
        ExpectNormal();
        // A dim cut short leaves no tween behind.
        PlayFor(0.5);
        ExpectNormal();
    }
    // The game manager's quit reaches it.
    dimmer->Dim();
    PlayFor(0.7);
    gm->QuitLevel();
    ExpectNormal();
}

// NaN belongs here because it is not below one either. A check written as target >= 1 would let it
// through, since comparisons with NaN are false.
TEST_F(SceneDimmerTest, APrimaryTargetNotBelowOneIsRefused)
{
    for (const float target : {1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(target);
        // Cleared for each target, so the message found comes from this Dim and not from the round
        // before.
        log.Clear();
        dimmer->primaryTarget = target;
        dimmer->Dim();
        EXPECT_TRUE(log.Contains(std::string(CS::kDimBadTarget)));
        PlayFor(0.7);
        ExpectNormal();
    }
}

// Objects and shaders pair by index: 1 is scenery, 2 half, 3 bare and 4 extra, while the shader
// arrays end at 3. Skipping the null at 0 must not shift the others, or scenery and half would
// show the wrong shaders.
TEST_F(SceneDimmerTest, EmptyEntriesAndObjectsWithoutRendererOrPropertyAreSkipped)
{
    Ref<ve::GameObject> half = MakeGameObject("HalfDimmed");
    MakeRenderer(half);
    Ref<ve::GameObject> bare = MakeGameObject("Bare");
    Ref<ve::GameObject> extra = MakeGameObject("Extra");
    MakeRenderer(extra);
    dimmer->dimmedObjects = Game::SceneDimmer::ObjectArray::Create({nullptr, scenery, half, bare, extra});
    dimmer->overlayObjects = Game::SceneDimmer::ObjectArray::Create({nullptr, veil});
    // The last object has no shaders of its own.
    dimmer->dimShaders = Game::SceneDimmer::ShaderArray::Create({nullptr, dimShader, halfShader, dimShader});
    dimmer->normalShaders = Game::SceneDimmer::ShaderArray::Create({nullptr, normalShader, normalShader, normalShader});

    dimmer->Dim();
    EXPECT_TRUE(log.Contains(std::string(CS::kDimNoRenderer) + "Bare"));
    EXPECT_TRUE(log.Contains(std::string(CS::kDimShortShaders) + "4"));
    PlayFor(0.65);
    EXPECT_FALSE(dimmer->tweening);
    EXPECT_TRUE(veil->get_activeSelf());
    EXPECT_FLOAT_EQ(Property(scenery, CS::kDimSecondaryProperty), 0.5f);
    // The half shader takes the primary value only; the extra object keeps its shader.
    EXPECT_TRUE(Shows(half, halfShader));
    EXPECT_FLOAT_EQ(Property(half, CS::kDimPrimaryProperty), 0.5f);
    EXPECT_TRUE(Shows(extra, normalShader));

    dimmer->Undim();
    PlayFor(0.65);
    ExpectNormal();
    // Checked apart, since ExpectNormal looks at the shader of scenery alone.
    EXPECT_TRUE(Shows(half, normalShader));
}

} // namespace scene_dimmer_tests
