// The command lists of script-field serialization: the field filter, the
// kinds, nesting and truncation, the serialization callbacks and the table.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mono/Internal/ScriptFieldCommands.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/ISerializationCallbackReceiver.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace scriptfieldtest
{
using managed::Ref;
using VelmoEngine::MonoBehaviour;
// Combined with other flags in the field tables below: a field can be public and still be dropped,
// as m_ReadOnly is through kPublic | kFieldInitOnly.
constexpr uint32_t kPublic = managed::kFieldPublic;

// The underlying type of an enum decides what becomes of its field: int32_t is transferred as
// kInteger, uint8_t as kByte, and int64_t is reported as unsupported and left out.
enum class IntMode : int32_t { kA, kB };
enum class ByteMode : uint8_t { kA, kB };
enum class WideMode : int64_t { kA, kB };
using Notify = managed::Func<void(int32_t, float)>;

// A serializable class and struct.
class Leaf : public managed::Object
{
public:
    int32_t m_Value = 0;
    // Not registered as a field of the managed class, so no command list names it. It serves as a
    // probe: 1 shows that the constructor ran on an object the serializer made.
    int32_t m_Constructed = 0;
    // Registered as ".ctor" below, which lets the runtime run it as the managed constructor.
    void Construct() { m_Constructed = 1; }
};
struct Spot
{
    float x = 0, y = 0;
};
// Registered without kClassSerializable, so a public field of this type gets no command even
// though m_Value alone would be supported.
class NotSerializable : public managed::Object
{
public:
    int32_t m_Value = 0;
};
// Carries the serializable flag and the abstract flag together. The abstract one decides: fields
// of this type are left out.
class AbstractSerializable : public managed::Object
{
public:
    int32_t m_Value = 0;
};
// A class holding a reference to its own class (skipped) and a field of the next link.
class SelfLink : public managed::Object
{
public:
    // Skipped while the commands of SelfLink are built, so m_SelfLink in FilterScript has m_Value
    // as its one child and the list is not marked as truncated.
    Ref<SelfLink> m_Next;
    int32_t m_Value = 0;
};
// Alternating links nest without end: only the depth limit stops them.
class LinkB;
class LinkA : public managed::Object
{
public:
    // Found at the odd depths of DeepScript's list, with m_B at the even ones, so the expected
    // names show which level a command came from.
    int32_t m_A = 0;
    Ref<LinkB> m_Next;
};
class LinkB : public managed::Object
{
public:
    int32_t m_B = 0;
    Ref<LinkA> m_Next;
};
// Holds a reference: kept in remap lists.
class Holder : public managed::Object
{
public:
    // Dropped from remap lists while m_Target stays, so a Holder has two children in a type tree
    // list and one in a remap list.
    int32_t m_Count = 0;
    Ref<VelmoEngine::Transform> m_Target;
};
// A serializable class with its own callbacks.
class CallbackLeaf : public managed::Object, public VelmoEngine::ISerializationCallbackReceiver
{
public:
    // No reference in this class, so nothing but its callbacks can keep a field of this type in a
    // remap list.
    int32_t m_Value = 0;
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override {}
};

// One field for each reason to keep or drop a field. The commands follow the order of the field
// tables, not that of the C++ members, so a field added there also shifts the expected list of the
// filter test. The SerializeField attribute belongs to the last name of the table line before it:
// m_PrivateWithAttribute is kept and m_Private is not, so the order of those two names matters.
class FilterScript : public MonoBehaviour
{
    VELMO_SCRIPT("", FilterScript, MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Public)
    VELMO_FIELDS(0, m_Private, m_PrivateWithAttribute)
    VELMO_FIELD_ATTRIBUTE(managed::New<VelmoEngine::SerializeField>())
    VELMO_FIELDS(managed::kFieldSerializeField, m_PrivateWithFlag)
    VELMO_FIELDS(kPublic | managed::kFieldInitOnly, m_ReadOnly)
    VELMO_FIELDS(kPublic | managed::kFieldLiteral, m_Constant)
    VELMO_FIELDS(kPublic | managed::kFieldNotSerialized, m_NotSerialized)
    VELMO_STATIC_FIELDS(kPublic, s_Static)
    VELMO_FIELDS(kPublic, m_Delegate, m_Event)
    VELMO_FIELD_AS(kPublic, m_Dotted, "m_Dotted.Field")
    VELMO_FIELDS(kPublic, m_Char, m_SByte, m_Int16, m_UInt16, m_UInt32, m_Int64, m_UInt64, m_Flag, m_Byte, m_IntMode,
        m_ByteMode, m_Self, m_SelfLink, m_NotSerializable, m_AbstractSerializable, m_Object)
    static inline int32_t s_Static = 0;
    int32_t m_Public = 0, m_Private = 0, m_PrivateWithAttribute = 0, m_PrivateWithFlag = 0, m_ReadOnly = 0,
            m_Constant = 0, m_NotSerialized = 0;
    // Delegates and events are dropped although they are public.
    Ref<Notify> m_Delegate;
    managed::EventField<void(int32_t, float)> m_Event;
    // A public int32_t that would be kept under its own name. It is registered as
    // "m_Dotted.Field", and the dot in the name is what excludes it.
    int32_t m_Dotted = 0;
    // From here to m_UInt64 the types have no supported kind, so these public fields vanish from
    // the list. The bool, the byte and the two enums after them are kept.
    char16_t m_Char = 0;
    int8_t m_SByte = 0;
    int16_t m_Int16 = 0;
    uint16_t m_UInt16 = 0;
    uint32_t m_UInt32 = 0;
    int64_t m_Int64 = 0;
    uint64_t m_UInt64 = 0;
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    IntMode m_IntMode = IntMode::kA;
    ByteMode m_ByteMode = ByteMode::kA;
    // A field of the script's own class is kept here, unlike SelfLink::m_Next: a behaviour is
    // transferred as a reference and not nested, so it cannot recurse.
    Ref<FilterScript> m_Self;
    Ref<SelfLink> m_SelfLink;
    Ref<NotSerializable> m_NotSerializable;
    Ref<AbstractSerializable> m_AbstractSerializable;
    // The declared type counts, not what the field may hold at run time: plain managed::Object
    // gets no command.
    Ref<managed::Object> m_Object;
};

// The unsupported field sits between two supported ones, so the test can see that dropping it
// leaves both neighbours in place and in order.
class WideEnumScript : public MonoBehaviour
{
    VELMO_SCRIPT("", WideEnumScript, MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Before, m_Wide, m_After)
    int32_t m_Before = 0;
    WideMode m_Wide = WideMode::kA;
    int32_t m_After = 0;
};

// Private fields: each class of the chain decides for its own fields.
class PrivateBase : public MonoBehaviour
{
    VELMO_SCRIPT("", PrivateBase, MonoBehaviour)
    VELMO_CLASS_ATTRIBUTE(managed::New<VelmoEngine::SerializePrivateVariables>())
    VELMO_FIELDS(0, m_BasePrivate)
    VELMO_FIELD_AS(managed::kFieldNotSerialized, m_BaseStatic, "m_BaseNotSerialized")
    int32_t m_BasePrivate = 0;
    // Registered as "m_BaseNotSerialized" with the not-serialized flag. That flag wins over
    // SerializePrivateVariables on the class, so PrivateBase yields m_BasePrivate alone.
    int32_t m_BaseStatic = 0;
};
// Carries no mark of its own. The attribute on PrivateBase does not reach down, so
// m_DerivedPrivate is dropped while the base's private field is still kept.
class PrivateDerived : public PrivateBase
{
    VELMO_SCRIPT("", PrivateDerived, PrivateBase)
    VELMO_FIELDS(0, m_DerivedPrivate)
    VELMO_FIELDS(kPublic, m_DerivedPublic)
    int32_t m_DerivedPrivate = 0;
    int32_t m_DerivedPublic = 0;
};
// The reverse of the pair above: the base is unmarked and the derived class marked. The attribute
// does not reach up either, so m_BasePrivate is left out of MarkedDerived's list.
class PlainBase : public MonoBehaviour
{
    VELMO_SCRIPT("", PlainBase, MonoBehaviour)
    VELMO_FIELDS(0, m_BasePrivate)
    int32_t m_BasePrivate = 0;
};
class MarkedDerived : public PlainBase
{
    VELMO_SCRIPT("", MarkedDerived, PlainBase)
    VELMO_CLASS_ATTRIBUTE(managed::New<VelmoEngine::SerializePrivateVariables>())
    VELMO_FIELDS(0, m_DerivedPrivate)
    int32_t m_DerivedPrivate = 0;
};

// m_Link is the single command at depth 0. The fields of LinkA follow at depth 1, those of LinkB
// at depth 2, and so on to the limit.
class DeepScript : public MonoBehaviour
{
    VELMO_SCRIPT("", DeepScript, MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Link)
    Ref<LinkA> m_Link;
};

// Has a registered field, but a private one without any mark, so the class still ends with no
// commands at all.
class EmptyScript : public MonoBehaviour
{
    VELMO_SCRIPT("", EmptyScript, MonoBehaviour)
    VELMO_FIELDS(0, m_Hidden)
    int32_t m_Hidden = 0;
};

class CallbackScript : public MonoBehaviour, public VelmoEngine::ISerializationCallbackReceiver
{
    VELMO_SCRIPT("", CallbackScript, MonoBehaviour)
    VELMO_INTERFACES(VelmoEngine::ISerializationCallbackReceiver)
    VELMO_FIELDS(kPublic, m_Value, m_Target, m_Leaf)
    VELMO_METHODS(OnBeforeSerialize, OnAfterDeserialize)
    void OnBeforeSerialize() override { ++before; }
    void OnAfterDeserialize() override { ++after; }
    int32_t m_Value = 0;
    Ref<VelmoEngine::Transform> m_Target;
    Ref<CallbackLeaf> m_Leaf;
    // Left out of the field table on purpose of the tests: a read cannot overwrite the counters,
    // and they change through the two callbacks alone.
    int before = 0, after = 0;
};
// Implements the interface without declaring its methods: no hooks.
class SilentCallbackScript : public MonoBehaviour, public VelmoEngine::ISerializationCallbackReceiver
{
    // No VELMO_METHODS line here, in contrast to CallbackScript. Hooks come from the registered
    // methods, so overriding the virtual functions in C++ is not enough to get them.
    VELMO_SCRIPT("", SilentCallbackScript, MonoBehaviour)
    VELMO_INTERFACES(VelmoEngine::ISerializationCallbackReceiver)
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override {}
};

// Covers each shape a field can take: plain values, a string, engine value types, a reference,
// nested classes with and without references, and arrays and a list of these. Of the twelve
// fields, five can lead to a reference and stay in the remap list: m_Target, m_Holder, m_Targets,
// m_Holders and m_TargetList.
class RemapScript : public MonoBehaviour
{
    VELMO_SCRIPT("", RemapScript, MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Count, m_Name, m_Position, m_Curve, m_Target, m_Leaf, m_Holder, m_Numbers, m_Targets,
        m_Leaves, m_Holders, m_TargetList)
    int32_t m_Count = 0;
    Ref<managed::String> m_Name;
    VelmoEngine::Vector3 m_Position;
    Ref<VelmoEngine::AnimationCurve> m_Curve;
    Ref<VelmoEngine::Transform> m_Target;
    Ref<Leaf> m_Leaf;
    Ref<Holder> m_Holder;
    Ref<managed::Array<int32_t>> m_Numbers;
    Ref<managed::Array<Ref<VelmoEngine::Transform>>> m_Targets;
    Ref<managed::Array<Ref<Leaf>>> m_Leaves;
    Ref<managed::Array<Ref<Holder>>> m_Holders;
    Ref<managed::List<Ref<VelmoEngine::Transform>>> m_TargetList;
};

// Its constructor and its callback throw.
class ThrowingLeaf : public managed::Object, public VelmoEngine::ISerializationCallbackReceiver
{
public:
    int32_t m_Value = 0;
    // Runs when the serializer fills an empty m_Leaf. The object exists before its constructor is
    // called, so it can be stored in the field even though this throws.
    void Construct() { throw std::runtime_error("leaf constructor failed"); }
    void OnBeforeSerialize() override { throw std::runtime_error("leaf callback failed"); }
    // Not registered with the class below, unlike OnBeforeSerialize, so reading a ThrowingLeaf has
    // no hook to run.
    void OnAfterDeserialize() override {}
};
class ThrowingScript : public MonoBehaviour
{
    VELMO_SCRIPT("", ThrowingScript, MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Leaf, m_After)
    Ref<ThrowingLeaf> m_Leaf;
    // Comes after the failing field, so its value in the stream shows whether the transfer went
    // on.
    int32_t m_After = 0;
};

// m_Own and m_Other take references to objects inside and outside the cloned hierarchy. m_Holder
// adds a reference one level down, which must be treated in the same way as m_Own.
class CloneScript : public MonoBehaviour
{
    VELMO_SCRIPT("", CloneScript, MonoBehaviour)
    VELMO_FIELDS(kPublic, m_Count, m_Label, m_Own, m_Other, m_Holder, m_Numbers)
    int32_t m_Count = 0;
    Ref<managed::String> m_Label;
    Ref<VelmoEngine::Transform> m_Own;
    Ref<VelmoEngine::Transform> m_Other;
    Ref<Holder> m_Holder;
    Ref<managed::List<int32_t>> m_Numbers;
};

// Declares the managed side of the types above. Tests and log messages use the names given here,
// and the command builder sees the registered fields, flags, methods and interfaces alone: a C++
// member missing from this table does not exist for it.
static monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    using managed::ClassBuilder;
    ClassBuilder<IntMode>(image, "", "FieldIntMode").EnumValue("A", IntMode::kA);
    ClassBuilder<ByteMode>(image, "", "FieldByteMode").EnumValue("A", ByteMode::kA);
    // The unsupported-enum report quotes this registered name, 'FieldWideMode', and not the C++
    // name WideMode. Renaming it breaks the expected message.
    ClassBuilder<WideMode>(image, "", "FieldWideMode").EnumValue("A", WideMode::kA);
    // The MulticastDelegate parent is what marks the type as a delegate on the managed side.
    ClassBuilder<Notify>(image, "", "FieldNotify", managed::kClassSealed).Parent<managed::MulticastDelegate>();
    ClassBuilder<Leaf>(image, "", "Leaf", managed::kClassSerializable)
        .Field<&Leaf::m_Value>("m_Value", kPublic)
        .Method<&Leaf::Construct>(".ctor");
    ClassBuilder<Spot>(image, "", "Spot", managed::kClassSerializable)
        .Field<&Spot::x>("x", kPublic)
        .Field<&Spot::y>("y", kPublic);
    ClassBuilder<NotSerializable>(image, "", "NotSerializable").Field<&NotSerializable::m_Value>("m_Value", kPublic);
    // Both flags are needed for the case: without kClassSerializable the class would be refused
    // for the same reason as NotSerializable and would prove nothing about abstract classes.
    ClassBuilder<AbstractSerializable>(image, "", "AbstractSerializable",
                                       managed::kClassSerializable | managed::kClassAbstract)
        .Field<&AbstractSerializable::m_Value>("m_Value", kPublic);
    ClassBuilder<SelfLink>(image, "", "SelfLink", managed::kClassSerializable)
        .Field<&SelfLink::m_Next>("m_Next", kPublic)
        .Field<&SelfLink::m_Value>("m_Value", kPublic);
    ClassBuilder<LinkA>(image, "", "LinkA", managed::kClassSerializable)
        .Field<&LinkA::m_A>("m_A", kPublic)
        .Field<&LinkA::m_Next>("m_Next", kPublic);
    ClassBuilder<LinkB>(image, "", "LinkB", managed::kClassSerializable)
        .Field<&LinkB::m_B>("m_B", kPublic)
        .Field<&LinkB::m_Next>("m_Next", kPublic);
    ClassBuilder<Holder>(image, "", "Holder", managed::kClassSerializable)
        .Field<&Holder::m_Count>("m_Count", kPublic)
        .Field<&Holder::m_Target>("m_Target", kPublic);
    // Needs the interface as well as the two methods: the interface marks the class as a receiver
    // and the methods supply the hooks.
    ClassBuilder<CallbackLeaf>(image, "", "CallbackLeaf", managed::kClassSerializable)
        .Interface<VelmoEngine::ISerializationCallbackReceiver>()
        .Field<&CallbackLeaf::m_Value>("m_Value", kPublic)
        .Method<&CallbackLeaf::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&CallbackLeaf::OnAfterDeserialize>("OnAfterDeserialize");
    ClassBuilder<ThrowingLeaf>(image, "", "ThrowingLeaf", managed::kClassSerializable)
        .Interface<VelmoEngine::ISerializationCallbackReceiver>()
        .Field<&ThrowingLeaf::m_Value>("m_Value", kPublic)
        .Method<&ThrowingLeaf::Construct>(".ctor")
        .Method<&ThrowingLeaf::OnBeforeSerialize>("OnBeforeSerialize");
    managed::DeclareScriptClasses<FilterScript, WideEnumScript, PrivateBase, PrivateDerived, PlainBase, MarkedDerived,
                                  DeepScript, EmptyScript, CallbackScript, SilentCallbackScript, RemapScript, ThrowingScript, CloneScript>(image);
});

