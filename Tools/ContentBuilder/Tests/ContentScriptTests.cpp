// Script components through the builder in a process that starts scripting
// as velmo-content does: GUI styles and rectangle offsets given as objects of
// their serialized fields (references inside by local identifier), read back
// by the engine into the native records behind the managed wrappers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

namespace contentscripttest
{
using managed::Array;
using managed::Ref;
constexpr uint32_t kPublic = managed::kFieldPublic;
// The image name ties three places together: the scripts are declared in an image registered under
// it, scripting is started with it, and the descriptions name it with ".dll" added as
// m_AssemblyName.
constexpr const char* kImage = "ContentTestScripts";

// Covers the field kinds under test: a plain integer, a style, a rectangle offset and an array of
// styles. The last three are managed wrappers whose values live in native records.
class StyledScript : public VelmoEngine::MonoBehaviour
{
    // The namespace and class name here must match m_Namespace and m_ClassName of the MonoScript
    // object in kDescription, and the field names must match its MonoBehaviour keys.
    VELMO_SCRIPT("ContentTests", StyledScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Count, m_Style, m_Padding, m_Styles)
    int32_t m_Count = 0;
    Ref<VelmoEngine::GUIStyle> m_Style;
    Ref<VelmoEngine::RectOffset> m_Padding;
    Ref<Array<Ref<VelmoEngine::GUIStyle>>> m_Styles;
};

// A data asset: a script of its own over ScriptableObject, an object of no game object.
class TuningAsset : public VelmoEngine::ScriptableObject
{
    // As with StyledScript, these names have to agree with the MonoScript object and the field
    // keys in the data asset test's description.
    VELMO_SCRIPT("ContentTests", TuningAsset, VelmoEngine::ScriptableObject)
    VELMO_FIELDS(kPublic, names, fallback, enabled)
    Ref<Array<Ref<managed::String>>> names;
    Ref<managed::String> fallback;
    bool enabled = false;
};

// A texture (28) and a font (128) by class ID: their classes are not built yet.
const char* kDescription = R"({"objects": [
  {"class": "MonoScript", "id": 1, "fields": {"m_ClassName": "StyledScript", "m_Namespace": "ContentTests",
    "m_AssemblyName": "ContentTestScripts.dll"}},
  {"class": "GameObject", "id": 2, "fields": {"m_Component": [[4, 3], [114, 4]]}},
  {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
  {"class": 28, "id": 5, "data": ""},
  {"class": 128, "id": 6, "data": ""},
  {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Script": 1, "m_Count": 3,
    "m_Style": {"m_Name": "title", "m_FontSize": 14, "m_WordWrap": true, "m_Normal": {"m_Background": 5,
      "m_TextColor": {"r": 1, "g": 0.5, "b": 0, "a": 1}}, "m_Border": {"m_Left": 2, "m_Bottom": 4}},
    "m_Padding": {"m_Top": 5},
    "m_Styles": [{"m_Name": "a"}, {"m_Font": {"id": 6}}]}}
]})";

// Reaches the native style behind a managed wrapper. Both the wrapper and its m_Ptr must be
// non-null, and the reference is good only as long as that native record exists.
GUIStyle& NativeOf(const Ref<VelmoEngine::GUIStyle>& style) { return *static_cast<GUIStyle*>(style->m_Ptr); }
} // namespace contentscripttest

using namespace contentscripttest;

// Prepares the process for the script tests: the engine's image and the test classes are
// registered first, then scripting is started with the test image's name. Returns false when the
// temporary folder cannot be made or scripting does not start.
bool StartContentTestScripting()
{
    VelmoEngine::RegisterEngineApiImage(); // the scripts' parent classes
    managed::DeclareScriptClasses<StyledScript, TuningAsset>(managed::Image::Register(kImage));
    // Static because the exit handler uses it long after this function has returned. It is
    // constructed before the handler is registered, so the handler runs before the string is
    // destroyed.
    static EngineString s_Folder;
    s_Folder = MakeTemporaryFolder("content-tests");
    if (s_Folder.empty())
        return false;
    // Registered only once the path is known not to be empty, so the removal at exit has a real
    // folder to work on.
    std::atexit([] { RemoveTemporaryFolder(s_Folder); });
    LogCapture quiet; // the start-up's console lines
    if (!StartContentBuilderScripting(AppendPathName(s_Folder, "Data"), {kImage}))
        return false;
    // Reached only when scripting has started.
    RegisterIMGUIScriptBindings();
    return true;
}

