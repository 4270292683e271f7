// Shaders built from text sources, materials with their property names as
// text and script mapper entries naming their shaders: what the files hold
// (through dump), dump and build agreeing byte for byte, the engine reading
// the mapper back, and every refused description.
#include <gtest/gtest.h>

#include <memory>
#include <rapidjson/document.h>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentShaderTests
{
// The pass name matters: kUser borrows this pass as "Test/Base/MAIN", the shader name followed by
// the pass name.
const char kBase[] = "Shader \"Test/Base\" { SubShader { Pass { Name \"MAIN\" } } }\n";
// The shader that kUser's fallback "Alpha/Diffuse" is expected to end up at, although the two
// names differ.
const char kLegacyTarget[] = "Shader \"Transparent/Diffuse\" { SubShader { Pass { } } }\n";
// UsePass, then a legacy fallback name, then a dependency, the base named twice.
const char kUser[] = "Shader \"Test/User\" {\n"
                     "  SubShader { UsePass \"Test/Base/MAIN\" }\n"
                     "  Fallback \"Alpha/Diffuse\"\n"
                     "  Dependency \"BaseShader\" = \"Test/Base\"\n"
                     "}\n";
const char kSelf[] = "Shader \"Test/Self\" { SubShader { Pass { } } Fallback \"Test/Self\" }\n";
const char kBroken[] = "Shader \"Test/Broken\" {\n  SubShader {\n    Pass { ZTest Sideways }\n  }\n}\n";
// Valid syntax, but the fallback names a shader that no test file declares.
const char kUnknown[] = "Shader \"Test/Unknown\" { SubShader { Pass { } } Fallback \"Nowhere\" }\n";
// Declares the color, float and texture properties for which the material tests save values.
const char kTinted[] = "Shader \"Test/Tinted\" {\n"
                       "  Properties { _Color (\"Tint\", Color) = (1,1,1,1) _Shininess (\"Shine\", Float) = 0.5\n"
                       "    _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                       "  SubShader { Pass { } }\n"
                       "}\n";
// The unknown program is on the third line, which the expected message repeats.
const char kBadProgram[] = "Shader \"Test/BadProgram\" {\n SubShader { Pass {\n Program \"xp\" { } } } }\n";

// Writes the shader sources to a temporary folder once per suite and makes that folder the content
// source folder for each test. The helpers build a description and turn built bytes back into JSON
// for inspection.
class ContentShaderTest : public testing::Test
{
protected:
    // The derived refused-shader suite inherits this and runs it again for itself. Suites run one
    // after another, so a single static folder pointer serves both.
    static void SetUpTestSuite()
    {
        StartContentTestEngine();
        s_Folder = new TemporaryFolder("content-shaders");
        const std::pair<const char*, const char*> files[] = {
            {"base.shader", kBase},     {"legacy.shader", kLegacyTarget}, {"user.shader", kUser},
            {"self.shader", kSelf},     {"broken.shader", kBroken},       {"unknown.shader", kUnknown},
            {"program.shader", kBadProgram}, {"tinted.shader", kTinted}};
        // The length comes from strlen, so the terminating zero is not written to the file.
        for (const auto& [name, text] : files)
            WriteBytesToFile(text, SInt32(strlen(text)), AppendPathName(s_Folder->Path(), name));
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    // Set for each test so that the "source" paths in the descriptions can be plain file names.
    // TearDown replaces the setting, so later tests do not keep pointing at this folder.
    void SetUp() override { SetContentSourceFolder(s_Folder->Path()); }
    void TearDown() override { SetContentSourceFolder(""); }

    // For descriptions that should build: every reported error becomes a test failure. Tests that
    // expect a refusal call the builder directly and look at the errors themselves.
    bool Build(const EngineString& description, std::vector<UInt8>& bytes)
    {
        std::vector<EngineString> errors;
        const bool built = BuildSerializedFileInMemory(description, bytes, &errors);
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        return built;
    }
    // The file's objects as JSON, by local identifier.
    static std::map<int, rapidjson::Value*> Objects(rapidjson::Document& dump)
    {
        std::map<int, rapidjson::Value*> objects;
        // The pointers lead into the dump document and hold only while it lives unchanged. A
        // repeated identifier would replace the earlier entry, so checking the map's size also
        // shows that the identifiers differ.
        for (rapidjson::Value& object : dump["objects"].GetArray())
            objects[object["id"].GetInt()] = &object;
        return objects;
    }
    // Hands back both the text and its parsed form: the text can be built again or printed, the
    // document is for looking up values. Returns false if either the dump or the parsing fails.
    static bool Dump(const std::vector<UInt8>& bytes, EngineString& text, rapidjson::Document& dump)
    {
        if (!DumpSerializedFileBytes(bytes.data(), bytes.size(), text))
            return false;
        dump.Parse(text.c_str());
        return !dump.HasParseError();
    }
    // Keeps the stored order, so callers can check the order of dependencies as well as their
    // number. The object must have been dumped by its fields.
    static std::vector<int> DependencyIDs(const rapidjson::Value& object)
    {
        std::vector<int> ids;
        for (const rapidjson::Value& reference : object["fields"]["m_Dependencies"].GetArray())
            ids.push_back(reference["id"].GetInt());
        return ids;
    }

    // A pointer, so that the folder is created when a suite starts and removed when it ends, not
    // at program start and exit.
    static TemporaryFolder* s_Folder;
};
TemporaryFolder* ContentShaderTest::s_Folder = nullptr;

// Shader 4 is given a name in its fields that must lose against the one its text declares. Its
// dependencies, 2 and 3, are in the same file, where they can be found by name.
const char kThreeShaders[] = R"({"objects": [
  {"class": "Shader", "id": 2, "source": "base.shader"},
  {"class": "Shader", "id": 3, "source": "legacy.shader"},
  {"class": "Shader", "id": 4, "source": "user.shader", "fields": {"m_Name": "overridden"}},
  {"class": "Shader", "id": 5, "source": "self.shader"}]})";