// Expects the registered managed name and gives the class in the form that the command builder and
// the transfers take.
ScriptingClassPtr Script(const char* name)
{
    return ToScriptingClass(monotest::FindScriptClass(name));
}

// Builds a single list straight from the class, without a MonoScriptCache or its published table.
// The backend B and the key must belong together, such as ReferenceRemapper with kScriptRemapKey.
// Depth 0 stands for the script itself. The list is returned by value, so a caller that keeps
// pointers into it must keep the list too.
template<class B>
ScriptFieldCommandList Build(const char* className, ScriptTransferKey key, int depth = 0)
{
    ScriptFieldCommandList list;
    BuildScriptFieldCommands<B>(Script(className), GetScriptingManager().GetCommonClasses(), depth, key, list, false);
    return list;
}

// "name" per field command, children indented by two spaces per level; hooks as "<before>" and "<after>".
void Describe(const ScriptFieldCommand* begin, const ScriptFieldCommand* end, int depth, std::vector<std::string>& out)
{
    // The commands lie in one flat array, parents before children. childCount covers the whole
    // subtree and not just the direct children, hooks included: m_Leaf of CallbackScript has 3,
    // for <before>, m_Value and <after>.
    for (const ScriptFieldCommand* command = begin; command != end; ++command)
    {
        const std::string indent(depth * 2, ' ');
        // Hooks are told apart by their method. They must be handled before fieldName is read,
        // because a hook need not have a name.
        if (command->data.method != nullptr)
        {
            out.push_back(indent + (command->data.beforeFlag ? "<before>" : "<after>"));
            continue;
        }
        out.push_back(indent + command->data.fieldName);
        const ScriptFieldCommand* childEnd = command + 1 + command->data.childCount;
        Describe(command + 1, childEnd, depth + 1, out);
        // Steps to the last command of the subtree, since the loop's own increment adds one. With
        // no children childEnd is command + 1, so the position stays unchanged here and the next
        // sibling follows.
        command = childEnd - 1;
    }
}
std::vector<std::string> Describe(const ScriptFieldCommandList& list)
{
    std::vector<std::string> out;
    Describe(list.commands.begin(), list.commands.end(), 0, out);
    return out;
}

