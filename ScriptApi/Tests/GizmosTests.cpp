#include "ScriptApi/Rendering/Gizmos.h"
#include "ScriptApi/Rendering/GizmosCalls.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;

namespace {

namespace ec = EngineCall;

// What each engine call received, as text, in call order.
std::vector<std::string> g_GizmoCalls;

// A null pointer becomes the word null instead of being read. std::to_string writes six decimals,
// so 4.5 appears as 4.500000 in the expected texts.
std::string GizmoArgText(const Vector3* v)
{
    return v ? "(" + std::to_string(v->x) + "," + std::to_string(v->y) + "," + std::to_string(v->z) + ")" : "null";
}

// Must run before the members under test, since it empties the log and puts the recorders in
// place. The lambdas capture nothing and reach the log through its namespace-scope variable.
void RecordGizmoCalls()
{
    g_GizmoCalls.clear();
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_CALL_DrawLine, [](const Vector3* from, const Vector3* to) {
        g_GizmoCalls.push_back("DrawLine " + GizmoArgText(from) + " " + GizmoArgText(to));
    });
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_CALL_DrawWireSphere, [](const Vector3* center, float radius) {
        g_GizmoCalls.push_back("DrawWireSphere " + GizmoArgText(center) + " " + std::to_string(radius));
    });
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_CALL_DrawWireCube, [](const Vector3* center, const Vector3* size) {
        g_GizmoCalls.push_back("DrawWireCube " + GizmoArgText(center) + " " + GizmoArgText(size));
    });
    // Writes the flag as a word, so the log shows the third argument although callers of DrawIcon
    // pass only two.
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_CALL_DrawIcon,
                           [](const Vector3* center, const managed::String* name, bool allowScaling) {
                               g_GizmoCalls.push_back("DrawIcon " + GizmoArgText(center) + " " +
                                                 (name ? name->ToUtf8() : std::string("null")) +
                                                 (allowScaling ? " scaled" : " fixed"));
                           });
    // Red and alpha alone are logged; a mix-up of green and blue would not show here.
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_set_color, [](const Color* value) {
        g_GizmoCalls.push_back("color " + std::to_string(value->r) + "," + std::to_string(value->a));
    });
    // Two elements stand for the whole matrix: m03 and m33, the ones the test sets itself.
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_set_matrix, [](const Matrix4x4* value) {
        g_GizmoCalls.push_back("matrix " + std::to_string(value->m03) + "," + std::to_string(value->m33));
    });
}

} // namespace

// Each member hands its arguments to its engine call by pointer; the icon always scales.
TEST(GizmosApi, MembersPassTheirArgumentsToTheEngine)
{
    RegisterEngineApiImage();
    RecordGizmoCalls();
    Gizmos::set_color(Color(0.25f, 0.5f, 0.75f, 0.5f));
    Gizmos::DrawLine(Vector3(1.0f, 2.0f, 3.0f), Vector3(-1.0f, 0.0f, 4.5f));
    Gizmos::DrawWireSphere(Vector3(0.0f, 1.0f, 0.0f), 2.5f);
    Gizmos::DrawWireCube(Vector3(1.0f, 1.0f, 1.0f), Vector3(2.0f, 3.0f, 4.0f));
    Gizmos::DrawIcon(Vector3(0.0f, 0.0f, 5.0f), managed::String::FromUtf8("Spawn.png"));
    // A null icon name has to arrive at the engine call as null, not as an empty text or an
    // exception.
    Gizmos::DrawIcon(Vector3(0.0f, 0.0f, 0.0f), nullptr);
    Matrix4x4 moved;
    moved.m03 = 7.0f;
    moved.m33 = 1.0f;
    Gizmos::set_matrix(moved);
    // The inputs are exact binary fractions such as 0.25 and 4.5, so their six-decimal texts carry
    // no rounding noise.
    const std::vector<std::string> expected = {
        "color 0.250000,0.500000",
        "DrawLine (1.000000,2.000000,3.000000) (-1.000000,0.000000,4.500000)",
        "DrawWireSphere (0.000000,1.000000,0.000000) 2.500000",
        "DrawWireCube (1.000000,1.000000,1.000000) (2.000000,3.000000,4.000000)",
        "DrawIcon (0.000000,0.000000,5.000000) Spawn.png scaled",
        "DrawIcon (0.000000,0.000000,0.000000) null scaled",
        "matrix 7.000000,1.000000",
    };
    // Comparing the whole vector also catches a missing, repeated or reordered call.
    EXPECT_EQ(g_GizmoCalls, expected);
}

// The class scripts see: static, its four drawing methods and two write-only properties. Declared into a scratch
// image while the engine API image does not declare it itself.
TEST(GizmosApi, DeclaresTheDrawingMethodsAndWriteOnlyProperties)
{
    RegisterEngineApiImage();
    // ClassOf gives null while the class is undeclared. The check keeps it from being declared a
    // second time when the API image already has it.
    if (!managed::ClassOf<Gizmos>())
        DeclareGizmos(managed::Image::Register("GizmosApiTests"));
    const managed::Class* klass = managed::ClassOf<Gizmos>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->GetFullName(), "VelmoEngine.Gizmos");
    const struct
    {
        const char* name;
        int parameters;
    } methods[] = {{"DrawLine", 2}, {"DrawWireSphere", 2}, {"DrawWireCube", 2}, {"DrawIcon", 2}};
    for (const auto& m : methods)
        EXPECT_NE(klass->FindMethod(m.name, m.parameters, managed::kMethodStaticOnly), nullptr) << m.name;
    // Parameter indexes start at zero, so 1 is the radius, which must be declared as a single.
    EXPECT_EQ(klass->FindMethod("DrawWireSphere", 2, managed::kMethodStaticOnly)->GetParameterClass(1),
              managed::GetCoreClasses().single);
    for (const char* name : {"color", "matrix"})
    {
        const managed::Property* property = klass->FindProperty(name);
        ASSERT_NE(property, nullptr) << name;
        // A null getter is what makes the property write-only.
        EXPECT_EQ(property->GetGetter(), nullptr) << name;
        // An assertion that stops the test, because the setters are dereferenced after the loop.
        ASSERT_NE(property->GetSetter(), nullptr) << name;
    }
    EXPECT_EQ(klass->FindProperty("color")->GetSetter()->GetParameterClass(0), managed::ClassOf<Color>());
    EXPECT_EQ(klass->FindProperty("matrix")->GetSetter()->GetParameterClass(0), managed::ClassOf<Matrix4x4>());
}
