// Type trees of script fields: the nodes every field kind gives, single and
// in arrays and lists, compared against expected node lists.
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Mono/Internal/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace scripttypetreetest
{
using managed::Array;
using managed::Ref;
// Flag given to each script field here, both in the VELMO_FIELDS list and in the hand-written
// class builders.
constexpr uint32_t kPublic = managed::kFieldPublic;

// Script class held by reference, so a field of this type can be null. Its one int gives the child
// node expected under m_Item and under each element of m_Items.
class TreeItem : public managed::Object
{
public:
    int32_t m_Value = 0;
};
// Plain value type, not a managed object: a field of it lies inside the script and cannot be null.
// Two floats make the 8 bytes expected for m_Spot.
struct TreeSpot
{
    float x = 0, y = 0;
};

class KindsScript : public VelmoEngine::MonoBehaviour
{
    // The field list below names the same members in the same order as the declarations. A new
    // kind needs an entry in both, and a matching case in one of the tests.
    VELMO_SCRIPT("", KindsScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Flag, m_Byte, m_Int, m_Float, m_Double, m_Text, m_V3, m_V2, m_V4, m_Rect, m_Rotation,
        m_Matrix, m_Bounds, m_Color, m_Color32, m_Mask, m_Curve, m_Gradient, m_Target, m_Item, m_Spot, m_Bytes, m_Flags,
        m_Names, m_Ints, m_Points, m_Colors, m_Curves, m_Targets, m_Items, m_Offset, m_Style, m_Styles)
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    int32_t m_Int = 0;
    float m_Float = 0;
    double m_Double = 0;
    Ref<managed::String> m_Text;
    VelmoEngine::Vector3 m_V3;
    VelmoEngine::Vector2 m_V2;
    VelmoEngine::Vector4 m_V4;
    VelmoEngine::Rect m_Rect;
    VelmoEngine::Quaternion m_Rotation;
    VelmoEngine::Matrix4x4 m_Matrix;
    VelmoEngine::Bounds m_Bounds;
    VelmoEngine::Color m_Color;
    VelmoEngine::Color32 m_Color32;
    VelmoEngine::LayerMask m_Mask;
    Ref<VelmoEngine::AnimationCurve> m_Curve;
    Ref<VelmoEngine::Gradient> m_Gradient;
    Ref<VelmoEngine::Transform> m_Target;
    // Starts null; describing the script fills it, which one of the tests checks.
    Ref<TreeItem> m_Item;
    TreeSpot m_Spot;
    Ref<Array<uint8_t>> m_Bytes;
    Ref<Array<bool>> m_Flags;
    Ref<Array<Ref<managed::String>>> m_Names;
    Ref<managed::List<int32_t>> m_Ints;
    Ref<Array<VelmoEngine::Vector3>> m_Points;
    Ref<Array<VelmoEngine::Color>> m_Colors;
    Ref<Array<Ref<VelmoEngine::AnimationCurve>>> m_Curves;
    Ref<Array<Ref<VelmoEngine::Transform>>> m_Targets;
    Ref<Array<Ref<TreeItem>>> m_Items;
    // This field and the two style fields after it give nodes only while a native-objects handler
    // is installed.
    Ref<VelmoEngine::RectOffset> m_Offset;
    Ref<VelmoEngine::GUIStyle> m_Style;
    Ref<Array<Ref<VelmoEngine::GUIStyle>>> m_Styles;
};

// Makes the classes known to the test image, so that the fixture can look up KindsScript by name.
// The two field types have no VELMO_FIELDS list, so their members are registered one by one.
static monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::ClassBuilder<TreeItem>(image, "", "TreeItem", managed::kClassSerializable)
        .Field<&TreeItem::m_Value>("m_Value", kPublic);
    managed::ClassBuilder<TreeSpot>(image, "", "TreeSpot", managed::kClassSerializable)
        .Field<&TreeSpot::x>("x", kPublic)
        .Field<&TreeSpot::y>("y", kPublic);
    managed::DeclareScriptClasses<KindsScript>(image);
});

