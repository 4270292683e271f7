// The shader and material bindings from managed code: the rows they
// register, property numbers, finding shaders by name, materials made by
// scripts and their property calls, the error shader behind a material
// without a shader, and receivers that are gone.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Bindings/ShadersScriptBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/ShaderCalls.h"
#include "ScriptApi/Rendering/Texture.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ScriptMaterial = VelmoEngine::Material;
using ScriptShader = VelmoEngine::Shader;
using VelmoEngine::Color;

namespace shadersscriptbindingstests
{
// The class declarations are added from a constructor so that a static object can do it. emplace
// leaves an entry that another test source has already put under the same class ID as it is.
struct ShaderClassesForScripts
{
    ShaderClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
        scenetest::TestClassDeclarations().emplace(kShaderClassID, &DeclareShadersClasses);
    }
};
// Constructed during static initialization, so both declarations are in the map before gtest runs
// a test.
ShaderClassesForScripts s_ShaderClasses;

// One property of each kind that the tests use: a colour, a number and a texture. The pass reads
// _Color and _MainTex, while _Shininess is declared but not used by the pass.
const char kPlainShader[] = R"(Shader "Test/Plain" {
  Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.5
    _MainTex ("Base", 2D) = "white" {}
  }
  SubShader { Pass { Color [_Color] SetTexture [_MainTex] { combine texture * primary } } }
})";
// Declares no properties, so a material on it has no _Color to read.
const char kDiffuseShader[] = R"(Shader "Diffuse" { SubShader { Pass { } } })";
const char kErrorShader[] = R"(Shader "Hidden/TestErrorShader" {
  Properties { _Color ("Tint", Color) = (1, 0, 1, 1) }
  SubShader { Pass { Color (1, 0, 1, 1) } }
})";

// The raised exception's class and message; empty when nothing was raised.
std::pair<std::string, std::string> Raised(const std::function<void()>& call)
{
    // Only managed exceptions are caught; another C++ exception passes through and fails the test.
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        return {std::string(thrown.GetException()->GetClass()->GetName()), thrown.GetException()->GetMessageUtf8()};
    }
    // Two empty strings. The tests expect an empty message as well, so it is the class name that
    // tells a raised NullReferenceException from a call that raised nothing.
    return {};
}

Ref<managed::String> S(const char* text)
{
    return managed::String::FromUtf8(text);
}

// The process's error shader, made once (its runtime form is shared process-wide).
class TestErrorShaderResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        // A request for another class or file name gets null, so the error shader is the only
        // built-in resource these tests have.
        if (classID != kShaderClassID || std::string(fileName) != "Internal-ErrorShader.shader")
            return nullptr;
        // The shader is kept across tests and is not in m_Made, so TearDown leaves it alone and
        // the next fixture gets the same object.
        if (m_Shader == nullptr)
        {
            m_Shader = CreateObjectFromCode<Shader>();
            m_Shader->SetHideFlags(13);
            // m_Shader is already set here, so a request for the error shader that arrives while
            // this text is parsed gets this object instead of making a second one.
            m_Shader->SetScript(kErrorShader);
        }
        return m_Shader;
    }

private:
    Shader* m_Shader = nullptr;
};
// Static because TearDown leaves the hook pointer installed; a fixture member would be gone while
// the hook still pointed at it.
TestErrorShaderResources s_ErrorShaderResources;

