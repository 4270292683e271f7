// Script components written by the content builder from a JSON description
// of their script's fields, read by the engine into the managed instance, and
// dumped back as JSON that builds the same bytes.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentClass.h"

namespace scriptfieldcontenttest
{
using managed::Array;
using managed::Ref;
constexpr uint32_t kPublic = managed::kFieldPublic;
// Also written out in the script asset's m_Namespace in Description and in the expected
// "ContentTests.Mood" error, so all three must change together.
constexpr const char* kNamespace = "ContentTests";

enum class Mood : int32_t
{
    Calm,
    // A value that differs from its position in the enum: storing the index of "Angry", 1, instead
    // of its value, 5, would be noticed.
    Angry = 5,
};

// The nested class of m_Item and m_Items. It joins a value, a string and an engine reference, so
// that each is also checked below the top level and inside an array.
class Item : public managed::Object
{
public:
    int32_t m_Count = 0;
    Ref<managed::String> m_Label;
    Ref<VelmoEngine::GameObject> m_Owner;
};

// One field for each kind of value the builder can write. Construct is registered as ".ctor" and
// sets m_Unnamed to 9, a value that must not turn up in the built file.
class FieldsScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT(kNamespace, FieldsScript, VelmoEngine::MonoBehaviour)
    VELMO_METHOD_AS(Construct, ".ctor")
    VELMO_FIELDS(kPublic, m_Int, m_Float, m_Flag, m_Text, m_Mood, m_Position, m_Tint, m_Area, m_Target, m_Numbers,
        m_Names, m_Item, m_Items, m_Byte, m_Mask, m_Rotation, m_Bytes, m_Curve, m_Double, m_Corner, m_Matrix, m_Box,
        m_Shade, m_Flags, m_Texts, m_Path, m_Gradient, m_Unnamed)
    void Construct() { m_Unnamed = 9; }
    int32_t m_Int = 0;
    float m_Float = 0;
    bool m_Flag = false;
    Ref<managed::String> m_Text;
    Mood m_Mood = Mood::Calm;
    VelmoEngine::Vector3 m_Position;
    VelmoEngine::Color m_Tint;
    VelmoEngine::Rect m_Area;
    Ref<VelmoEngine::Transform> m_Target;
    Ref<Array<int32_t>> m_Numbers;
    Ref<managed::List<Ref<managed::String>>> m_Names;
    Ref<Item> m_Item;
    Ref<Array<Ref<Item>>> m_Items;
    uint8_t m_Byte = 0;
    // Described in JSON by the member name m_Bits but read through m_Mask on the script side.
    VelmoEngine::LayerMask m_Mask;
    VelmoEngine::Quaternion m_Rotation;
    Ref<Array<uint8_t>> m_Bytes;
    Ref<VelmoEngine::AnimationCurve> m_Curve;
    double m_Double = 0;
    VelmoEngine::Vector2 m_Corner;
    VelmoEngine::Matrix4x4 m_Matrix;
    VelmoEngine::Bounds m_Box;
    // Given in JSON as a single number: 4278190335 is 0xFF0000FF, with red in the lowest byte and
    // alpha in the highest, so r and a are 255 and g is 0.
    VelmoEngine::Color32 m_Shade;
    Ref<Array<bool>> m_Flags;
    Ref<Array<Ref<managed::String>>> m_Texts;
    Ref<managed::List<VelmoEngine::Vector3>> m_Path;
    // Not named in kFields, like m_Unnamed. The built file must still hold data for it, because
    // the layout comes from the script class and not from the description.
    Ref<VelmoEngine::Gradient> m_Gradient;
    int32_t m_Unnamed = 0;
};

// The builder checks descriptions against these registered names, for fields as well as for enum
// values written as text.
static monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::ClassBuilder<Mood>(image, kNamespace, "Mood").EnumValue("Calm", Mood::Calm).EnumValue("Angry", Mood::Angry);
    managed::ClassBuilder<Item>(image, kNamespace, "Item", managed::kClassSerializable)
        .Field<&Item::m_Count>("m_Count", kPublic)
        .Field<&Item::m_Label>("m_Label", kPublic)
        .Field<&Item::m_Owner>("m_Owner", kPublic);
    managed::DeclareScriptClasses<FieldsScript>(image);
});