// One line per node: indentation by depth, name, type, byte size, flags (without the builder's
// descendant-aligns mark), the version when not 1, "align" when the stream aligns after the node.
void Flatten(const TypeTree& node, int depth, std::vector<std::string>& out)
{
    char flags[16];
    // Both alignment bits are masked out before printing. A node's own alignment comes back as the
    // word "align", while the mark for aligning descendants is dropped, so m_Text reads "string -1
    // 0x800" although the Array below it aligns.
    std::snprintf(flags, sizeof(flags), "0x%x", node.m_MetaFlag & ~(UInt32)(kFieldFlagAlignAfter | kFieldFlagDescendantAligns));
    // Two spaces per level: the size node of m_Text, at depth 2, becomes "    size int 4 0x801".
    std::string line = std::string(depth * 2, ' ') + node.m_Name + " " + node.m_Type + " " +
                       std::to_string(node.m_ByteSize) + " " + flags;
    if (node.m_Version != 1)
        line += " v" + std::to_string(node.m_Version);
    if (node.m_MetaFlag & kFieldFlagAlignAfter)
        line += " align";
    out.push_back(line);
    // A parent's line comes directly before those of its descendants. Subtree relies on this order
    // to cut a node out of the flat list.
    for (const TypeTree& child : node.m_Children)
        Flatten(child, depth + 1, out);
}

// The nodes of the script's fields (the children of the root).
std::vector<std::string> DescribeScript(managed::Object* instance)
{
    // Runs the builder over a live script. The transfer can change the instance: a null class
    // field such as m_Item holds an object afterwards.
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    // The enclosing Base node is the root itself, so the fields become its children and Base never
    // shows up in the result.
    builder.BeginTransfer("Base", "KindsScript", nullptr, 0);
    TransferScriptFields(builder, instance, ToScriptingClass(monotest::FindScriptClass("KindsScript")), nullptr);
    builder.EndTransfer();
    std::vector<std::string> out;
    for (const TypeTree& child : root.m_Children)
        Flatten(child, 0, out);
    return out;
}

// The nodes an engine value type gives for itself, as a field named name with the script-field flags.
template<class T>
std::vector<std::string> DescribeNative(const char* name, int depth)
{
    // Gives the reference lines for types whose inner nodes are not spelled out in the tests. The
    // depth sets only the indentation, so the lines can be compared with a node nested in an
    // array.
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.BeginTransfer("Base", "Base", nullptr, 0);
    T value;
    // 0x800 is what a plain script field carries in the expected lists, so both descriptions start
    // from the same flags.
    builder.Transfer(value, name, 0x800);
    builder.EndTransfer();
    std::vector<std::string> out;
    // One value was transferred, so the first child is the whole description.
    Flatten(root.m_Children.front(), depth, out);
    return out;
}

// The lines of node (at depth) and its descendants, from a flattened list.
std::vector<std::string> Subtree(const std::vector<std::string>& lines, const std::string& node)
{
    // Stays empty when no line matches, which is how the tests check that a field has no nodes.
    std::vector<std::string> out;
    // The match is anchored at the start of the line and includes a trailing space. Thus "m_Color"
    // finds neither m_Color32 nor m_Colors, and an unindented name matches top-level nodes only.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(node + " ", 0) == 0)
        {
            out.push_back(lines[i]);
            const size_t indent = lines[i].find_first_not_of(' ');
            // Takes the deeper lines that follow and stops at the first one that is not deeper.
            // For m_V3 these are x, y and z at indent 2; m_V2 at indent 0 ends the run.
            for (size_t j = i + 1; j < lines.size() && lines[j].find_first_not_of(' ') > indent; ++j)
                out.push_back(lines[j]);
            break;
        }
    return out;
}

// Builds the lines of sibling float nodes: depth 1 with the names x and y and flags 0x800 gives "
// x float 4 0x800" and "  y float 4 0x800".
std::vector<std::string> Floats(int depth, std::initializer_list<const char*> names, const char* flags)
{
    std::vector<std::string> out;
    for (const char* name : names)
        out.push_back(std::string(depth * 2, ' ') + name + " float 4 " + flags);
    return out;
}

