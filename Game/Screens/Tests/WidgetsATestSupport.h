/*
 * Builds menu panels, materials and textures on real engine objects and turns their state into
 * plain values a test can compare. The probe button lists the kinds it receives, and the ring, row
 * and column panels are instantiated over it and declared in the test script image. The fixture
 * creates its materials on one shader made on demand, remembers what it made in one list and tears
 * it down in a fixed order. Static helpers convert between managed arrays and vectors, and the
 * point comparison prints both points when it fails.
 */
#pragma once
// The widgets' fixture: the real engine (Game/Tests' level fixture), a probe button and the three panel layouts
// over it, and a renderer with a material whose colour the tests read.

#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Screens/Widgets/ColumnMenuPanel.h"
#include "Game/Screens/Widgets/ItemButtonBase.h"
#include "Game/Screens/Widgets/RingMenuPanel.h"
#include "Game/Screens/Widgets/RowMenuPanel.h"

#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace widgets_a_tests {

using managed::Ref;
using VelmoEngine::Vector3;
namespace ve = VelmoEngine;

// A button that records the kinds it was handed.
class ProbeButton : public Game::ItemButtonBase
{
    VELMO_SCRIPT("ScreenTests", ProbeButton, Game::ItemButtonBase)

public:
    void SetKind(int32_t value) override
    {
        // The base call keeps GetKind answering for the probe. The list adds what GetKind cannot
        // tell: a button never handed a kind has an empty list, one handed 0 has one entry.
        ItemButtonBase::SetKind(value);
        handed.push_back(value);
    }
    std::vector<int32_t> handed;
};

class ProbeRing : public Game::RingMenuPanel<ProbeButton>
{
    VELMO_SCRIPT("ScreenTests", ProbeRing, Game::RingMenuPanel<ProbeButton>)
};
class ProbeRow : public Game::RowMenuPanel<ProbeButton>
{
    VELMO_SCRIPT("ScreenTests", ProbeRow, Game::RowMenuPanel<ProbeButton>)
};
class ProbeColumn : public Game::ColumnMenuPanel<ProbeButton>
{
    VELMO_SCRIPT("ScreenTests", ProbeColumn, Game::ColumnMenuPanel<ProbeButton>)
};

// An inline variable is a single object however many sources include this header, so the four
// classes are registered once, during static initialisation.
inline monotest::ScriptImageRegistration s_WidgetProbes(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<ProbeButton, ProbeRing, ProbeRow, ProbeColumn>(image);
});

// A shader with a colour and a main texture, so that its materials keep what is written to them.
inline constexpr const char* kWidgetShader =
    "Shader \"Test/Widgets\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = "
    "\"white\" {} } SubShader { Pass { } } }";

class WidgetsTest : public Game::Tests::GameLevelTest
{
protected:
    void TearDown() override
    {
        // IsSome skips an object that the test has already destroyed.
        for (const Ref<ve::Object>& made : m_Made)
            if (ve::IsSome(made))
                ve::Object::DestroyImmediate(made);
        m_Made.clear();
        GameLevelTest::TearDown();
        // The shader goes last, after the materials created from it and the base teardown.
        if (m_Shader != nullptr)
            DeleteObject(m_Shader);
        m_Shader = nullptr;
    }

    // A renderer with a material of its own on the object, white.
    Ref<ve::Material> GiveMaterial(const Ref<ve::GameObject>& object)
    {
        // Made on the first call and shared by the test's later materials; a test without
        // materials never makes one.
        if (m_Shader == nullptr)
        {
            m_Shader = static_cast<::Shader*>(ProduceObject(::Shader::kClassID, 0, kMemShader, 0));
            m_Shader->SetScript(EngineString(kWidgetShader));
        }
        Ref<ve::Renderer> renderer = Add<ve::MeshRenderer>(object);
        Ref<ve::Material> material = managed::New<ve::Material>();
        // The managed material has to be bound to its native one before the renderer and the
        // colour setter use it.
        BindScriptingObject(material.Get(), ::Material::CreateForShader(m_Shader, 0));
        renderer->set_material(material);
        material->set_color(ve::Color(1.0f, 1.0f, 1.0f, 1.0f));
        m_Made.push_back(material);
        return material;
    }
    // A texture destroyed with the test.
    Ref<ve::Texture> MakeTexture()
    {
        Ref<ve::Texture> texture = ve::Texture2D::Create(2, 2);
        m_Made.push_back(texture);
        return texture;
    }
    std::vector<Ref<ve::Object>> m_Made;
    ::Shader* m_Shader = nullptr;
    static float AlphaOf(const Ref<ve::GameObject>& object)
    {
        // The object must have been through GiveMaterial or have its own renderer and material:
        // neither is checked for null here.
        return managed::As<ve::Renderer>(object->get_renderer())->get_material()->get_color().a;
    }
    static std::vector<Vector3> Points(const Ref<managed::Array<Vector3>>& array)
    {
        // A null array and an empty one both give an empty vector, so a test that must tell them
        // apart checks the reference itself.
        std::vector<Vector3> points;
        if (array)
            for (const Vector3& p : *array)
                points.push_back(p);
        return points;
    }
    static Ref<managed::Array<Vector3>> Array(const std::vector<Vector3>& points)
    {
        Ref<managed::Array<Vector3>> array = managed::Array<Vector3>::Create(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = points[i];
        return array;
    }
};

// Within a float's rounding of the expected point.
inline ::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    // Each axis is compared on its own, so an error of the full tolerance on all three still
    // passes. A NaN coordinate fails, because its comparison is false.
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

} // namespace widgets_a_tests