// Searches the flat array, nested commands included, and returns the first match: "m_Target" in
// RemapScript gives the script's own field, which comes before the one inside m_Holder. Returns
// null if there is no such name. The pointer refers into the list and is valid no longer than the
// list is.
const ScriptFieldCommandData* FindCommand(const ScriptFieldCommandList& list, const char* name)
{
    for (const ScriptFieldCommand& command : list.commands)
        if (command.data.fieldName != nullptr && std::string(command.data.fieldName) == name)
            return &command.data;
    return nullptr;
}

class ScriptFieldCommandTest : public monotest::MonoTest
{
};

TEST_F(ScriptFieldCommandTest, FilterKeepsPublicAndSerializedPrivateFieldsOfSupportedKinds)
{
    const ScriptFieldCommandList list = Build<TypeTreeBuilder>("FilterScript", kScriptTypeTreeKey);
    // The two leading spaces put m_Value under m_SelfLink. Every registered name missing here was
    // dropped by the filter, so the comparison checks the rejections too.
    const std::vector<std::string> expected = {"m_Public", "m_PrivateWithAttribute", "m_PrivateWithFlag", "m_Flag",
                                               "m_Byte",   "m_IntMode",             "m_ByteMode",       "m_Self",
                                               "m_SelfLink", "  m_Value"};
    EXPECT_EQ(Describe(list), expected);
    // A skipped self link does not count as truncation; the flag is kept for the depth limit.
    EXPECT_FALSE(list.truncated);

    struct Case
    {
        const char* name;
        ScriptFieldKind kind;
        UInt32 metaFlags;
    };
    // The enums take the kind of their underlying type, and the two class-typed fields differ: a
    // behaviour is a kReference, a serializable class a kClass with children. Of these seven,
    // m_Flag alone has other meta flags than 0x800.
    for (const Case& c : {Case{"m_Public", ScriptFieldKind::kInteger, 0x800}, Case{"m_Flag", ScriptFieldKind::kBoolean, 0x900},
                          Case{"m_Byte", ScriptFieldKind::kByte, 0x800}, Case{"m_IntMode", ScriptFieldKind::kInteger, 0x800},
                          Case{"m_ByteMode", ScriptFieldKind::kByte, 0x800}, Case{"m_Self", ScriptFieldKind::kReference, 0x800},
                          Case{"m_SelfLink", ScriptFieldKind::kClass, 0x800}})
    {
        const ScriptFieldCommandData* data = FindCommand(list, c.name);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->kind, c.kind) << c.name;
        EXPECT_EQ(data->metaFlags, c.metaFlags) << c.name;
    }
}