TEST_F(ContentShaderTest, AShaderTakesItsTextDeclaredNameAndTheShadersItNames)
{
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Build(kThreeShaders, bytes));
    EngineString text;
    rapidjson::Document dump;
    ASSERT_TRUE(Dump(bytes, text, dump)) << text;
    std::map<int, rapidjson::Value*> objects = Objects(dump);
    ASSERT_EQ(objects.size(), 4u);
    const rapidjson::Value& user = (*objects[4])["fields"];
    // The declared name wins over "overridden" from the description.
    EXPECT_STREQ(user["m_Name"].GetString(), "Test/User");
    // The source text is stored unchanged, line breaks included.
    EXPECT_STREQ(user["m_Script"].GetString(), kUser);
    EXPECT_TRUE(user["m_ShaderIsBaked"].GetBool());
    // UsePass, fallback (through the legacy name), dependency: each shader once, in that order.
    EXPECT_EQ(DependencyIDs(*objects[4]), (std::vector<int>{2, 3}));
    EXPECT_EQ(DependencyIDs(*objects[2]), std::vector<int>{});
    // A fallback to its own name adds nothing.
    EXPECT_EQ(DependencyIDs(*objects[5]), std::vector<int>{});
    EXPECT_STREQ((*objects[2])["fields"]["m_Name"].GetString(), "Test/Base");
}

// Feeds the dump back in as a description. This covers references between shaders too, since
// shader 4 depends on 2 and 3.
TEST_F(ContentShaderTest, ADumpBuildsBackToTheSameBytes)
{
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Build(kThreeShaders, bytes));
    EngineString text;
    rapidjson::Document dump;
    ASSERT_TRUE(Dump(bytes, text, dump));
    std::vector<UInt8> again;
    ASSERT_TRUE(Build(text, again));
    EXPECT_EQ(again, bytes);
}