// Gives each test the script bindings, a recording device and an error shader, and deletes the
// native objects recorded in m_Made when the test ends.
class ShadersScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        InstallPropertyNameHooks();
        // Has to follow MonoTest::SetUp, since registration needs a started scripting runtime. It
        // runs again for each test, where the repeated call has no effect.
        RegisterShadersScriptBindings();
        SetBuiltinResourceHooks(&s_ErrorShaderResources);
        // Needs the hook installed just above. When it fails in SetUp, gtest skips the test body,
        // so the tests can dereference the error shader.
        ASSERT_NE(Shader::GetErrorShader(), nullptr);
    }
    void TearDown() override
    {
        // Newest first: a material is recorded after the shader it uses, so a list of shader and
        // then material deletes the material while its shader still exists.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteObject(*it);
        // The base goes last, so the objects are deleted while what its SetUp prepared is still
        // there.
        MonoTest::TearDown();
    }

    Shader& MakeShader(const char* text)
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        // Recorded before the text is parsed, so TearDown deletes the shader even when SetScript
        // throws.
        m_Made.push_back(shader);
        shader->SetScript(text);
        return *shader;
    }
    // The dynamic_cast turns a managed object of the wrong class into a null Ref, which then fails
    // the comparisons. Repeated calls for one native object give the same twin, so the tests
    // compare by identity.
    template<class R, class T>
    static Ref<R> TwinOf(T& object)
    {
        return Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(&object)));
    }
    // The cast is unchecked and the pointer is dereferenced at once, so use this only on a twin
    // whose m_CachedPtr is not null.
    template<class T>
    T& NativeOf(const Ref<ScriptMaterial>& twin)
    {
        return *static_cast<T*>(twin->m_CachedPtr);
    }
    // A script-made material; the test deletes it.
    Ref<ScriptMaterial> MaterialFor(Shader& shader)
    {
        Ref<ScriptMaterial> material = ScriptMaterial::Create(TwinOf<ScriptShader>(shader));
        EXPECT_NE(material->m_CachedPtr, nullptr);
        // EXPECT_NE lets the test go on after a failure, so the null check keeps a null pointer
        // out of m_Made.
        if (material->m_CachedPtr != nullptr)
            m_Made.push_back(static_cast<Object*>(material->m_CachedPtr));
        return material;
    }

    // gtest destroys the fixture's members after TearDown, so the recording device is still in
    // place while the objects in m_Made are deleted.
    ScopedRecordingGfxDevice m_Device;
    // An object that a test deletes itself must stay out of this list, or TearDown deletes it a
    // second time.
    std::vector<Object*> m_Made;
};