TEST_F(ScriptFieldCommandTest, SerializePrivateVariablesCountsForTheMarkedClassOwnFieldsOnly)
{
    struct Case
    {
        const char* className;
        std::vector<std::string> fields;
    };
    // Fields of the base come before those of the derived class. PrivateDerived thus gives
    // m_BasePrivate, kept by the mark on its base, and then m_DerivedPublic, kept because it is
    // public.
    for (const Case& c : {Case{"PrivateDerived", {"m_BasePrivate", "m_DerivedPublic"}},
                          Case{"MarkedDerived", {"m_DerivedPrivate"}}, Case{"PrivateBase", {"m_BasePrivate"}}})
        EXPECT_EQ(Describe(Build<TypeTreeBuilder>(c.className, kScriptTypeTreeKey)), c.fields) << c.className;
}

TEST_F(ScriptFieldCommandTest, UnsupportedEnumReportsOncePerBackendWhenTheTableIsBuilt)
{
    LogCapture log;
    MonoScriptCache cache(Script("WideEnumScript"), 1);
    // Asks for one key, yet the first request builds the lists of all the keys and publishes them
    // as one table in the cache.
    ScriptFieldCommandList* list = GetScriptTransferCommands(&cache, kScriptTypeTreeKey);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Describe(*list), (std::vector<std::string>{"m_Before", "m_After"}));
    const std::string message = "Unsupported enum type 'FieldWideMode' used for field 'm_Wide' in class 'WideEnumScript'";
    int reports = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        reports += entry.message.find(message) != std::string::npos;
    // One report for each of the read, write, type tree and remap lists. The remap build reports
    // it as well, though an enum could never hold a reference.
    EXPECT_EQ(reports, 4);
    // Asking again uses the published table.
    log.Clear();
    // The same pointer together with an empty log shows that nothing was built a second time.
    EXPECT_EQ(GetScriptTransferCommands(&cache, kScriptTypeTreeKey), list);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ScriptFieldCommandTest, NestingStopsAtDepthEightAndMarksEveryEnclosingList)
{
    const ScriptFieldCommandList list = Build<TypeTreeBuilder>("DeepScript", kScriptTypeTreeKey);
    std::vector<std::string> expected = {"m_Link"};
    // Odd levels belong to LinkA and even ones to LinkB. Level 8 still lists its value but not
    // m_Next, whose children would be at depth 9, so 16 commands are expected: m_Link, eight
    // values and seven links.
    for (int depth = 1; depth <= 8; ++depth)
    {
        const std::string indent(depth * 2, ' ');
        expected.push_back(indent + (depth % 2 ? "m_A" : "m_B"));
        if (depth < 8)
            expected.push_back(indent + "m_Next");
    }
    EXPECT_EQ(Describe(list), expected);
    EXPECT_TRUE(list.truncated);
    // The nested lists of every level carry the flag; a list that reaches depth 8 nowhere does not.
    for (int depth : {1, 7, 8})
    {
        ScriptFieldCommandList nested;
        // Starts part of the way down by passing the depth directly. At 8 LinkA itself drops
        // m_Next; at 7 the cut happens one level further down, in LinkB, and the flag has to
        // travel up to this list.
        BuildScriptFieldCommands<TypeTreeBuilder>(ToScriptingClass(monotest::FindScriptClass("LinkA")),
                                                  GetScriptingManager().GetCommonClasses(), depth, kScriptTypeTreeKey,
                                                  nested, false);
        EXPECT_TRUE(nested.truncated) << depth;
    }
    EXPECT_FALSE(Build<TypeTreeBuilder>("FilterScript", kScriptTypeTreeKey).truncated);
}