TEST_F(ContentShaderTest, MapperEntriesTakeTheDeclaredNameAndMaterialsNameTheirProperties)
{
    // Shows the short forms a description may use: a mapper entry is a lone shader identifier or a
    // pair with a name, and a map entry is a two-element array or an object with first and second.
    const EngineString description = R"({"objects": [
      {"class": "Shader", "id": 2, "source": "base.shader"},
      {"class": "Shader", "id": 3, "source": "legacy.shader"},
      {"class": "ScriptMapper", "id": 1, "fields": {"m_Shaders": {"m_ObjectToName": [2, [3, "Alias"]]}}},
      {"class": "Material", "id": 6, "fields": {"m_Name": "Tinted", "m_Shader": 2, "m_CustomRenderQueue": 3000,
        "m_SavedProperties": {
          "m_Floats": [["_Shininess", 0.25]],
          "m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0, "a": 1}}],
          "m_TexEnvs": [["_MainTex", {"m_Scale": {"x": 2, "y": 2}}]]}}}]})";
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Build(description, bytes));
    EngineString text;
    rapidjson::Document dump;
    ASSERT_TRUE(Dump(bytes, text, dump));
    std::map<int, rapidjson::Value*> objects = Objects(dump);
    const rapidjson::Value& entries = (*objects[1])["fields"]["m_Shaders"]["m_ObjectToName"];
    ASSERT_EQ(entries.Size(), 2u);
    EXPECT_EQ(entries[0]["first"]["id"].GetInt(), 2);
    // The entry was just the identifier 2, so its name comes from the text of base.shader. The
    // next entry brought its own name, which replaces the declared "Transparent/Diffuse".
    EXPECT_STREQ(entries[0]["second"].GetString(), "Test/Base");
    EXPECT_STREQ(entries[1]["second"].GetString(), "Alias");
    const rapidjson::Value& saved = (*objects[6])["fields"]["m_SavedProperties"];
    // Property names are plain strings in the description, but the dump shows each as an object
    // with a name member.
    EXPECT_STREQ(saved["m_Floats"][0]["first"]["name"].GetString(), "_Shininess");
    EXPECT_EQ(saved["m_Floats"][0]["second"].GetFloat(), 0.25f);
    EXPECT_STREQ(saved["m_Colors"][0]["first"]["name"].GetString(), "_Color");
    EXPECT_EQ(saved["m_Colors"][0]["second"]["g"].GetFloat(), 0.5f);
    EXPECT_STREQ(saved["m_TexEnvs"][0]["first"]["name"].GetString(), "_MainTex");
    EXPECT_EQ(saved["m_TexEnvs"][0]["second"]["m_Scale"]["x"].GetFloat(), 2.0f);
    EXPECT_EQ((*objects[6])["fields"]["m_CustomRenderQueue"].GetInt(), 3000);

    // The engine reads the mapper back with the names.
    PathNamePersistentManager manager(2);
    std::vector<void*> blocks{bytes.data()};
    // The file is passed as a single block, so its size must stay below one block before it is
    // opened.
    ASSERT_LT(bytes.size(), 102400u);
    ASSERT_TRUE(manager.OpenFileFromMemory("content/shaders.assets", blocks.data(), 0, UInt32(bytes.size())));
    Object* object = manager.ReadObject(manager.GetInstanceIDFromPathAndFileID("content/shaders.assets", 1));
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(object);
    ASSERT_NE(mapper, nullptr);
    std::vector<EngineString> names;
    // Collected in stored order, which must be the order of the entries in the description.
    for (const auto& [reference, name] : mapper->m_Shaders.GetObjectToName())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<EngineString>{"Test/Base", "Alias"}));
    DeleteObject(mapper);
}