TEST_F(ShadersScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kShaderCalls), std::span<const EC::CallRow>(EC::kMaterialCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // ASSERT leaves the test on an unregistered row, so the dereference below gets a valid
            // pointer; the trace names the row.
            ASSERT_NE(signature, nullptr);
            // Compares the type_info objects and not their addresses, because one type may have
            // several type_info objects in a program.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(ShadersScriptBindingsTest, PropertyToIDIsTheInternedNameAndNullIsMinusOne)
{
    const int32_t color = ScriptShader::PropertyToID(S("_Color"));
    EXPECT_EQ(color, FastPropertyName("_Color").index);
    EXPECT_EQ(ScriptShader::PropertyToID(S("_Color")), color);
    EXPECT_NE(ScriptShader::PropertyToID(S("_color")), color); // names are case-sensitive
    // The two escaped bytes are one non-ASCII letter in UTF-8. The binding has to turn the managed
    // string back into the same bytes to reach the same interned name.
    EXPECT_EQ(ScriptShader::PropertyToID(S("_Farbe\xc3\xa4")), FastPropertyName("_Farbe\xc3\xa4").index);
    EXPECT_EQ(ScriptShader::PropertyToID(nullptr), -1);
}

TEST_F(ShadersScriptBindingsTest, FindAnswersTheMappedShaderThroughLegacyNamesOrNull)
{
    Shader& plain = MakeShader(kPlainShader);
    Shader& diffuse = MakeShader(kDiffuseShader);
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(mapper, nullptr);
    // The names are put into the mapper by hand; creating a shader from text does not list it
    // there.
    mapper->m_Shaders.Add(ShaderReference(&plain), "Test/Plain");
    mapper->m_Shaders.Add(ShaderReference(&diffuse), "Diffuse");

    EXPECT_EQ(ScriptShader::Find(S("Test/Plain")).Get(), TwinOf<ScriptShader>(plain).Get());
    // The leading space belongs to the legacy spelling. Only "Diffuse" was added, so the lookup
    // has to translate the name to find it.
    EXPECT_EQ(ScriptShader::Find(S(" Diffuse")).Get(), TwinOf<ScriptShader>(diffuse).Get());
    EXPECT_EQ(ScriptShader::Find(S("No Such Shader")).Get(), nullptr);
    EXPECT_EQ(ScriptShader::Find(nullptr).Get(), nullptr);
    // The mapper outlives this test, while TearDown deletes both shaders; emptying the map keeps
    // later lookups from meeting their entries.
    mapper->m_Shaders = NameToObjectMap();
}

TEST_F(ShadersScriptBindingsTest, ScriptMadeMaterialsTakeTheShaderOrTheSourcesValues)
{
    Shader& plain = MakeShader(kPlainShader);
    Ref<ScriptMaterial> material = MaterialFor(plain);
    Material& native = NativeOf<Material>(material);
    EXPECT_EQ(native.GetShader(), &plain);
    // A material made from a shader takes over the shader's name, as Material::CreateForShader
    // does.
    EXPECT_STREQ(native.GetName(), "Test/Plain");
    EXPECT_EQ(native.GetHideFlags(), 0);
    EXPECT_EQ(material->get_shader().Get(), TwinOf<ScriptShader>(plain).Get());

    // The shader's default is 0.5, so finding 0.75 in the copy shows that the value came from the
    // source material and not from a sheet freshly built from the shader.
    material->SetFloat(S("_Shininess"), 0.75f);
    Ref<ScriptMaterial> copy = ScriptMaterial::Create(material);
    ASSERT_NE(copy->m_CachedPtr, nullptr);
    // This material did not come from MaterialFor, so it has to be recorded by hand.
    m_Made.push_back(&NativeOf<Material>(copy));
    EXPECT_EQ(NativeOf<Material>(copy).GetShader(), &plain);
    EXPECT_FLOAT_EQ(NativeOf<Material>(copy).GetFloat(FastPropertyName("_Shininess").index), 0.75f);
    // The native copy must lead back to the managed object that created it, not to a second twin.
    EXPECT_EQ(GetOrCreateScriptingObject(&NativeOf<Material>(copy)), copy.Get());
}

TEST_F(ShadersScriptBindingsTest, CreatingFromNothingRaisesAndMakesNoMaterial)
{
    const std::pair<std::string, std::string> nullReference("NullReferenceException", "");
    // New allocates without running a constructor. Ctor is called separately, so the object can
    // still be inspected after the constructor has raised.
    Ref<ScriptMaterial> fromShader = managed::New<ScriptMaterial>();
    EXPECT_EQ(Raised([&] { fromShader->Ctor(Ref<ScriptShader>()); }), nullReference);
    Ref<ScriptMaterial> fromMaterial = managed::New<ScriptMaterial>();
    EXPECT_EQ(Raised([&] { fromMaterial->Ctor(Ref<ScriptMaterial>()); }), nullReference);
    // An instance ID of 0 shows that no native material was attached before the exception.
    EXPECT_EQ(fromShader->m_InstanceID, 0);
    EXPECT_EQ(fromMaterial->m_InstanceID, 0);
}

TEST_F(ShadersScriptBindingsTest, PropertyCallsReachTheMaterial)
{
    Shader& plain = MakeShader(kPlainShader);
    Ref<ScriptMaterial> material = MaterialFor(plain);
    Material& native = NativeOf<Material>(material);

    material->set_color(Color(0.5f, 0.25f, 0.125f, 1.0f));
    const Color color = material->get_color();
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.g, 0.25f);
    EXPECT_FLOAT_EQ(color.b, 0.125f);
    // A missing property reads as (0, 0, 0, 0), so its alpha sets it apart from opaque black.
    const Color missing = material->GetColor(S("_NotThere"));
    EXPECT_EQ(missing.a, 0.0f);

    EXPECT_TRUE(material->HasProperty(S("_Shininess")));
    EXPECT_FALSE(material->HasProperty(S("_NotThere")));
    material->SetFloat(S("_NotThere"), 2.0f); // lives in the sheet only
    EXPECT_TRUE(material->HasProperty(S("_NotThere")));

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    m_Made.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    material->set_mainTexture(TwinOf<VelmoEngine::Texture>(*texture));
    EXPECT_EQ(material->get_mainTexture().Get(), GetOrCreateScriptingObject(texture));
    // Material::GetTexture reads the saved values and not the sheet, so this checks the other
    // place that a texture write has to reach.
    EXPECT_EQ(native.GetTexture(FastPropertyName("_MainTex").index), texture);
    material->SetTexture(S("_MainTex"), nullptr);
    EXPECT_EQ(material->get_mainTexture().Get(), nullptr);

    material->set_mainTextureScale(VelmoEngine::Vector2(2.0f, 3.0f));
    const VelmoEngine::Vector2 scale = material->GetTextureScale(S("_MainTex"));
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.y, 3.0f);
    // An unknown texture answers the neutral scale (1, 1), not zero.
    const VelmoEngine::Vector2 unknown = material->GetTextureScale(S("_Unknown"));
    EXPECT_EQ(unknown.x, 1.0f);
    EXPECT_EQ(unknown.y, 1.0f);

    // A queue of 0 or more overrides the shader's own, so both getters give 3000; -1 hands the
    // choice back to the shader.
    material->set_renderQueue(3000);
    EXPECT_EQ(native.GetCustomRenderQueue(), 3000);
    EXPECT_EQ(native.GetActualRenderQueue(), 3000);
    material->set_renderQueue(-1);
    EXPECT_EQ(native.GetCustomRenderQueue(), -1);

    VelmoEngine::Matrix4x4 matrix = VelmoEngine::Matrix4x4::get_identity();
    matrix.m03 = 7.0f;
    // The shader does not declare _Rotation. The matrix goes into the sheet under that name, and
    // HasProperty finds it there.
    material->SetMatrix(S("_Rotation"), matrix);
    EXPECT_TRUE(native.HasProperty(FastPropertyName("_Rotation").index));
}