TEST_F(ScriptFieldCommandTest, RemapListsHoldOnlyWhatCanHoldReferences)
{
    // m_Leaf and m_Leaves disappear as a whole because nothing under them survives, while m_Holder
    // and m_Holders stay for the sake of their one m_Target. An array of classes lists the
    // children of its element class once, whatever its length.
    const std::vector<std::string> remap = {"m_Target", "m_Holder", "  m_Target", "m_Targets", "m_Holders",
                                            "  m_Target", "m_TargetList"};
    EXPECT_EQ(Describe(Build<ReferenceRemapper>("RemapScript", kScriptRemapKey)), remap);
    const std::vector<std::string> all = {"m_Count",   "m_Name",    "m_Position", "m_Curve",   "m_Target",
                                          "m_Leaf",    "  m_Value", "m_Holder",   "  m_Count", "  m_Target",
                                          "m_Numbers", "m_Targets", "m_Leaves",   "  m_Value", "m_Holders",
                                          "  m_Count", "  m_Target", "m_TargetList"};
    EXPECT_EQ(Describe(Build<TypeTreeBuilder>("RemapScript", kScriptTypeTreeKey)), all);

    const ScriptFieldCommandList list = Build<TypeTreeBuilder>("RemapScript", kScriptTypeTreeKey);
    const ScriptFieldCommandData* leaves = FindCommand(list, "m_Leaves");
    ASSERT_NE(leaves, nullptr);
    // For an array, the kind, the class name and the children describe the element and not the
    // array. The one child is m_Value; Leaf's m_Constructed is not registered.
    EXPECT_STREQ(leaves->elementClassName, "Leaf");
    EXPECT_EQ(leaves->childCount, 1u);
    EXPECT_EQ(leaves->kind, ScriptFieldKind::kClass);
    EXPECT_NE(leaves->elementConverter, nullptr);
    const ScriptFieldCommandData* targetList = FindCommand(list, "m_TargetList");
    ASSERT_NE(targetList, nullptr);
    EXPECT_EQ(targetList->kind, ScriptFieldKind::kReference);
    // The value class is that of the list's elements, while typeCode still tells that the field
    // itself is a generic instance. Both are needed to handle a list of references.
    EXPECT_EQ(targetList->valueClass, ToScriptingClass(managed::ClassOf<VelmoEngine::Transform>()));
    EXPECT_EQ(targetList->typeCode, managed::kTypeCodeGenericInstance);
}

