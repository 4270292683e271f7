// The small scene components on the real engine: removal by either message, the plug-in message log, a world
// rotation held under a turning parent, the pulsing grey on the game clock with its three refusals, and the
// high-resolution texture by device class.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Quality.h"
#include "Game/Scene/SceneComponents.h"

#include "Platform/Plugins/PluginFake.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <string>
#include <vector>

namespace scene_components_tests {

using managed::Ref;
namespace ve = VelmoEngine;
namespace ec = VelmoEngine::EngineCall;
namespace GS = Game::GameStrings;

Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// The lambdas registered as engine calls capture nothing, so the tests pass values to them, and
// get the load count back, through these variables. They outlive each fixture object, so a test
// has to set the ones it relies on before stepping.
float s_Clock = 0.0f;
int s_Loads = 0;
int32_t s_Generation = 0;

// A shader with the main colour and texture, so the material keeps what is written to them.
const char* const kColourShader =
    "Shader \"Test/PulseColour\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1)"
    " _MainTex (\"Base\", 2D) = \"white\" {} }"
    " SubShader { Pass { Color [_Color] } } }";

// Shared fixture for the components below. The makers build engine objects directly and note their
// instance ids in m_Natives, which TearDown uses to delete them.
class SceneComponentsTest : public Game::Tests::GameLevelTest
{
protected:
    void TearDown() override
    {
        // Ids are kept rather than pointers: an object that is already gone looks up as null and
        // is skipped instead of being deleted twice. This runs before the base class takes its own
        // part down.
        for (SInt32 id : m_Natives)
            if (::Object* object = ::Object::IDToPointer(id))
                DeleteObject(object);
        m_Natives.clear();
        GameLevelTest::TearDown();
    }

    // An engine material: of a shader with the default colour property (coloured 0.2, 0.3, 0.4), else of none.
    Ref<ve::Material> MakeMaterial(bool withColour)
    {
        ::Shader* shader = nullptr;
        if (withColour)
        {
            shader = static_cast<::Shader*>(ProduceObject(::Shader::kClassID, 0, kMemShader, 0));
            // The script gives the shader its properties, so it is set before the material is
            // created for that shader.
            shader->SetScript(EngineString(kColourShader));
            m_Natives.push_back(shader->GetInstanceID());
        }
        ::Material* native = ::Material::CreateForShader(shader, 0);
        m_Natives.push_back(native->GetInstanceID());
        Ref<ve::Material> material = managed::New<ve::Material>();
        // The managed wrapper must be tied to the engine material before set_color below can reach
        // it.
        BindScriptingObject(material.Get(), native);
        if (withColour)
            material->set_color(ve::Color(0.2f, 0.3f, 0.4f, 1.0f));
        return material;
    }
    // A mesh renderer showing the material; without one, a renderer holding no material at all.
    Ref<ve::Renderer> MakeRenderer(const Ref<ve::GameObject>& object, const Ref<ve::Material>& material)
    {
        Ref<ve::Renderer> renderer = Add<ve::MeshRenderer>(object);
        // An empty array, not an array with a null entry, is what leaves the renderer with no
        // material at all.
        if (material)
            renderer->set_material(material);
        else
            renderer->set_sharedMaterials(ve::Renderer::MaterialArray::Create(0));
        return renderer;
    }