// Follows one description through the whole chain: build to memory, load through a persistent
// manager, inspect the native records, then dump the bytes, build the dump and compare.
TEST(ContentScriptTest, GUIStylesAndOffsetsBuildReadBackAndDumpToTheSameBytes)
{
    StartContentTestEngine();
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
    // after a successful build.
    ASSERT_TRUE(BuildSerializedFileInMemory(kDescription, bytes, &errors)) << errors[0];

    std::unique_ptr<PathNamePersistentManager> manager = std::make_unique<PathNamePersistentManager>(2);
    // The file is handed over as pointers 102400 bytes apart. A file of 250000 bytes would give
    // three, at 0, 102400 and 204800. They point into bytes, which is therefore left unchanged
    // while the manager is in use.
    std::vector<void*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 102400)
        blocks.push_back(bytes.data() + at);
    const EngineString path = "content/styled.level";
    ASSERT_TRUE(manager->OpenFileFromMemory(path, blocks.data(), 0, static_cast<UInt32>(bytes.size())));
    LogCapture log;
    // Local identifier 4 is the MonoBehaviour. The manager turns the path and local identifier
    // into an instance ID, and reading that ID loads the object.
    auto* behaviour = dynamic_cast<MonoBehaviour*>(manager->ReadObject(manager->GetInstanceIDFromPathAndFileID(path, 4)));
    ASSERT_NE(behaviour, nullptr);
    auto* script = dynamic_cast<StyledScript*>(behaviour->GetInstance());
    // A null instance means no managed object of this class stands behind the component; the
    // captured console text is shown to help find out why.
    ASSERT_NE(script, nullptr) << log.Console();
    EXPECT_EQ(script->m_Count, 3);
    ASSERT_TRUE(script->m_Style.Get() != nullptr && script->m_Style->m_Ptr != nullptr);
    const GUIStyle& style = NativeOf(script->m_Style);
    EXPECT_EQ(style.m_Name, "title");
    EXPECT_EQ(style.m_FontSize, 14);
    EXPECT_TRUE(style.m_WordWrap);
    EXPECT_TRUE(style.m_RichText); // not named: the default style's
    // The description's local identifier 5 must have become the instance ID of that object in the
    // same file. Comparing IDs does not need the texture itself to be loaded.
    EXPECT_EQ(style.m_Normal.m_Background.GetInstanceID(), manager->GetInstanceIDFromPathAndFileID(path, 5));
    EXPECT_EQ(style.m_Normal.m_TextColor.g, 0.5f);
    EXPECT_EQ(style.m_Border.m_Left, 2);
    EXPECT_EQ(style.m_Border.m_Bottom, 4);
    ASSERT_TRUE(script->m_Padding.Get() != nullptr && script->m_Padding->m_Ptr != nullptr);
    EXPECT_EQ(static_cast<RectOffset*>(script->m_Padding->m_Ptr)->m_Top, 5);
    ASSERT_TRUE(script->m_Styles.Get() != nullptr && script->m_Styles->GetLength() == 2);
    EXPECT_EQ(NativeOf((*script->m_Styles)[0]).m_Name, "a");
    // An element's members not named are zero, not the default style's.
    EXPECT_FALSE(NativeOf((*script->m_Styles)[0]).m_RichText);
    // The second element names only its font, which checks that references are also resolved
    // inside array elements.
    EXPECT_EQ(NativeOf((*script->m_Styles)[1]).m_Font.GetInstanceID(), manager->GetInstanceIDFromPathAndFileID(path, 6));
    // The instance IDs come from the manager, so this runs before it is reset. Objects that were
    // not loaded give null and are skipped; the component goes first and its script last.
    for (SInt32 local : {4, 3, 2, 1})
        if (Object* object = Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, local)))
            DeleteObject(object);
    manager.reset();

    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    // A few nested values must appear under their field names, which shows that the script's data
    // was decoded and not left as raw bytes.
    for (const char* shown : {R"("m_FontSize": 14)", R"("m_Background": {)", R"("m_Top": 5)", R"("m_WordWrap": true)"})
        EXPECT_NE(text.find(shown), EngineString::npos) << shown << "\n" << text;
    std::vector<UInt8> rebuilt;
    ASSERT_TRUE(BuildSerializedFileInMemory(text, rebuilt, &errors)) << errors[0];
    // Equal bytes mean the dump lost nothing, including the values the description left to
    // defaults.
    EXPECT_EQ(rebuilt, bytes);
}