// Concatenates the parts in order, so an expected list can mix literal lines with the output of
// Floats.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const std::vector<std::string>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// GUI-style and offset natives as the GUI module would give them: an offset's four ints, a style's name.
class StandInNatives : public ScriptFieldNativeObjects
{
public:
    // One struct serves both kinds: an offset uses the four ints, a style only the name.
    struct Value
    {
        SInt32 left = 0, right = 0, top = 0, bottom = 0;
        EngineString name;
    };
    // Answers yes for any kind, which is what makes the GUI fields appear in the tree.
    bool IsAvailable(ScriptNativeKind) override { return true; }
    void* CreateNative(ScriptNativeKind) override { return new Value(); }
    // The cast has to name the type that CreateNative allocated, since deleting through a void
    // pointer would not run the destructor of the name.
    void DestroyNative(ScriptNativeKind, void* value) override { delete static_cast<Value*>(value); }
    void Transfer(ScriptNativeKind kind, void* value, TypeTreeBuilder& builder) override
    {
        Value& v = *static_cast<Value*>(value);
        // A style writes its name and leaves. Any other kind is treated as an offset, whose four
        // ints add up to the 16 bytes expected for m_Offset.
        if (kind == ScriptNativeKind::kGUIStyle)
        {
            builder.Transfer(v.name, "m_Name");
            return;
        }
        builder.Transfer(v.left, "m_Left");
        builder.Transfer(v.right, "m_Right");
        builder.Transfer(v.top, "m_Top");
        builder.Transfer(v.bottom, "m_Bottom");
    }
};

// Gives each test a fresh KindsScript, so an object that one description puts into m_Item is not
// seen by the next test.
class ScriptFieldTypeTreeTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        m_Object = ScriptingInstantiateObject(ToScriptingClass(monotest::FindScriptClass("KindsScript")));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test dereferences a
        // null script.
        ASSERT_NE(m_Object.Get(), nullptr);
    }
    // The handler is a global pointer that a test may have set to a local object. Clearing it
    // keeps later tests from reaching an object that is gone, and lets them see the GUI fields
    // without nodes again.
    void TearDown() override { SetScriptFieldNativeObjects(nullptr); }
    // The cast holds because SetUp instantiates exactly this class.
    KindsScript& Script() { return *static_cast<KindsScript*>(m_Object.Get()); }
    Ref<managed::Object> m_Object;
};