    std::vector<SInt32> m_Natives;
};

// ---- DestroyOnEvent, PluginMessageLogger --------------------------------------------------------------------

TEST_F(SceneComponentsTest, EitherHandlerCalledByNameRemovesTheObject)
{
    for (const char* handler : {"DestroyNow", "OnFinished"})
    {
        SCOPED_TRACE(handler);
        Ref<ve::GameObject> object = MakeGameObject("Puff");
        Add<Game::DestroyOnEvent>(object);
        // One frame passes before the message so that the component has started, and one after it,
        // because the removal is only checked once that frame is through.
        Step();
        object->SendMessage(Str(handler));
        Step();
        EXPECT_TRUE(ve::IsNone(object));
    }
}

TEST_F(SceneComponentsTest, APluginsPostedMessageIsLoggedBehindThePrefixOnTheNextFrame)
{
    Ref<ve::GameObject> object = MakeGameObject("PluginListener");
    Add<Game::PluginMessageLogger>(object);
    // The message finds its receiver by object name, so this text must match the name given to
    // MakeGameObject above.
    ASSERT_TRUE(plugins::PostMessage("PluginListener", "OnPluginMessage", "{\"signedIn\":true}"));
    // Posting only queues the message: nothing may be in the log until the next Step delivers it.
    EXPECT_FALSE(log.Contains("signedIn"));
    Step();
    EXPECT_TRUE(log.Contains(std::string(GS::kPluginLogPrefix) + "{\"signedIn\":true}"));
    // Sent by name directly, an empty text logs the prefix alone.
    log.Clear();
    // SendMessage calls the handler at once, so no Step is needed before the check. The log was
    // cleared first, otherwise the prefix from the earlier message would satisfy it.
    object->SendMessage(Str("OnPluginMessage"), Ref<managed::Object>(Str("")));
    EXPECT_TRUE(log.Contains(std::string(GS::kPluginLogPrefix)));
}

// ---- KeepWorldRotation --------------------------------------------------------------------------------------

TEST_F(SceneComponentsTest, UnderATurningParentTheWorldRotationStaysAndThePositionFollows)
{
    Ref<ve::GameObject> parent = MakeGameObject("Turntable");
    Ref<ve::GameObject> label = MakeChild(parent, "Label");
    label->get_transform()->set_localPosition(ve::Vector3(1.0f, 0.0f, 0.0f));
    label->get_transform()->set_rotation(ve::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    Add<Game::KeepWorldRotation>(label);
    // The component gets its first frame before the reference rotation is read and before the
    // parent starts to turn.
    Step();
    const ve::Quaternion held = label->get_transform()->get_rotation();

    for (int i = 0; i < 3; ++i)
    {
        // Three turns of 30 degrees make 90. A label that merely followed its parent would end at
        // 120 degrees instead of 30, and the dot product below would be about 0.71 rather than 1.
        parent->get_transform()->Rotate(0.0f, 0.0f, 30.0f);
        Step();
    }
    const ve::Quaternion now = label->get_transform()->get_rotation();
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::fabs(ve::Quaternion::Dot(now, held)), 1.0f, 1e-5f);
    // The parent has turned 90 degrees about z: the label went round with it.
    const ve::Vector3 position = label->get_transform()->get_position();
    EXPECT_NEAR(position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(position.y, 1.0f, 1e-5f);
}

// ---- PulsingMaterial ----------------------------------------------------------------------------------------

TEST_F(SceneComponentsTest, AtSpeedTwoTheGreyIsFullAtAnEighthAndFiveEighthsOfASecond)
{
    Ref<ve::GameObject> object = MakeGameObject("Glow");
    Ref<ve::Renderer> renderer = MakeRenderer(object, MakeMaterial(true));
    Ref<Game::PulsingMaterial> pulse = Add<Game::PulsingMaterial>(object);
    pulse->speed = 2.0f;
    Step();
    ASSERT_TRUE(pulse->valid);
    // The clock is replaced only after the start-up frame; from here on the pulse sees exactly the
    // times in the rows.
    ec::RegisterEngineCall(ec::Time_get_time, [] { return s_Clock; });
    struct Row
    {
        float time;
        float grey;
    };
    // The rows fit 0.5 + 0.5 * sin(2 * pi * speed * time). At speed 2 a cycle lasts half a second:
    // 0.125 s is a quarter cycle, giving 1, and 0.375 s is three quarters, giving 0. The last row
    // is 24 whole cycles and a quarter, so the grey must still be right after many cycles.
    for (const Row& row : {Row{0.125f, 1.0f}, Row{0.375f, 0.0f}, Row{0.625f, 1.0f}, Row{0.875f, 0.0f},
                           Row{1.0f, 0.5f}, Row{12.125f, 1.0f}})
    {
        SCOPED_TRACE(row.time);
        s_Clock = row.time;
        Step();
        const ve::Color colour = renderer->get_material()->get_color();
        EXPECT_NEAR(colour.r, row.grey, 1e-4f);
        EXPECT_NEAR(colour.g, row.grey, 1e-4f);
        EXPECT_NEAR(colour.b, row.grey, 1e-4f);
        EXPECT_EQ(colour.a, 1.0f);
    }
}

TEST_F(SceneComponentsTest, AtATimeScaleOfZeroTheGreyStandsStill)
{
    Ref<ve::GameObject> object = MakeGameObject("Glow");
    Ref<ve::Renderer> renderer = MakeRenderer(object, MakeMaterial(true));
    Add<Game::PulsingMaterial>(object);
    Step(2);
    const float moving = renderer->get_material()->get_color().r;
    Step();
    // Shows that the grey does change from frame to frame here; without this, the equality below
    // would also hold for a pulse that never ran.
    EXPECT_NE(renderer->get_material()->get_color().r, moving);

    ve::Time::set_timeScale(0.0f);
    Step();
    // The reference is read after one frame at scale zero, then compared exactly, since a stopped
    // clock must give the very same value.
    const float held = renderer->get_material()->get_color().r;
    Step(5);
    EXPECT_EQ(renderer->get_material()->get_color().r, held);
    // The time scale is global, so it is put back. The checks above are EXPECTs, which do not
    // leave the test, so this line is reached even when one fails.
    ve::Time::set_timeScale(1.0f);
}

TEST_F(SceneComponentsTest, AMissingRendererMaterialOrPropertyIsReportedOnceAndLeavesItInert)
{
    struct Row
    {
        const char* what;
        bool renderer;
        bool material;
        std::string expected;
    };
    // The name _GlowTint is set in every row, yet the first two expect the renderer or material
    // message: the missing property is reported only when both of the others are present.
    const std::vector<Row> rows = {
        {"no renderer", false, false, std::string(GS::kPulseNoRenderer)},
        {"no material", true, false, std::string(GS::kPulseNoMaterial)},
        {"no property", true, true,
         std::string(GS::kPulseNoPropertyPrefix) + "_GlowTint" + std::string(GS::kPulseNoPropertySuffix)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row counts its own reports, so entries from the row before must not remain.
        log.Clear();
        Ref<ve::GameObject> object = MakeGameObject("Glow");
        Ref<ve::Material> material = row.material ? MakeMaterial(true) : nullptr;
        if (row.renderer)
            MakeRenderer(object, material);
        Ref<Game::PulsingMaterial> pulse = Add<Game::PulsingMaterial>(object);
        pulse->propertyName = Str("_GlowTint");
        // Three frames, so that a report repeated on every frame would be counted more than once.
        Step(3);
        EXPECT_FALSE(pulse->valid);
        // The text is dereferenced on the next line, so a null one has to end the test here.
        ASSERT_TRUE(pulse->errorText);
        EXPECT_EQ(pulse->errorText->ToUtf8(), row.expected);
        int reports = 0;
        for (const auto& entry : log.Entries())
            reports += entry.message.find(row.expected) != std::string::npos ? 1 : 0;
        EXPECT_EQ(reports, 1);
        if (material)
        {
            // Only the last row has a material. Its red is still the 0.2 from MakeMaterial, so the
            // refused pulse has written nothing to the main colour either.
            EXPECT_NEAR(ve::As<ve::Renderer>(object->get_renderer())->get_material()->get_color().r, 0.2f, 1e-6f);
        }
    }
}

// ---- HighResTexture -----------------------------------------------------------------------------------------

class HighResTextureTest : public SceneComponentsTest
{
protected:
    void SetUp() override
    {
        SceneComponentsTest::SetUp();
        s_Loads = 0;
        ec::RegisterEngineCall(ec::iPhone_get_generation, [] { return s_Generation; });
        // Counts each load and then passes it on to the fixture's fake, so the resources
        // registered below are still found.
        ec::RegisterEngineCall(ec::Resources_Load, [](const managed::String* path, managed::Object* type) {
            ++s_Loads;
            return Game::Tests::fake::ResourcesLoad(path, type);
        });
        standard = ve::Texture2D::Create(4, 4);
        sharp = ve::Texture2D::Create(8, 8);
        SetResource("Textures/Board@2x", sharp);
        // This path does resolve, but to a text asset, which separates the wrong-type case from
        // the missing one.
        SetResource("Textures/Notes", Ref<managed::Object>(MakeTextAsset("not a texture", "Notes")));
    }

    // The texture the object's material shows after start-up.
    Ref<ve::Texture> Shown(const char* path)
    {
        Ref<ve::GameObject> object = MakeGameObject("Board");
        Ref<ve::Material> material = MakeMaterial(true);
        // The material starts with the standard texture, so getting that one back means no swap
        // took place.
        material->set_mainTexture(standard);
        Ref<ve::Renderer> renderer = MakeRenderer(object, material);
        Ref<Game::HighResTexture> swap = Add<Game::HighResTexture>(object);
        // The path is set before the first Step, because the swap happens at start-up. A null path
        // stays null and is a separate case from an empty string.
        swap->resourcePath = path != nullptr ? Str(path) : nullptr;
        Step();
        return renderer->get_material()->get_mainTexture();
    }

    Ref<ve::Texture2D> standard;
    Ref<ve::Texture2D> sharp;
};

TEST_F(HighResTextureTest, AHighEndDeviceShowsTheResourcesTextureUnlessItIsMissingOrNoTexture)
{
    s_Generation = 0;  // an unknown model counts as high-end
    EXPECT_EQ(Shown("Textures/Board@2x").Get(), sharp.Get());
    EXPECT_EQ(Shown("Textures/Missing@2x").Get(), standard.Get());
    EXPECT_EQ(Shown("Textures/Notes").Get(), standard.Get());
    // One load for each of the three paths, including the two that left the standard texture in
    // place.
    EXPECT_EQ(s_Loads, 3);
    EXPECT_EQ(Shown(nullptr).Get(), standard.Get());
    EXPECT_EQ(Shown("").Get(), standard.Get());
    // The count has not moved: a null or empty path is turned away before any load is tried.
    EXPECT_EQ(s_Loads, 3);
}

TEST_F(HighResTextureTest, ALowEndDeviceNeverLoadsAnything)
{
    s_Generation = 7;
    // Confirms the premise first. If this generation counted as high-end, the checks below would
    // fail for a reason unrelated to the component.
    ASSERT_FALSE(Game::Quality::IsHighEndDevice());
    // The same path gives the sharp texture on a high-end device, so only the device class can
    // account for the standard one here.
    EXPECT_EQ(Shown("Textures/Board@2x").Get(), standard.Get());
    EXPECT_EQ(s_Loads, 0);
}

} // namespace scene_components_tests