TEST_F(ScriptFieldCommandTest, CallbacksComeFirstAndLastInEveryList)
{
    const std::vector<std::string> full = {"<before>", "m_Value", "m_Target", "m_Leaf", "  <before>",
                                           "  m_Value", "  <after>", "<after>"};
    EXPECT_EQ(Describe(Build<TypeTreeBuilder>("CallbackScript", kScriptTypeTreeKey)), full);
    // The lists for reading, writing and the type tree hold the same hooks. Which of them is
    // called is decided during the transfer, as the next test shows.
    EXPECT_EQ(Describe(Build<BinaryStreamWriter>("CallbackScript", kScriptWriteKey)), full);
    EXPECT_EQ(Describe(Build<BinaryStreamReader>("CallbackScript", kScriptReadKey)), full);
    // The nested class keeps its place in the remap list through its callbacks.
    const std::vector<std::string> remap = {"<before>", "m_Target", "m_Leaf", "  <before>", "  <after>", "<after>"};
    // Both m_Value fields are gone, but the hooks still enclose what is left at each level.
    EXPECT_EQ(Describe(Build<ReferenceRemapper>("CallbackScript", kScriptRemapKey)), remap);
    EXPECT_TRUE(Describe(Build<TypeTreeBuilder>("SilentCallbackScript", kScriptTypeTreeKey)).empty());
}

TEST_F(ScriptFieldCommandTest, CallbacksAreInvokedAsEachBackendNeeds)
{
    Ref<managed::Object> object = ScriptingInstantiateObject(Script("CallbackScript"));
    // A borrowed pointer: object holds the reference to the script throughout the test.
    CallbackScript* script = static_cast<CallbackScript*>(object.Get());
    ASSERT_NE(script, nullptr);
    script->m_Leaf = managed::New<CallbackLeaf>();
    // Resets both counters after each check, so the numbers given are the calls of one backend and
    // not a running total.
    auto expectCalls = [&](const char* backend, int before, int after) {
        EXPECT_EQ(script->before, before) << backend;
        EXPECT_EQ(script->after, after) << backend;
        script->before = script->after = 0;
    };

    // Filled by the writer and then consumed by the reader, so the two blocks cannot change
    // places.
    dynamic_array<UInt8> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(0, sink, -2);
        TransferScriptFields(writer, script, Script("CallbackScript"), nullptr);
        // Must come before the bytes are used: the reader takes its length from bytes.size().
        writer.Finish();
    }
    expectCalls("writer", 1, 0);
    {
        MemoryCacheReader source(bytes);
        BinaryStreamReader reader(0, source, 0, bytes.size());
        TransferScriptFields(reader, script, Script("CallbackScript"), nullptr);
    }
    expectCalls("reader", 0, 1);
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        // The fields need an enclosing node, so the test opens the root itself before the transfer
        // and closes it afterwards.
        builder.BeginTransfer("Base", "CallbackScript", nullptr, 0);
        TransferScriptFields(builder, script, Script("CallbackScript"), nullptr);
        builder.EndTransfer();
    }
    // The type tree list contains both hooks, but describing the layout must not run script code,
    // so neither is called.
    expectCalls("type tree", 0, 0);
    // The remapper always lets the script prepare its fields first. Only with write-back are the
    // fields changed, and only then does the script get its after callback.
    for (bool writeBack : {false, true})
    {
        ReferenceRemapper remapper(0, writeBack);
        TransferScriptFields(remapper, script, Script("CallbackScript"), nullptr);
        expectCalls(writeBack ? "remapper with write-back" : "remapper", 1, writeBack ? 1 : 0);
    }
}