// Local identifiers of the file.
constexpr SInt32 kScriptLocal = 1;
// These must match the ids written out in Description, which contains them as plain text.
constexpr SInt32 kGameObjectLocal = 2;
constexpr SInt32 kTransformLocal = 3;
constexpr SInt32 kBehaviourLocal = 4;

// The file: the script asset, a game object with a Transform and the script
// component whose fields are given by fields (a JSON object's members).
std::string Description(const std::string& fields)
{
    // The references use local ids: the second number of each m_Component pair, m_GameObject and
    // m_Script all name objects of this same file. The separating comma is added only if fields is
    // not empty, so that the JSON stays valid without any.
    return R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_Name": "FieldsScript", "m_ClassName": "FieldsScript",
        "m_Namespace": "ContentTests", "m_AssemblyName": "TestScripts.dll"}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": "Holder", "m_Component": [[4, 3], [114, 4]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1)" +
           (fields.empty() ? "" : ", " + fields) + "}}]}";
}

// Names every field except m_Gradient and m_Unnamed. Several values are partial, such as {"w": 1},
// to cover members left out, and references appear in both accepted forms, a plain id and {"id":
// 2}.
const char* kFields = R"("m_Int": -7, "m_Float": 2.5, "m_Flag": true, "m_Text": "hello", "m_Mood": "Angry",
    "m_Position": {"x": 1, "y": 2, "z": 3}, "m_Tint": {"r": 1, "g": 0.5, "b": 0.25, "a": 1},
    "m_Area": {"x": 1, "y": 2, "width": 30, "height": 40}, "m_Target": {"id": 3},
    "m_Numbers": [4, 5, 6], "m_Names": ["a", "bc"],
    "m_Item": {"m_Count": 3, "m_Label": "inner", "m_Owner": 2},
    "m_Items": [{"m_Count": 1}, {"m_Count": 2, "m_Label": "second", "m_Owner": {"id": 2}}],
    "m_Byte": 7, "m_Mask": {"m_Bits": 6}, "m_Rotation": {"w": 1}, "m_Bytes": [1, 2, 3],
    "m_Curve": {"m_Curve": [{"time": 0, "value": 1, "inSlope": 0, "outSlope": 0}]},
    "m_Double": 0.125, "m_Corner": {"y": -1}, "m_Matrix": {"e00": 1, "e12": 7, "e33": 1},
    "m_Box": {"m_Center": {"x": 1}, "m_Extent": {"z": 2}}, "m_Shade": {"rgba": 4278190335},
    "m_Flags": [true, false, true], "m_Texts": ["x", "", "yz"], "m_Path": [{"x": 1}, {"y": 2}])";

// Maps a null string to "(null)", so a comparison with "" passes for an empty string but not for a
// missing one.
std::string Text(const Ref<managed::String>& text) { return text.Get() != nullptr ? text->ToUtf8() : "(null)"; }

class ScriptFieldContentTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterEngineContentClasses();
        // Has to be read before InitPersistentManager, after which a manager exists in either
        // case. TearDown then cleans up only a manager that this fixture brought in.
        m_OwnsPersistentManager = GetPersistentManagerPtr() == nullptr;
        InitPersistentManager();
    }
    void TearDown() override
    {
        // Runs while the manager still exists, since IDOf asks it for the ids. An empty m_Path
        // means the test built no file, so there is nothing to look up or destroy.
        for (SInt32 local : {kGameObjectLocal, kScriptLocal})
            if (Object* object = m_Path.empty() ? nullptr : Object::IDToPointer(IDOf(local)))
                DestroyObjectChecked(object);
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
        if (!m_Path.empty())
            DeleteFileOrDirectory(m_Path);
    }
    // Turns a local id of the built file into the instance id of the loaded object. It depends on
    // m_Path, which a test must set first.
    SInt32 IDOf(SInt32 local) { return GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, local); }

    EngineString m_Path;
    bool m_OwnsPersistentManager = false;
};
} // namespace scriptfieldcontenttest

using namespace scriptfieldcontenttest;

