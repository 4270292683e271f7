// The material and shader classes' managed code: names turned into property numbers (the texture-scale pair
// passes the name itself), the fixed main colour and main texture names, the constructors' engine calls, and the
// members the image declares.
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/ShaderCalls.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace material_tests {

// Log of the engine calls in the order they arrive. The fakes are captureless lambdas, so what
// they share has to live at namespace scope, and SetUp empties it before each test.
std::vector<std::string> s_Calls;
std::map<std::string, int32_t> s_IDs;  // the fake's interned names
// The object the fake Shader_Find hands back. It is null after SetUp, which stands for a shader
// that was not found.
Ref<managed::Object> s_Found;

std::string Text(const managed::String* text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}

// Stands in for the engine's name table: the first new name gets 100, the next 101, and a known
// name gets its old number again. It writes nothing to s_Calls, so lookups are visible only
// through s_IDs and the numbers in the other records.
int32_t FakePropertyToID(const managed::String* name)
{
    if (!name)
        return -1;
    // The size is read before the insertion, so an empty map yields 0 + 100 = 100. When the name
    // is already there, emplace leaves the entry alone and returns it, and the new number is
    // dropped.
    auto [it, added] = s_IDs.emplace(name->ToUtf8(), int32_t(s_IDs.size()) + 100);
    return it->second;
}

Ref<managed::String> S(const char* text)
{
    return managed::String::FromUtf8(text);
}

// Gives each test the declared API image, empty records and a full set of fake engine calls. Most
// fakes log a short text holding just the argument parts the tests compare, so a changed format
// here means changing the expected lists too.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        s_Calls.clear();
        s_IDs.clear();
        s_Found = nullptr;
        ec::RegisterEngineCall(ec::Shader_PropertyToID, &FakePropertyToID);
        ec::RegisterEngineCall(ec::Shader_Find, [](const managed::String* name) {
            s_Calls.push_back("find " + Text(name));
            return s_Found;
        });
        ec::RegisterEngineCall(ec::Material_Internal_CreateWithShader, [](managed::Object*, managed::Object* shader) {
            s_Calls.push_back(std::string("create shader ") + (shader ? "set" : "null"));
        });
        ec::RegisterEngineCall(ec::Material_Internal_CreateWithMaterial, [](managed::Object*, managed::Object* source) {
            s_Calls.push_back(std::string("create copy ") + (source ? "set" : "null"));
        });
        // Green is the one channel logged, so the tests tell colours apart by it: Color(0, 2, 0,
        // 0) set under number 101 reads "color 101 2.000000".
        ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetColor,
                               [](managed::Object*, int32_t id, const Color* c) {
                                   s_Calls.push_back("color " + std::to_string(id) + " " + std::to_string(c->g));
                               });
        // The result travels back through the pointer. The four channels differ, so a test can
        // tell from one of them that the written colour came through.
        ec::RegisterEngineCall(ec::Material_GetColor, [](managed::Object*, int32_t id, Color* c) {
            s_Calls.push_back("get color " + std::to_string(id));
            *c = Color(0.25f, 0.5f, 0.75f, 1.0f);
        });
        ec::RegisterEngineCall(ec::Material_SetTexture, [](managed::Object*, int32_t id, managed::Object* texture) {
            s_Calls.push_back("texture " + std::to_string(id) + (texture ? " set" : " null"));
        });
        ec::RegisterEngineCall(ec::Material_GetTexture, [](managed::Object*, int32_t id) -> Ref<managed::Object> {
            s_Calls.push_back("get texture " + std::to_string(id));
            return nullptr;
        });
        // Takes the name itself where the other setters take a number. The x part is cut to an
        // int, so scales in the tests are whole numbers.
        ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetTextureScale,
                               [](managed::Object*, const managed::String* name, const Vector2* scale) {
                                   s_Calls.push_back("scale " + Text(name) + " " + std::to_string(int(scale->x)));
                               });
        // Logs the name and fills in two different values, so swapped x and y would be noticed.
        ec::RegisterEngineCall(ec::Material_Internal_GetTextureScale,
                               [](managed::Object*, const managed::String* name, Vector2* scale) {
                                   s_Calls.push_back("get scale " + Text(name));
                                   *scale = Vector2(3.0f, 4.0f);
                               });
        ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetMatrix,
                               [](managed::Object*, int32_t id, const Matrix4x4* m) {
                                   s_Calls.push_back("matrix " + std::to_string(id) + " " +
                                                     std::to_string(int(m->m00)));
                               });
        ec::RegisterEngineCall(ec::Material_SetFloat, [](managed::Object*, int32_t id, float value) {
            s_Calls.push_back("float " + std::to_string(id) + " " + std::to_string(int(value)));
        });
        // Answers true for 100 alone, which is the number of the first name a test interns.
        ec::RegisterEngineCall(ec::Material_HasProperty, [](managed::Object*, int32_t id) {
            s_Calls.push_back("has " + std::to_string(id));
            return id == 100;
        });
        ec::RegisterEngineCall(ec::Material_set_renderQueue, [](managed::Object*, int32_t queue) {
            s_Calls.push_back("queue " + std::to_string(queue));
        });
    }
};