TEST_F(ScriptFieldCommandTest, ClassWithoutFieldsOrCallbacksHasFourEmptyLists)
{
    MonoScriptCache cache(Script("EmptyScript"), 2);
    // An empty list is still a list: each known key gives a non-null result, which sets a class
    // without fields apart from an unknown key.
    for (ScriptTransferKey key : {kScriptReadKey, kScriptWriteKey, kScriptTypeTreeKey, kScriptRemapKey})
    {
        ScriptFieldCommandList* list = GetScriptTransferCommands(&cache, key);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->commands.empty());
    }
    const ScriptFieldCommandTable* table = cache.scriptFieldCommands.load();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 4u);
    // The slots have a fixed order. The remap list is in slot 3, and the thread test below relies
    // on the type tree list being in slot 2.
    EXPECT_EQ(table->slots[3].key, kScriptRemapKey);
    // The slot behind the last used one holds a default key.
    EXPECT_EQ(table->slots[4].key, ScriptTransferKey{});
    // An unknown key and a missing cache both give null instead of building anything.
    EXPECT_EQ(GetScriptTransferCommands(&cache, ScriptTransferKey{7, 0}), nullptr);
    EXPECT_EQ(GetScriptTransferCommands(nullptr, kScriptReadKey), nullptr);
}

TEST_F(ScriptFieldCommandTest, TwoThreadsBuildingOneTableEndWithOne)
{
    for (int round = 0; round < 20; ++round)
    {
        // A fresh cache for each round, since a table is built once per cache. The rounds are
        // repeated because no single one is sure to make the two builds overlap.
        MonoScriptCache cache(Script("RemapScript"), 3);
        std::atomic<int> ready{0};
        ScriptFieldCommandList* lists[2] = {};
        auto build = [&](int index) {
            // Each thread announces itself and spins until the other has arrived, so both ask for
            // the unbuilt table at nearly the same moment.
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            lists[index] = GetScriptTransferCommands(&cache, kScriptTypeTreeKey);
        };
        std::thread first(build, 0), second(build, 1);
        first.join();
        second.join();
        // Each thread wrote its own element of lists and both have been joined, so they can be
        // read here without further synchronization.
        ASSERT_NE(lists[0], nullptr);
        EXPECT_EQ(lists[0], lists[1]);
        // Both threads must get the list inside the table that the cache kept. A pointer into a
        // losing thread's own table would fail here.
        EXPECT_EQ(&cache.scriptFieldCommands.load()->slots[2].list, lists[0]);
    }
}

TEST_F(ScriptFieldCommandTest, SerializableClassesAreThoseOfLoadedAssemblies)
{
    // Registered but not among the loaded script assemblies, so Stray is refused although it has
    // the serializable flag.
    managed::Image& unloaded = managed::Image::Register("ScriptFieldUnloadedImage");
    struct Stray : managed::Object
    {
    };
    static Ref<managed::Object> keep;
    // Static, so the class is built once even if the test runs repeatedly in one process.
    static managed::Class* stray =
        managed::ClassBuilder<Stray>(unloaded, "", "Stray", managed::kClassSerializable).GetClass();
    struct Case
    {
        const managed::Class* klass;
        bool serializable;
    };
    for (const Case& c : {Case{monotest::FindScriptClass("Leaf"), true}, Case{monotest::FindScriptClass("Spot"), true},
                          Case{monotest::FindScriptClass("NotSerializable"), false},
                          Case{monotest::FindScriptClass("AbstractSerializable"), false},
                          Case{managed::GetCoreClasses().exception, false}, Case{stray, false}})
        EXPECT_EQ(IsSerializableScriptClass(ToScriptingClass(c.klass)), c.serializable)
            << (c.klass ? c.klass->GetName() : "null");
    EXPECT_TRUE(IsScriptArrayOrList(ToScriptingClass(managed::ClassOf<managed::Array<int32_t>>())));
    EXPECT_TRUE(IsScriptArrayOrList(ToScriptingClass(managed::ClassOf<managed::List<int32_t>>())));
    EXPECT_FALSE(IsScriptArrayOrList(ToScriptingClass(monotest::FindScriptClass("Leaf"))));
}

TEST_F(ScriptFieldCommandTest, NestedTargetMakesStoresAndConstructsAMissingObject)
{
    Ref<managed::Object> object = ScriptingInstantiateObject(Script("RemapScript"));
    RemapScript* script = static_cast<RemapScript*>(object.Get());
    const ScriptFieldCommandList list = Build<TypeTreeBuilder>("RemapScript", kScriptTypeTreeKey);
    const ScriptFieldCommandData* leaf = FindCommand(list, "m_Leaf");
    ASSERT_NE(leaf, nullptr);
    // A target with an instance is all the call needs: the command knows where m_Leaf lies within
    // it.
    ScriptTransferTarget parent;
    parent.instance = script;
    const ScriptTransferTarget nested = GetScriptNestedTarget(*leaf, parent);
    ASSERT_NE(script->m_Leaf.Get(), nullptr);
    // The new object must be the one stored in the field. Otherwise the transfer would fill an
    // object that the script never sees.
    EXPECT_EQ(nested.instance, script->m_Leaf.Get());
    EXPECT_TRUE(nested.hasObjectHeader);
    EXPECT_EQ(script->m_Leaf->m_Constructed, 1);
    // An existing object is used as it is.
    EXPECT_EQ(GetScriptNestedTarget(*leaf, parent).instance, script->m_Leaf.Get());
    // Without a parent nothing is made.
    EXPECT_EQ(GetScriptNestedTarget(*leaf, ScriptTransferTarget{}).instance, nullptr);
}