// Every class the builder writes here, read by the engine: the values it holds, and the
// same objects written again by their own transfer giving the builder's bytes exactly.
TEST_F(ContentShaderTest, TheEngineReadsEveryObjectBackAndWritesTheSameBytes)
{
    // Some references point forward: the mapper comes before its shaders, and user.shader before
    // the two shaders it depends on. Name lookup must therefore not depend on the order of
    // objects.
    const EngineString description = R"({"objects": [
      {"class": "ScriptMapper", "id": 1, "fields": {"m_Shaders": {"m_ObjectToName": [2, [3, "Alias"]]}}},
      {"class": "Shader", "id": 2, "source": "tinted.shader"},
      {"class": "Shader", "id": 3, "source": "user.shader"},
      {"class": "Shader", "id": 4, "source": "base.shader"},
      {"class": "Shader", "id": 5, "source": "legacy.shader"},
      {"class": "Material", "id": 6, "fields": {"m_Name": "Tinted", "m_Shader": 2, "m_CustomRenderQueue": 3000,
        "m_ShaderKeywords": ["TINT_ON", "RIM"],
        "m_SavedProperties": {
          "m_Floats": [["_Shininess", 0.25]],
          "m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0, "a": 0.75}}],
          "m_TexEnvs": [["_MainTex", {"m_Scale": {"x": 2, "y": 3}, "m_Offset": {"x": 0.5, "y": 0}}]]}}}]})";
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Build(description, bytes));
    // Loaded shaders build their passes for a device.
    ScopedRecordingGfxDevice device;
    PathNamePersistentManager manager(2);
    std::vector<void*> blocks{bytes.data()};
    const EngineString path = "content/roundtrip.assets";
    ASSERT_TRUE(manager.OpenFileFromMemory(path, blocks.data(), 0, UInt32(bytes.size())));
    // Pairs each loaded object with its local identifier. Identifier n sits at index n - 1, and
    // the checks below count on that.
    std::vector<ContentLiveObject> objects;
    for (SInt32 local : {1, 2, 3, 4, 5, 6})
    {
        Object* object = manager.ReadObject(manager.GetInstanceIDFromPathAndFileID(path, local));
        ASSERT_NE(object, nullptr) << local;
        objects.push_back({local, object});
    }
    // Deletes the loaded objects on every way out from here on, including a failed ASSERT. It is
    // declared after the device, the manager and the list, so it runs while all three still exist.
    // Going backwards deletes the material before its shader and the mapper last.
    struct Cleanup
    {
        std::vector<ContentLiveObject>& objects;
        ~Cleanup()
        {
            for (auto it = objects.rbegin(); it != objects.rend(); ++it)
                DeleteObject(it->object);
        }
    } cleanup{objects};

    auto* mapper = dynamic_cast<ScriptMapper*>(objects[0].object);
    ASSERT_NE(mapper, nullptr);
    std::vector<std::pair<SInt32, EngineString>> entries;
    for (const auto& [reference, name] : mapper->m_Shaders.GetObjectToName())
        entries.emplace_back(reference.GetInstanceID(), name);
    // The mapper's references must lead to the same live shaders that were loaded separately,
    // which comparing instance IDs shows.
    EXPECT_EQ(entries, (std::vector<std::pair<SInt32, EngineString>>{{objects[1].object->GetInstanceID(), "Test/Tinted"},
                                                                     {objects[2].object->GetInstanceID(), "Alias"}}));

    auto* tinted = dynamic_cast<Shader*>(objects[1].object);
    auto* user = dynamic_cast<Shader*>(objects[2].object);
    ASSERT_NE(tinted, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_STREQ(tinted->GetName(), "Test/Tinted");
    EXPECT_EQ(tinted->GetScript(), EngineString(kTinted));
    EXPECT_TRUE(tinted->IsBaked());
    EXPECT_TRUE(tinted->GetDependencies().empty());
    EXPECT_STREQ(user->GetName(), "Test/User");
    EXPECT_EQ(user->GetScript(), EngineString(kUser));
    // The size is asserted before the elements are read. UsePass, fallback and dependency name
    // three shaders, but the base appears twice and is stored once.
    ASSERT_EQ(user->GetDependencies().size(), 2u);
    // The base comes first because UsePass names it first. Its local identifier 4 is at index 3;
    // the legacy shader, 5, is at index 4.
    EXPECT_EQ(user->GetDependencies()[0].GetInstanceID(), objects[3].object->GetInstanceID());
    EXPECT_EQ(user->GetDependencies()[1].GetInstanceID(), objects[4].object->GetInstanceID());

    auto* material = dynamic_cast<Material*>(objects[5].object);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Tinted");
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), tinted->GetInstanceID());
    EXPECT_EQ(material->GetCustomRenderQueue(), 3000);
    EXPECT_EQ(material->GetShaderKeywords(), (std::vector<EngineString>{"TINT_ON", "RIM"}));
    const VelmoPropertySheet& saved = material->GetSavedProperties();
    // Each map must hold exactly one entry before begin() is dereferenced.
    ASSERT_EQ(saved.m_Floats.size(), 1u);
    EXPECT_STREQ(saved.m_Floats.begin()->first.GetName(), "_Shininess");
    EXPECT_EQ(saved.m_Floats.begin()->second, 0.25f);
    ASSERT_EQ(saved.m_Colors.size(), 1u);
    EXPECT_STREQ(saved.m_Colors.begin()->first.GetName(), "_Color");
    const ColorRGBAf color = saved.m_Colors.begin()->second;
    // Comparing all four components as one vector makes a failure print the whole color.
    EXPECT_EQ(std::vector<float>({color.r, color.g, color.b, color.a}), std::vector<float>({1, 0.5f, 0, 0.75f}));
    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    EXPECT_STREQ(saved.m_TexEnvs.begin()->first.GetName(), "_MainTex");
    const VelmoTexEnv& env = saved.m_TexEnvs.begin()->second;
    // Scale x and y come first, then offset x and y. All but the last differ from the usual 1 and
    // 0, so a swapped or skipped member shows up.
    EXPECT_EQ(std::vector<float>({env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y}),
              std::vector<float>({2, 3, 0.5f, 0}));
    // The description gave no texture for this entry, so the reference must be empty.
    EXPECT_EQ(env.m_Texture.GetInstanceID(), 0);

    std::vector<UInt8> written;
    // Writes the live objects under their original local identifiers. Byte equality means the
    // builder lays out these classes just as the engine's own transfer does, so a field changed on
    // one side alone fails here.
    ASSERT_TRUE(BuildSerializedFileFromObjects(objects, {}, written));
    EXPECT_EQ(written, bytes);
}