// Mixes calls by name and by number on one material. The numbers in the expected list follow from
// the order in which names first appear, so moving or adding a call by name shifts the later ones.
TEST_F(MaterialTest, NamesBecomePropertyNumbersExceptForTheTextureScalePair)
{
    // Making a material this way logs no create call, which is why the expected list starts with
    // the float.
    Ref<Material> material = managed::New<Material>();
    material->SetFloat(S("_Shininess"), 7.0f);               // 100
    material->SetColor(S("_NotInTheShader"), Color(0, 2, 0, 0)); // 101: the identifier of any name
    // Passing a number skips the name lookup: 100 goes through as it is and s_IDs does not grow.
    material->SetColor(100, Color(0, 1, 0, 0));
    // The same name must give 100 again, the one number the fake answers with true.
    EXPECT_TRUE(material->HasProperty(S("_Shininess")));
    material->SetTexture(S("_BumpMap"), nullptr);            // 102
    EXPECT_EQ(material->GetTexture(S("_BumpMap")).Get(), nullptr);
    material->SetTextureScale(S("_Unknown"), Vector2(2, 2)); // the name unchanged, no number taken
    const Vector2 scale = material->GetTextureScale(S("_Unknown"));
    // Only m00 is logged, so that element is changed to 5 to tell this matrix from a plain
    // identity, which has 1 there.
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m00 = 5.0f;
    material->SetMatrix(S("_Rotation"), m);                  // 103
    material->SetMatrix(7, m);
    // A negative queue must reach the engine unchanged, with no clamping to zero.
    material->set_renderQueue(-1);
    EXPECT_EQ(scale.x, 3.0f);
    EXPECT_EQ(scale.y, 4.0f);
    // Four names were interned: _Shininess, _NotInTheShader, _BumpMap and _Rotation. A fifth would
    // mean that the texture-scale calls had looked up _Unknown.
    EXPECT_EQ(s_IDs.size(), 4u);
    EXPECT_EQ(s_Calls,
              (std::vector<std::string>{"float 100 7", "color 101 2.000000", "color 100 1.000000", "has 100",
                                        "texture 102 null", "get texture 102", "scale _Unknown 2",
                                        "get scale _Unknown", "matrix 103 5", "matrix 7 5", "queue -1"}));
}

// The shorthand members must end in the same engine calls as the general ones, with a name the
// caller never supplies.
TEST_F(MaterialTest, MainColourAndMainTextureUseTheirFixedNames)
{
    Ref<Material> material = managed::New<Material>();
    material->set_color(Color(0, 3, 0, 1));
    const Color c = material->get_color();
    material->set_mainTexture(nullptr);
    // The returned texture is ignored; the call matters for the record it leaves.
    material->get_mainTexture();
    material->set_mainTextureScale(Vector2(6, 1));
    // Looking up with at fails the test by an exception if the name was never asked for. It also
    // inserts nothing, so the count below stays meaningful.
    const int32_t color = s_IDs.at("_Color");
    const int32_t mainTex = s_IDs.at("_MainTex");
    // The main texture's scale adds no entry of its own, as it hands over the name and not a
    // number.
    EXPECT_EQ(s_IDs.size(), 2u);
    // Blue from the fake's fixed answer, showing that get_color returns what the engine wrote and
    // not the colour set before.
    EXPECT_EQ(c.b, 0.75f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"color " + std::to_string(color) + " 3.000000",
                                                 "get color " + std::to_string(color),
                                                 "texture " + std::to_string(mainTex) + " null",
                                                 "get texture " + std::to_string(mainTex), "scale _MainTex 6"}));
}

// The fixed name is kept, not its number: an engine whose numbering changed is asked again.
TEST_F(MaterialTest, MainTextureAsksForTheNumberOfItsNameEveryTime)
{
    Ref<Material> material = managed::New<Material>();
    material->get_mainTexture();  // 100
    // Renumbers behind the material's back: with _Other holding 100, the next new name gets 1 +
    // 100 = 101. A number remembered from the first call would still say 100.
    s_IDs.clear();
    s_IDs.emplace("_Other", 100);
    material->get_mainTexture();  // 101
    material->set_mainTexture(nullptr);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"get texture 100", "get texture 101", "texture 101 null"}));
}