// The record members called by name through their declarations answer what the C++ members answer, for a known
// and a missing property.
TEST_F(ShadersScriptBindingsTest, RecordMembersByNameAnswerAsTheMembers)
{
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    Shader& plain = MakeShader(kPlainShader);
    Ref<ScriptMaterial> material = MaterialFor(plain);
    material->set_color(Color(0.5f, 0.25f, 0.125f, 0.75f));
    material->SetTextureScale(S("_MainTex"), VelmoEngine::Vector2(2.0f, 3.0f));
    // _Color is known to GetColor, _MainTex to GetTextureScale, and _NotThere to neither, so both
    // calls meet a known name and a missing one.
    for (const char* name : {"_MainTex", "_Color", "_NotThere"})
    {
        SCOPED_TRACE(name);
        const managed::Value property[] = {managed::Value::FromObject(S(name))};
        EXPECT_EQ(CallForBytes(material.Get(), "GetColor", property), BytesOf(material->GetColor(S(name))));
        EXPECT_EQ(CallForBytes(material.Get(), "GetTextureScale", property),
                  BytesOf(material->GetTextureScale(S(name))));
    }
    const std::vector<std::byte> color = CallForBytes(material.Get(), "get_color", {});
    ASSERT_FALSE(color.empty());
    EXPECT_EQ(color, BytesOf(material->get_color()));

    // All four components differ from the colour set earlier, so a setter call that did nothing
    // cannot pass.
    Color set(0.125f, 1.0f, 0.5f, 1.0f);
    const managed::Value value[] = {managed::testing::RecordArg(set)};
    ASSERT_TRUE(managed::testing::FindDeclared(material->GetClass(), "set_color", value)->Invoke(material.Get(), value));
    EXPECT_EQ(BytesOf(material->get_color()), BytesOf(set));
}

TEST_F(ShadersScriptBindingsTest, ColorOfAShaderWithoutTheMainColourIsTheMissingPropertysValue)
{
    Shader& diffuse = MakeShader(kDiffuseShader);
    Ref<ScriptMaterial> material = MaterialFor(diffuse);
    const Color color = material->get_color();
    EXPECT_EQ(color.r, 0.0f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 0.0f);
    // Asked after the read above, so it also shows that reading a missing colour does not add it
    // to the sheet.
    EXPECT_FALSE(material->HasProperty(S("_Color")));
}

TEST_F(ShadersScriptBindingsTest, ANullShaderLeavesTheMaterialWithTheErrorShader)
{
    Shader& plain = MakeShader(kPlainShader);
    Ref<ScriptMaterial> material = MaterialFor(plain);
    material->set_shader(nullptr);
    // The stored reference is really empty; it is get_shader that puts the error shader in its
    // place.
    EXPECT_EQ(NativeOf<Material>(material).GetShaderPPtr().GetInstanceID(), 0);
    EXPECT_EQ(material->get_shader().Get(), TwinOf<ScriptShader>(*Shader::GetErrorShader()).Get());
    material->set_shader(TwinOf<ScriptShader>(plain));
    EXPECT_EQ(material->get_shader().Get(), TwinOf<ScriptShader>(plain).Get());
}

TEST_F(ShadersScriptBindingsTest, CallsOnADestroyedMaterialRaise)
{
    Shader& plain = MakeShader(kPlainShader);
    // Made without MaterialFor because the test deletes the material itself, and an entry in
    // m_Made would make TearDown delete it again.
    Ref<ScriptMaterial> material = ScriptMaterial::Create(TwinOf<ScriptShader>(plain));
    DeleteObject(static_cast<Object*>(material->m_CachedPtr));
    const std::pair<std::string, std::string> nullReference("NullReferenceException", "");
    // The managed twin is still alive here and only its native object is gone. A property setter,
    // an object getter and a plain value setter all have to notice that.
    EXPECT_EQ(Raised([&] { material->SetFloat(S("_Shininess"), 1.0f); }), nullReference);
    EXPECT_EQ(Raised([&] { material->get_shader(); }), nullReference);
    EXPECT_EQ(Raised([&] { material->set_renderQueue(1); }), nullReference);
}
} // namespace shadersscriptbindingstests