// The engine would read a texture field naming a transform as null.
TEST(ContentScriptTest, ScriptFieldReferenceToAnotherClassIsRefused)
{
    StartContentTestEngine();
    EngineString description = kDescription;
    const EngineString texture = R"("m_Background": 5)";
    // Points the background at object 3, the Transform, and leaves the rest of the valid
    // description alone, so the build should report exactly one error. The text searched for must
    // match kDescription to the letter, spaces included.
    description.replace(description.find(texture), texture.size(), R"("m_Background": 3)");
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    LogCapture log;
    EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
    ASSERT_EQ(errors.size(), 1u);
    // The message has to give the dotted path down to the nested field, the class found and the
    // class expected.
    EXPECT_NE(errors[0].find("object 4 (MonoBehaviour): field m_Style.m_Normal.m_Background: bad reference: object 3 "
                             "is a Transform, not a Texture2D"),
              EngineString::npos)
        << errors[0];
}

// A data asset's fields go through its script's type tree like a component's; it reads back as the data-asset
// class, never woken as a behaviour of a game object.
TEST(ContentScriptTest, DataAssetFieldsBuildAndReadBackAsTheScriptableObject)
{
    StartContentTestEngine();
    // The component names no game object: m_GameObject is 0. The asset's own name goes in m_Name,
    // next to the script's three fields.
    const char* description = R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_ClassName": "TuningAsset", "m_Namespace": "ContentTests",
        "m_AssemblyName": "ContentTestScripts.dll"}},
      {"class": "MonoBehaviour", "id": 2, "fields": {"m_GameObject": 0, "m_Enabled": 1, "m_Script": 1,
        "m_Name": "Tuning", "names": ["Main", "Hud"], "fallback": "EN", "enabled": true}}
    ]})";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(description, bytes, &errors)) << errors[0];

    std::unique_ptr<PathNamePersistentManager> manager = std::make_unique<PathNamePersistentManager>(2);
    // One pointer is passed for the whole file, which fits as long as the file is no longer than
    // the 102400-byte block spacing used in the first test.
    void* block = bytes.data();
    const EngineString path = "content/tuning.assets";
    ASSERT_TRUE(manager->OpenFileFromMemory(path, &block, 0, static_cast<UInt32>(bytes.size())));
    LogCapture log;
    auto* behaviour = dynamic_cast<MonoBehaviour*>(manager->ReadObject(manager->GetInstanceIDFromPathAndFileID(path, 2)));
    ASSERT_NE(behaviour, nullptr);
    // Tells a data asset from a behaviour: the type must follow from the script's ScriptableObject
    // parent, although the stored object is a MonoBehaviour.
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeScriptableObjectDerived);
    EXPECT_EQ(behaviour->GetName(), EngineString("Tuning"));
    auto* asset = dynamic_cast<TuningAsset*>(behaviour->GetInstance());
    ASSERT_NE(asset, nullptr) << log.Console();
    ASSERT_TRUE(asset->names.Get() != nullptr && asset->names->GetLength() == 2);
    EXPECT_EQ((*asset->names)[0]->ToUtf8(), "Main");
    EXPECT_EQ((*asset->names)[1]->ToUtf8(), "Hud");
    ASSERT_TRUE(asset->fallback.Get() != nullptr);
    EXPECT_EQ(asset->fallback->ToUtf8(), "EN");
    EXPECT_TRUE(asset->enabled);
    // Only the asset and its script exist in this file, and both are deleted while the manager can
    // still translate their identifiers.
    for (SInt32 local : {2, 1})
        if (Object* object = Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, local)))
            DeleteObject(object);
    manager.reset();

    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    EXPECT_NE(text.find(R"("fallback": "EN")"), EngineString::npos) << text;
    std::vector<UInt8> rebuilt;
    ASSERT_TRUE(BuildSerializedFileInMemory(text, rebuilt, &errors)) << errors[0];
    EXPECT_EQ(rebuilt, bytes);
}