TEST_F(ScriptFieldContentTest, BuiltFieldsReadBackInTheEngineAndTheDumpBuildsTheSameBytes)
{
    // Stored in the fixture and not in a local variable, because IDOf and TearDown both use it.
    m_Path = EngineString((monotest::State().dataFolder + "/fields.level").c_str());
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFile(EngineString(Description(kFields).c_str()), m_Path, &errors))
        << (errors.empty() ? "" : errors[0].c_str());

    // Opened before the object is read, so that messages about a script or a field that was not
    // found are caught.
    LogCapture log;
    // The cast covers two failures at once: an object that could not be read and one of another
    // class.
    auto* behaviour = dynamic_cast<MonoBehaviour*>(GetPersistentManager().ReadObject(IDOf(kBehaviourLocal)));
    ASSERT_NE(behaviour, nullptr);
    auto* script = dynamic_cast<FieldsScript*>(behaviour->GetInstance());
    ASSERT_NE(script, nullptr) << log.Console();
    EXPECT_EQ(script->m_Int, -7);
    EXPECT_EQ(script->m_Float, 2.5f);
    EXPECT_TRUE(script->m_Flag);
    EXPECT_EQ(Text(script->m_Text), "hello");
    EXPECT_EQ(script->m_Mood, Mood::Angry);
    EXPECT_EQ(script->m_Position.x, 1.0f);
    EXPECT_EQ(script->m_Position.z, 3.0f);
    EXPECT_EQ(script->m_Tint.g, 0.5f);
    EXPECT_EQ(script->m_Tint.b, 0.25f);
    EXPECT_EQ(script->m_Area.width, 30.0f);
    EXPECT_EQ(script->m_Area.height, 40.0f);
    ASSERT_TRUE(script->m_Target.Get() != nullptr);
    // The managed object carries the instance id of its engine object, which must be that of the
    // Transform in this file.
    EXPECT_EQ(script->m_Target->m_InstanceID, IDOf(kTransformLocal));
    ASSERT_TRUE(script->m_Numbers.Get() != nullptr);
    ASSERT_EQ(script->m_Numbers->GetLength(), 3);
    EXPECT_EQ((*script->m_Numbers)[2], 6);
    ASSERT_TRUE(script->m_Names.Get() != nullptr);
    ASSERT_EQ(script->m_Names->GetCount(), 2);
    EXPECT_EQ(Text((*script->m_Names)[1]), "bc");
    ASSERT_TRUE(script->m_Item.Get() != nullptr);
    EXPECT_EQ(script->m_Item->m_Count, 3);
    EXPECT_EQ(Text(script->m_Item->m_Label), "inner");
    ASSERT_TRUE(script->m_Item->m_Owner.Get() != nullptr);
    EXPECT_EQ(script->m_Item->m_Owner->m_InstanceID, IDOf(kGameObjectLocal));
    ASSERT_TRUE(script->m_Items.Get() != nullptr);
    ASSERT_EQ(script->m_Items->GetLength(), 2);
    EXPECT_EQ((*script->m_Items)[0]->m_Count, 1);
    EXPECT_EQ(Text((*script->m_Items)[0]->m_Label), ""); // a member an element leaves out
    EXPECT_TRUE((*script->m_Items)[0]->m_Owner.Get() == nullptr);
    EXPECT_EQ(Text((*script->m_Items)[1]->m_Label), "second");
    EXPECT_EQ((*script->m_Items)[1]->m_Owner->m_InstanceID, IDOf(kGameObjectLocal));
    EXPECT_EQ(script->m_Byte, 7);
    EXPECT_EQ(script->m_Mask.m_Mask, 6);
    EXPECT_EQ(script->m_Rotation.w, 1.0f);
    ASSERT_TRUE(script->m_Bytes.Get() != nullptr);
    ASSERT_EQ(script->m_Bytes->GetLength(), 3);
    EXPECT_EQ((*script->m_Bytes)[2], 3);
    EXPECT_TRUE(script->m_Curve.Get() != nullptr);
    EXPECT_EQ(script->m_Double, 0.125);
    EXPECT_EQ(script->m_Corner.y, -1.0f);
    // The description sets e12 alone of this pair. Checking that m21 stayed 0 catches a matrix
    // whose rows and columns were exchanged.
    EXPECT_EQ(script->m_Matrix.m12, 7.0f);
    EXPECT_EQ(script->m_Matrix.m21, 0.0f);
    EXPECT_EQ(script->m_Box.center.x, 1.0f);
    EXPECT_EQ(script->m_Box.extents.z, 2.0f);
    EXPECT_EQ(script->m_Shade.r, 0xff);
    EXPECT_EQ(script->m_Shade.a, 0xff);
    EXPECT_EQ(script->m_Shade.g, 0);
    ASSERT_TRUE(script->m_Flags.Get() != nullptr && script->m_Flags->GetLength() == 3);
    EXPECT_TRUE((*script->m_Flags)[2]);
    EXPECT_FALSE((*script->m_Flags)[1]);
    ASSERT_TRUE(script->m_Texts.Get() != nullptr && script->m_Texts->GetLength() == 3);
    EXPECT_EQ(Text((*script->m_Texts)[2]), "yz");
    ASSERT_TRUE(script->m_Path.Get() != nullptr && script->m_Path->GetCount() == 2);
    EXPECT_EQ((*script->m_Path)[1].y, 2.0f);
    // Created by the read although the description never mentions it.
    EXPECT_TRUE(script->m_Gradient.Get() != nullptr);
    // Not named: what the instance writes without its constructor, not the constructor's 9.
    EXPECT_EQ(script->m_Unnamed, 0);
    EXPECT_EQ(log.Console().find("missing"), std::string::npos) << log.Console();

    EngineString bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, m_Path));
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    // The dump must use the readable forms: enum values by name, flags as true or false,
    // references as objects, floats with a decimal point. It also lists m_Unnamed, which the
    // description left out.
    for (const char* shown : {R"("m_Mood": "Angry")", R"("m_Flag": true)", R"("m_Target": {)", R"("m_Names": [)",
                              R"("m_Owner": {)", R"("m_Unnamed": 0)", R"("inSlope": 0.0)"})
        EXPECT_NE(text.find(shown), EngineString::npos) << shown << "\n" << text;
    std::vector<UInt8> rebuilt;
    ASSERT_TRUE(BuildSerializedFileInMemory(text, rebuilt, &errors)) << (errors.empty() ? "" : errors[0].c_str());
    // Comparing whole files catches what the single checks above do not look at, such as a value
    // that the dump drops or rounds.
    EXPECT_EQ(EngineString(rebuilt.begin(), rebuilt.end()), bytes);
}