// Covers each way to create a material plus the shader lookups. The log shows which overload ran,
// since the shader and the copy form reach different engine calls.
TEST_F(MaterialTest, ConstructorsAndFindCallTheEngine)
{
    Ref<Shader> shader = managed::New<Shader>();
    Ref<Material> fromShader = Material::Create(shader);
    Material::Create(fromShader);
    // An empty reference still has a type, so it picks the shader overload and arrives as null
    // without being rejected first.
    Material::Create(Ref<Shader>());
    EXPECT_EQ(Shader::Find(S("Nothing")).Get(), nullptr);
    s_Found = shader;
    // Compares the pointers: Find must return the very object the engine gave, not a wrapper or a
    // copy.
    EXPECT_EQ(Shader::Find(S("Diffuse")).Get(), shader.Get());
    // The fake may return any managed object, so Find has to check the type before handing it out
    // as a shader.
    s_Found = managed::New<Material>();  // not a shader: no result
    EXPECT_EQ(Shader::Find(S("Odd")).Get(), nullptr);
    // The null name goes through to the engine call, and -1 is the fake's own answer to it.
    EXPECT_EQ(Shader::PropertyToID(nullptr), -1);
    EXPECT_EQ(Shader::PropertyToID(S("_A")), Shader::PropertyToID(S("_A")));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"create shader set", "create copy set", "create shader null",
                                                 "find Nothing", "find Diffuse", "find Odd"}));
}

// Looks the members up by name and parameter count, the way a caller without the C++ types would.
// A failed lookup prints the member's name.
TEST_F(MaterialTest, TheImageDeclaresTheMembersWithTheirRecordResults)
{
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* material = image->FindClass("VelmoEngine", "Material");
    const managed::Class* shader = image->FindClass("VelmoEngine", "Shader");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(material->GetParent(), image->FindClass("VelmoEngine", "Object"));
    struct Member
    {
        const managed::Class* klass;
        const char* name;
        int parameters;
        bool declared;
    };
    // The constructor row is satisfied by either one-argument overload; the next test tells the
    // two apart.
    for (const Member& m : {Member{shader, "Find", 1, true}, Member{shader, "PropertyToID", 1, true},
                            Member{material, ".ctor", 1, true}, Member{material, "get_shader", 0, true},
                            Member{material, "set_shader", 1, true}, Member{material, "get_mainTexture", 0, true},
                            Member{material, "set_mainTextureScale", 1, true}, Member{material, "SetColor", 2, true},
                            Member{material, "SetTexture", 2, true}, Member{material, "GetTexture", 1, true},
                            Member{material, "SetTextureScale", 2, true}, Member{material, "SetMatrix", 2, true},
                            Member{material, "SetFloat", 2, true}, Member{material, "HasProperty", 1, true},
                            Member{material, "set_renderQueue", 1, true}, Member{material, "get_color", 0, true},
                            Member{material, "GetColor", 1, true}, Member{material, "GetTextureScale", 1, true}})
        EXPECT_EQ(m.klass->FindMethod(m.name, m.parameters) != nullptr, m.declared) << m.name;
}

// Walks the declared methods and invokes each constructor with an argument that fits it, so both
// overloads are reached through their metadata and not through a C++ call.
TEST_F(MaterialTest, TheDeclaredConstructorPicksItsOverloadByArgument)
{
    const managed::Class* material = managed::ClassOf<Material>();
    Ref<Material> made = managed::New<Material>();
    Ref<Shader> shader = managed::New<Shader>();
    Ref<Material> source = managed::New<Material>();
    int calls = 0;
    for (const managed::Method& method : material->GetMethods())
    {
        if (method.GetName() != ".ctor")
            continue;
        // Both constructors share a name and a parameter count; the class of the first parameter
        // is what separates them.
        const bool takesShader = method.GetParameterClass(0) == managed::ClassOf<Shader>();
        // Both branches are converted to an object reference, because a conditional expression
        // needs one common type.
        const managed::Value argument = managed::Value::FromObject(takesShader ? Ref<managed::Object>(shader)
                                                                              : Ref<managed::Object>(source));
        // The span points at the local argument and does not own it, so the value has to outlive
        // the call.
        EXPECT_TRUE(method.Invoke(made.Get(), std::span<const managed::Value>(&argument, 1)));
        ++calls;
    }
    EXPECT_EQ(calls, 2);
    // Two records for two invocations: each constructor reached the engine once, and the three
    // objects made with New added nothing.
    EXPECT_EQ(s_Calls.size(), 2u);
}

} // namespace material_tests