// One refused description. The name becomes part of the test's name, so it must be unique and made
// only of letters, digits or underscores.
struct RefusedShaderCase
{
    const char* name;
    const char* objects; // the description's objects
    const char* message; // part of the first error
};
// Inherits the shader fixture for its source files and source folder, and adds the case as a
// parameter.
class ContentShaderRefusedTest : public ContentShaderTest, public testing::WithParamInterface<RefusedShaderCase>
{
};
TEST_P(ContentShaderRefusedTest, IsReportedAndNothingIsWritten)
{
    const RefusedShaderCase& c = GetParam();
    // The case holds only the objects; the surrounding JSON is the same for all of them.
    const EngineString description = EngineString(R"({"objects": [)") + c.objects + "]}";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    LogCapture log;
    EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
    // A refused build must not leave partial output behind.
    EXPECT_TRUE(bytes.empty());
    ASSERT_FALSE(errors.empty());
    // Only a part of the first error is compared, so a case can leave out text such as the
    // temporary folder's path, which changes between runs.
    EXPECT_NE(errors[0].find(c.message), EngineString::npos) << errors[0];
}
// The cases cover errors in the shader text, names and files that cannot be found, misuse of the
// "source" key, and a mapper entry whose shader is not in the file. The lambda at the end labels
// each test with its case name instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentShaderRefusedTest,
    testing::Values(
        RefusedShaderCase{"SyntaxErrorWithItsLine", R"({"class": "Shader", "id": 1, "source": "broken.shader"})",
                          "broken.shader\" line 3: Parse error: syntax error"},
        RefusedShaderCase{"ErrorThatKeepsTheTree", R"({"class": "Shader", "id": 1, "source": "program.shader"})",
                          "program.shader\" line 3: Shader program had errors"},
        RefusedShaderCase{"UnknownShaderName", R"({"class": "Shader", "id": 1, "source": "unknown.shader"})",
                          "object 1 (Shader): no shader of this file is named \"Nowhere\""},
        RefusedShaderCase{"MissingFile", R"({"class": "Shader", "id": 1, "source": "absent.shader"})",
                          "cannot read"},
        RefusedShaderCase{"SourceNotAPath", R"({"class": "Shader", "id": 1, "source": 7})",
                          "\"source\" must be a path"},
        RefusedShaderCase{"SourceAndData", R"({"class": "Shader", "id": 1, "source": "base.shader", "data": "00"})",
                          "exclude each other"},
        RefusedShaderCase{"NotAShader", R"({"class": "GameObject", "id": 1, "source": "base.shader"})",
                          "\"source\" belongs to shaders"},
        RefusedShaderCase{"MapperEntryOfAnotherFile",
                          R"({"class": "ScriptMapper", "id": 1, "fields": {"m_Shaders": {"m_ObjectToName": [9]}}})",
                          "must be a shader of this file with a source"}),
    [](const testing::TestParamInfo<RefusedShaderCase>& info) { return std::string(info.param.name); });
} // namespace ContentShaderTests