TEST_F(ScriptFieldContentTest, BadScriptFieldsAreReportedAndNothingIsWritten)
{
    const struct
    {
        const char* fields;
        const char* expected;
    } cases[] = {
        {R"("m_Mood": "Sad")", "object 4 (MonoBehaviour): field m_Mood: \"Sad\" is no value of ContentTests.Mood"},
        {R"("m_Mood": 1.5)", "field m_Mood: expected an integer"},
        {R"("m_Flag": 2)", "field m_Flag: expected true or false"},
        {R"("m_Numbers": "x")", "field m_Numbers: expected an array"},
        {R"("m_Position": {"x": 1, "w": 2})", "unknown field \"w\" in m_Position"},
        {R"("m_Items": [{"m_Bogus": 1}])", "unknown field \"m_Bogus\" in m_Items[0]"},
        {R"("m_Item": {"m_Owner": 9})", "field m_Item.m_Owner: bad reference: no object 9 in this file"},
        {R"("m_Speed": 1)", "object 4 (MonoBehaviour): unknown field \"m_Speed\""},
    };
    // Each description has exactly one mistake, and the expected text is a part of the message.
    // The nested cases also check the path in it, such as m_Items[0] for an array element or
    // m_Item.m_Owner for a member.
    for (const auto& c : cases)
    {
        LogCapture log;
        // Starts with four bytes in it, so finding it empty shows that a failed build clears the
        // output instead of leaving old content behind.
        std::vector<UInt8> bytes(4, 1);
        std::vector<EngineString> errors;
        EXPECT_FALSE(BuildSerializedFileInMemory(EngineString(Description(c.fields).c_str()), bytes, &errors));
        EXPECT_TRUE(bytes.empty());
        // One mistake must give one message: a bad value may not set off further errors. The size
        // is asserted first because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << c.fields;
        EXPECT_NE(errors[0].find(c.expected), EngineString::npos) << errors[0];
    }
}