TEST_F(ScriptFieldTypeTreeTest, SingleFieldsOfEveryKind)
{
    const std::vector<std::string> lines = DescribeScript(m_Object.Get());
    // A reference to an engine object is written as two ints, hence the size of 8 on the PPtr
    // node.
    const std::vector<std::string> pptrChildren = {"  m_FileID int 4 0x801", "  m_PathID int 4 0x801"};
    struct Case
    {
        const char* field;
        std::vector<std::string> nodes;
    };
    // Fixed sizes are the sum of the children: three floats give 12, a box of two such vectors 24,
    // a matrix of sixteen floats 64. A node with an array somewhere below has -1. The one-byte
    // fields align after themselves, but their size stays 1.
    const Case cases[] = {
        {"m_Flag", {"m_Flag UInt8 1 0x900 align"}},
        {"m_Byte", {"m_Byte UInt8 1 0x800 align"}},
        {"m_Int", {"m_Int int 4 0x800"}},
        {"m_Float", {"m_Float float 4 0x800"}},
        {"m_Double", {"m_Double double 8 0x800"}},
        {"m_Text",
         {"m_Text string -1 0x800", "  Array Array -1 0x801 align", "    size int 4 0x801", "    data char 1 0x801"}},
        {"m_V3", Join({{"m_V3 Vector3f 12 0x200800"}, Floats(1, {"x", "y", "z"}, "0x200800")})},
        {"m_V2", Join({{"m_V2 Vector2f 8 0x200800"}, Floats(1, {"x", "y"}, "0x200800")})},
        {"m_V4", Join({{"m_V4 Vector4f 16 0x200800"}, Floats(1, {"x", "y", "z", "w"}, "0x200800")})},
        {"m_Rect", Join({{"m_Rect Rectf 16 0x800 v2"}, Floats(1, {"x", "y", "width", "height"}, "0x800")})},
        {"m_Rotation", Join({{"m_Rotation Quaternionf 16 0x200800"}, Floats(1, {"x", "y", "z", "w"}, "0x200800")})},
        {"m_Matrix", Join({{"m_Matrix Matrix4x4f 64 0x800"},
                           Floats(1, {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23",
                                      "e30", "e31", "e32", "e33"},
                                  "0x800")})},
        {"m_Bounds", Join({{"m_Bounds AABB 24 0x800", "  m_Center Vector3f 12 0x200800"},
                           Floats(2, {"x", "y", "z"}, "0x200800"), {"  m_Extent Vector3f 12 0x200800"},
                           Floats(2, {"x", "y", "z"}, "0x200800")})},
        {"m_Color", Join({{"m_Color ColorRGBA 16 0x200800"}, Floats(1, {"r", "g", "b", "a"}, "0x200801")})},
        {"m_Color32", {"m_Color32 ColorRGBA 4 0x800 v2", "  rgba unsigned int 4 0x801"}},
        {"m_Mask", {"m_Mask BitField 4 0x800 v2", "  m_Bits unsigned int 4 0x400801"}},
        {"m_Curve", DescribeNative<AnimationCurve>("m_Curve", 0)},
        {"m_Gradient", DescribeNative<Gradient>("m_Gradient", 0)},
        {"m_Target", Join({{"m_Target PPtr<$Transform> 8 0x800"}, pptrChildren})},
        {"m_Item", {"m_Item TreeItem 4 0x800", "  m_Value int 4 0x800"}},
        {"m_Spot", Join({{"m_Spot TreeSpot 8 0x800"}, Floats(1, {"x", "y"}, "0x800")})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Subtree(lines, c.field), c.nodes) << c.field;
    // The expected curve and gradient nodes come from the same builder as the actual ones, so a
    // change common to both would go unnoticed. These checks pin the first line to fixed text.
    EXPECT_EQ(Subtree(lines, "m_Curve")[0], "m_Curve AnimationCurve -1 0x800 v2");
    // Only the start of the line is compared, which leaves size and flags open.
    EXPECT_EQ(Subtree(lines, "m_Gradient")[0].rfind("m_Gradient GradientNEW ", 0), 0u);
    // The fields come in declaration order; the GUI natives are missing, so their fields have no nodes.
    EXPECT_EQ(lines.front(), "m_Flag UInt8 1 0x900 align");
    EXPECT_TRUE(Subtree(lines, "m_Offset").empty());
    EXPECT_TRUE(Subtree(lines, "m_Style").empty());
    EXPECT_TRUE(Subtree(lines, "m_Styles").empty());
}

TEST_F(ScriptFieldTypeTreeTest, ArrayAndListFieldsOfEveryElementShape)
{
    const std::vector<std::string> lines = DescribeScript(m_Object.Get());
    // Builds the shape shared by the array and list cases: the field, its Array, the size, then
    // the element lines, which the caller indents by four spaces. The same flags go on the first
    // three. For m_Ints this gives "m_Ints vector -1 0x800", "  Array Array -1 0x800", "    size
    // int 4 0x800" and "    data int 4 0x800".
    auto vector = [](const char* name, const char* flags, bool align, std::vector<std::string> data) {
        std::vector<std::string> out = {std::string(name) + " vector -1 " + flags,
                                        std::string("  Array Array -1 ") + flags + (align ? " align" : ""),
                                        std::string("    size int 4 ") + flags};
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    struct Case
    {
        const char* field;
        std::vector<std::string> nodes;
    };
    // Only the arrays of one-byte elements align after the Array node; for m_Names the alignment
    // sits on each string's inner Array. m_Items is written out in full because its outer node
    // carries the class name instead of "vector" and its element is called "Generic Mono".
    const Case cases[] = {
        {"m_Bytes", vector("m_Bytes", "0x800", true, {"    data UInt8 1 0x800"})},
        {"m_Flags", vector("m_Flags", "0x900", true, {"    data UInt8 1 0x900"})},
        {"m_Names", vector("m_Names", "0x800", false,
                           {"    data string -1 0x800", "      Array Array -1 0x801 align", "        size int 4 0x801",
                            "        data char 1 0x801"})},
        {"m_Ints", vector("m_Ints", "0x800", false, {"    data int 4 0x800"})},
        {"m_Points",
         vector("m_Points", "0x800", false, Join({{"    data Vector3f 12 0x200800"}, Floats(3, {"x", "y", "z"}, "0x200800")}))},
        {"m_Colors",
         vector("m_Colors", "0x800", false, Join({{"    data ColorRGBA 16 0x200800"}, Floats(3, {"r", "g", "b", "a"}, "0x200801")}))},
        {"m_Targets", vector("m_Targets", "0x800", false,
                             {"    data PPtr<$Transform> 8 0x800", "      m_FileID int 4 0x801", "      m_PathID int 4 0x801"})},
        {"m_Items", {"m_Items TreeItem -1 0x800", "  Array Array -1 0x800", "    size int 4 0x800",
                     "    data Generic Mono 4 0x800", "      m_Value int 4 0x800"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Subtree(lines, c.field), c.nodes) << c.field;
    // A curve element is the curve's own description under "data".
    const std::vector<std::string> curves = Subtree(lines, "m_Curves");
    // The first three lines are the field, its Array and the size. The iterator arithmetic below
    // needs them to exist and at least one element line after them.
    ASSERT_GT(curves.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(curves.begin() + 3, curves.end()), DescribeNative<AnimationCurve>("data", 2));
}

TEST_F(ScriptFieldTypeTreeTest, NullClassFieldHoldsAConstructedObjectAfterwards)
{
    // Without a null start the check after the description would prove nothing.
    ASSERT_EQ(Script().m_Item.Get(), nullptr);
    // Called for its effect on the instance; the lines themselves are not needed.
    DescribeScript(m_Object.Get());
    EXPECT_NE(Script().m_Item.Get(), nullptr);
    // Arrays and lists stay as they were: the type tree does not describe their contents.
    EXPECT_EQ(Script().m_Items.Get(), nullptr);
    EXPECT_EQ(Script().m_Ints.Get(), nullptr);
}

TEST_F(ScriptFieldTypeTreeTest, GUINativesDescribeThemselvesInsideTheFieldNode)
{
    StandInNatives natives;
    // The handler must be in place before the script is described, and has to live until the
    // description is done.
    SetScriptFieldNativeObjects(&natives);
    const std::vector<std::string> lines = DescribeScript(m_Object.Get());
    EXPECT_EQ(Subtree(lines, "m_Offset"),
              (std::vector<std::string>{"m_Offset RectOffset 16 0x800", "  m_Left int 4 0x800", "  m_Right int 4 0x800",
                                        "  m_Top int 4 0x800", "  m_Bottom int 4 0x800"}));
    // The same string nodes as for m_Text, one level deeper, under the style's own node.
    const std::vector<std::string> style = {"m_Style GUIStyle -1 0x800", "  m_Name string -1 0x800",
                                            "    Array Array -1 0x801 align", "      size int 4 0x801",
                                            "      data char 1 0x801"};
    EXPECT_EQ(Subtree(lines, "m_Style"), style);
    const std::vector<std::string> styles = Subtree(lines, "m_Styles");
    // Eight lines: the field, its Array and the size, then five for the element, namely its data
    // node, m_Name and the three nodes inside that string. The assertion also guards the index
    // below.
    ASSERT_EQ(styles.size(), 8u);
    EXPECT_EQ(styles[3], "    data GUIStyle -1 0x800");
}
} // namespace scripttypetreetest