TEST_F(ScriptFieldCommandTest, ThrowingConstructorsAndCallbacksAreReportedAndTheTransferGoesOn)
{
    Ref<managed::Object> object = ScriptingInstantiateObject(Script("ThrowingScript"));
    ThrowingScript& script = *static_cast<ThrowingScript*>(object.Get());
    // m_Leaf is left null, so the writer has to make the object and meets the throwing constructor
    // before the throwing callback.
    script.m_After = 9;
    LogCapture log;
    dynamic_array<UInt8> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(0, sink, -2);
        TransferScriptFields(writer, &script, Script("ThrowingScript"), nullptr);
        writer.Finish();
    }
    EXPECT_TRUE(log.Contains("leaf constructor failed"));
    EXPECT_TRUE(log.Contains("leaf callback failed"));
    // The missing object was made and stored; every field was written after the failures.
    ASSERT_NE(script.m_Leaf.Get(), nullptr);
    // Cleared so that the 9 checked below can come from the stream alone.
    script.m_After = 0;
    {
        MemoryCacheReader source(bytes);
        BinaryStreamReader reader(0, source, 0, bytes.size());
        TransferScriptFields(reader, &script, Script("ThrowingScript"), nullptr);
    }
    EXPECT_EQ(script.m_After, 9);
}

TEST_F(ScriptFieldCommandTest, CloningCopiesTheFieldsAndRemapsReferencesIntoTheClone)
{
    GameObject* source = behaviourtest::MakeGameObject("CloneSource");
    GameObject* outside = behaviourtest::MakeGameObject("CloneOutside");
    ::MonoBehaviour* behaviour = behaviourtest::AddScript(*source, "CloneScript");
    ASSERT_NE(behaviour, nullptr);
    // The global ::MonoBehaviour is the engine component, while the unqualified name means the
    // script-side class because of the using declaration above. GetInstance leads from the first
    // to the second.
    CloneScript& script = *static_cast<CloneScript*>(behaviour->GetInstance());
    // Gives the managed object that stands for a game object's Transform, made on first use. Later
    // calls for the same Transform return the same object, so the checks below can compare
    // pointers.
    auto twin = [](GameObject* gameObject) {
        return Ref<VelmoEngine::Transform>(
            static_cast<VelmoEngine::Transform*>(GetOrCreateScriptingObject(gameObject->QueryComponent<Transform>())));
    };
    script.m_Count = 7;
    script.m_Label = ScriptingStringNew("seven");
    script.m_Own = twin(source);
    script.m_Other = twin(outside);
    script.m_Holder = managed::New<Holder>();
    script.m_Holder->m_Count = 3;
    script.m_Holder->m_Target = twin(source);
    script.m_Numbers = managed::New<managed::List<int32_t>>();
    script.m_Numbers->Add(4);
    script.m_Numbers->Add(5);

    GameObject* clone = CastToGameObject(CloneObject(*source));
    ASSERT_NE(clone, nullptr);
    ::MonoBehaviour* cloneBehaviour = clone->QueryComponent<::MonoBehaviour>();
    ASSERT_NE(cloneBehaviour, nullptr);
    // The clone must have a script instance of its own; with a shared one all the checks below
    // would pass or fail for the wrong reason.
    ASSERT_NE(cloneBehaviour->GetInstance(), behaviour->GetInstance());
    const CloneScript& copy = *static_cast<CloneScript*>(cloneBehaviour->GetInstance());
    EXPECT_EQ(copy.m_Count, 7);
    EXPECT_EQ(ScriptingStringToStdString(copy.m_Label.Get()), "seven");
    // A reference into the cloned hierarchy moves to the clone's counterpart, while m_Other, which
    // points outside it, keeps its target.
    EXPECT_EQ(copy.m_Own.Get(), twin(clone).Get());
    EXPECT_EQ(copy.m_Other.Get(), twin(outside).Get());
    ASSERT_NE(copy.m_Holder.Get(), nullptr);
    // A nested serializable class is copied and not shared, and the reference within the copy is
    // remapped like one held directly by the script.
    EXPECT_NE(copy.m_Holder.Get(), script.m_Holder.Get());
    EXPECT_EQ(copy.m_Holder->m_Count, 3);
    EXPECT_EQ(copy.m_Holder->m_Target.Get(), twin(clone).Get());
    ASSERT_NE(copy.m_Numbers.Get(), nullptr);
    ASSERT_EQ(copy.m_Numbers->GetCount(), 2);
    EXPECT_EQ((*copy.m_Numbers)[1], 5);
    // The source keeps its own references.
    EXPECT_EQ(script.m_Own.Get(), twin(source).Get());

    behaviourtest::Destroy(clone);
    behaviourtest::Destroy(source);
    behaviourtest::Destroy(outside);
}
} // namespace scriptfieldtest
