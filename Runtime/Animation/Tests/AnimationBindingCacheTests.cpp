// The generic binding cache: numeric bindings resolved to fields, the game
// object's activity, script fields and custom bindings; its tables, slots,
// value access and registration.
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Tests/AnimationBindTestSupport.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
using namespace bindtest;

// Makes a binding from readable values. The attribute is stored as a hash, and classID is narrowed
// to 16 bits, so test IDs must fit. The tests pass the target transform separately, so a nonzero
// path can be an arbitrary number.
GenericBinding Binding(UInt32 path, int classID, const char* attribute, UInt8 customType = 0, SInt32 script = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.classID = UInt16(classID);
    binding.attribute = ComputeAnimationHash(attribute);
    binding.customType = customType;
    binding.script = script;
    return binding;
}

// A custom binding that records what it is asked; refuses when told to.
class RecordingBinding final : public IAnimationBinding
{
public:
    // The answer is computed from the bound target, so a test can tell that its own record reached
    // the binding. The setters keep their last value in mutable members because the interface is
    // const.
    float GetFloatValue(const BoundProperty& bound) const override { return float(bound.target) + 0.5f; }
    void SetFloatValue(const BoundProperty&, float value) const override { lastSet = value; }
    void SetPPtrValue(const BoundProperty&, SInt32 id) const override { lastReference = id; }
    SInt32 GetPPtrValue(const BoundProperty& bound) const override { return SInt32(bound.target) + 1000; }
    bool GenerateBinding(const EngineString&, bool, GenericBinding&) const override { return false; }
    int GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const override
    {
        // The request is recorded before the refusal check, so kind and binding show what the
        // cache had filled in before it asked.
        seenTarget = &target;
        seenKind = bound.kind;
        seenBinding = bound.binding;
        if (refuse)
            return kAnimationBindingUnbound;
        // The attribute hash becomes the target, a value the test can predict and tell apart from
        // the one it put in the record beforehand.
        bound.target = binding.attribute;
        return kAnimationValueFloat;
    }
    bool refuse = false;
    mutable float lastSet = 0.0f;
    mutable SInt32 lastReference = 0;
    mutable Object* seenTarget = nullptr;
    mutable int seenKind = 0;
    mutable const IAnimationBinding* seenBinding = nullptr;
};

class AnimationBindingCacheTest : public BindTest
{
protected:
    // The tests reach one cache through the global accessor, so what one leaves there can be seen
    // by the next. Tests that replace a custom binding put the old one back.
    GenericAnimationBindingCache& Cache() { return GetGenericAnimationBindingCache(); }
    GameObject& Root() { return MakeGameObject("Root"); }
};

TEST_F(AnimationBindingCacheTest, HashesAreTheStandardChecksumOfDottedPaths)
{
    // CRC-32 starts from all ones and inverts the result at the end, so an empty input gives 0.
    EXPECT_EQ(ComputeAnimationHash(""), 0u);
    // The published check value of standard CRC-32 for these nine digits; a different polynomial,
    // bit order or final step would miss it.
    EXPECT_EQ(ComputeAnimationHash("123456789"), 0xCBF43926u);
    EXPECT_EQ(Cache().GetIsActiveHash(), ComputeAnimationHash("m_IsActive"));
    // A member continues the parent's running checksum with ".".
    EXPECT_EQ(CRC32Final(AppendAnimationHash(AppendAnimationHash(CRC32Init, "m_Color"), ".r")),
              ComputeAnimationHash("m_Color.r"));
}

// Covers which field types bind and which are refused. Floats, bools and flagged bytes bind
// directly; a plain byte, an int and a reference do not; a colour binds through its components but
// not as a whole.
TEST_F(AnimationBindingCacheTest, FieldBindingsByKind)
{
    GameObject& go = Root();
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    struct Row
    {
        // The result is what the cache returns to its caller, while kind is how the record says
        // the value is stored. They are checked separately because one can be set without the
        // other.
        const char* attribute;
        int result;
        int kind;
        const void* target;
    } rows[] = {
        {"m_Speed", kAnimationValueFloat, kBoundFloat, &fields.m_Speed},
        {"m_Flag", kAnimationValueBool, kBoundBool, &fields.m_Flag},
        {"m_FlaggedByte", kAnimationValueBool, kBoundBool, &fields.m_FlaggedByte},
        {"m_PlainByte", kAnimationBindingUnbound, kBoundUnbound, nullptr},
        {"m_Count", kAnimationBindingUnbound, kBoundUnbound, nullptr},
        {"m_Color", kAnimationBindingUnbound, kBoundUnbound, nullptr},
        {"m_Color.r", kAnimationValueFloat, kBoundFloat, &fields.m_Color.r},
        {"m_Color.b", kAnimationValueFloat, kBoundFloat, &fields.m_Color.b},
        {"m_Frozen", kAnimationBindingUnbound, kBoundUnbound, nullptr}, // marked not animatable
        {"m_Material", kAnimationBindingUnbound, kBoundUnbound, nullptr},
    };
    for (const Row& row : rows)
    {
        // A new record for each row, so a refused row cannot pass or fail on what an earlier bind
        // left behind.
        BoundProperty bound;
        EXPECT_EQ(Cache().BindGeneric(Binding(7, BindTestFields::kClassID, row.attribute), TransformOf(go), bound),
                  row.result)
            << row.attribute;
        EXPECT_EQ(bound.kind, row.kind) << row.attribute;
        // Refused rows have no address to compare, so they end here.
        if (row.target == nullptr)
            continue;
        EXPECT_EQ(bound.target, reinterpret_cast<uintptr_t>(row.target)) << row.attribute;
        EXPECT_EQ(bound.targetObject, &fields);
        EXPECT_TRUE(IsFieldBinding(bound));
    }
    // No component of the class on the game object.
    BoundProperty bound;
    // The class itself is known and binds above; here the game object lacks the component, so the
    // bind must fail on the lookup of the component.
    EXPECT_EQ(Cache().BindGeneric(Binding(7, BindTestFields::kClassID, "m_Speed"), TransformOf(MakeGameObject("Empty")),
                                  bound),
              kAnimationBindingUnbound);
}

TEST_F(AnimationBindingCacheTest, FlaggedByteStoresByThreshold)
{
    GameObject& go = Root();
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    BoundProperty bound;
    ASSERT_EQ(Cache().BindGeneric(Binding(7, BindTestFields::kClassID, "m_FlaggedByte"), TransformOf(go), bound),
              kAnimationValueBool);
    struct Row
    {
        float value;
        UInt8 stored;
        float read;
    } rows[] = {{0.0005f, 0, 0.0f}, {0.002f, 1, 1.0f}, {-0.002f, 1, 1.0f}, {-0.0005f, 0, 0.0f}};
    for (const Row& row : rows)
    {
        // 5 is neither possible outcome, so the check proves that a write took place and that it
        // stored exactly 0 or 1.
        fields.m_FlaggedByte = 5;
        SetBoundFloat(bound, row.value);
        EXPECT_EQ(fields.m_FlaggedByte, row.stored) << row.value;
        EXPECT_EQ(GetBoundFloat(bound), row.read) << row.value;
    }
}

// Covers bindings that lead to no component field. Activity binds to the game object, except at
// path 0, and a class 95 curve returns a float result while its record stays unbound.
TEST_F(AnimationBindingCacheTest, GameObjectActivityAndAnimatorCurves)
{
    GameObject& root = Root();
    GameObject& child = MakeGameObject("Child", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(root));
    struct Row
    {
        UInt32 path;
        int classID;
        const char* attribute;
        GameObject* go;
        int result;
        int kind;
    } rows[] = {
        {0, 1, "m_IsActive", &root, kAnimationBindingUnbound, kBoundUnbound}, // the root is never switched off
        {0x1234, 1, "m_IsActive", &child, kAnimationValueBool, kBoundGameObjectActive},
        {0x1234, 1, "m_Layer", &child, kAnimationBindingUnbound, kBoundUnbound},
        {0x1234, 95, "anything", &child, kAnimationValueFloat, kBoundUnbound}, // feeds the controller
        {0x1234, 236, "m_Speed", &child, kAnimationBindingUnbound, kBoundUnbound},  // no class slot
        {0x1234, 500, "m_Speed", &child, kAnimationBindingUnbound, kBoundUnbound},
    };
    for (const Row& row : rows)
    {
        BoundProperty bound;
        // The transform is already the target's own, so path is not used to find it here; path 0
        // marks the root and makes its activity refuse to bind.
        EXPECT_EQ(Cache().BindGeneric(Binding(row.path, row.classID, row.attribute), TransformOf(*row.go), bound),
                  row.result)
            << row.classID << " " << row.attribute;
        EXPECT_EQ(bound.kind, row.kind) << row.classID << " " << row.attribute;
        if (row.kind == kBoundGameObjectActive)
        {
            EXPECT_EQ(bound.targetObject, row.go);
            // The game object sits in targetObject, so no address is needed and target stays 0.
            EXPECT_EQ(bound.target, 0u);
        }
        else
            EXPECT_EQ(bound.targetObject, nullptr);
    }

    BoundProperty active;
    ASSERT_EQ(Cache().BindGeneric(Binding(0x1234, 1, "m_IsActive"), TransformOf(child), active), kAnimationValueBool);
    // Activity follows the same rule as a flagged byte: 0.0005 is too small and switches the child
    // off, and -0.5 below switches it on because its sign does not matter.
    SetBoundFloat(active, 0.0005f);
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_EQ(GetBoundFloat(active), 0.0f);
    SetBoundFloat(active, -0.5f);
    EXPECT_TRUE(child.IsSelfActive());
    // Its own flag counts, not the hierarchy's.
    root.Deactivate(0);
    // The parent is off at this point, yet the child reads 1 because its own flag is still set.
    EXPECT_EQ(GetBoundFloat(active), 1.0f);
    root.Activate();
}

// Two components of one class bind through the same table but to different addresses, so a table
// must hold offsets and not pointers into an instance.
TEST_F(AnimationBindingCacheTest, ClassTablesAreBuiltOnceAndServeEveryInstanceOfTheClass)
{
    GameObject& first = Root();
    GameObject& second = MakeGameObject("Second");
    BindTestFields& a = AddComponent<BindTestFields>(first);
    BindTestFields& b = AddComponent<BindTestFields>(second);
    BoundProperty boundA;
    BoundProperty boundB;
    ASSERT_EQ(Cache().BindGeneric(Binding(1, BindTestFields::kClassID, "m_Speed"), TransformOf(first), boundA),
              kAnimationValueFloat);
    const FieldBindingTable* table = Cache().GetClassTable(BindTestFields::kClassID);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Cache().BindGeneric(Binding(1, BindTestFields::kClassID, "m_Speed"), TransformOf(second), boundB),
              kAnimationValueFloat);
    // The same pointer after the second bind shows that the table was reused, not rebuilt.
    EXPECT_EQ(Cache().GetClassTable(BindTestFields::kClassID), table);
    EXPECT_EQ(boundA.target, reinterpret_cast<uintptr_t>(&a.m_Speed));
    EXPECT_EQ(boundB.target, reinterpret_cast<uintptr_t>(&b.m_Speed));
    EXPECT_EQ(boundB.targetObject, &b);
    // One block, sorted by hash.
    EXPECT_EQ(reinterpret_cast<const void*>(table->entries), reinterpret_cast<const void*>(table + 1));
    // Strictly ascending order also rules out two entries with the same hash, so a lookup has at
    // most one match.
    for (int i = 1; i < table->count; ++i)
        EXPECT_LT(table->entries[i - 1].attributeHash, table->entries[i].attributeHash);
}

// Both components are asked for by the base class ID, but each must use the table of its actual
// class. If the table were stored under the requested ID, the subclass's table would serve the
// base component too, and m_Extra would give an address past the end of that object.
TEST_F(AnimationBindingCacheTest, ASubclassComponentBindsThroughItsOwnTable)
{
    // The subclass is met first; its extra field must not bind on a base-class component.
    GameObject& derivedOwner = Root();
    GameObject& baseOwner = MakeGameObject("Base");
    BindTestDerivedFields& derived = AddComponent<BindTestDerivedFields>(derivedOwner);
    AddComponent<BindTestFields>(baseOwner);
    struct Row
    {
        GameObject* go;
        const char* attribute;
        int result;
        const void* target;
    } rows[] = {
        {&derivedOwner, "m_Extra", kAnimationValueFloat, &derived.m_Extra},
        {&derivedOwner, "m_Speed", kAnimationValueFloat, &derived.m_Speed},
        {&baseOwner, "m_Extra", kAnimationBindingUnbound, nullptr},
    };
    for (const Row& row : rows)
    {
        BoundProperty bound;
        EXPECT_EQ(Cache().BindGeneric(Binding(1, BindTestFields::kClassID, row.attribute), TransformOf(*row.go), bound),
                  row.result)
            << row.attribute;
        // For the refused row the expected pointer is null, so this also checks that target was
        // left at 0.
        EXPECT_EQ(bound.target, reinterpret_cast<uintptr_t>(row.target)) << row.attribute;
    }
    EXPECT_NE(Cache().GetClassTable(BindTestDerivedFields::kClassID), nullptr);
    EXPECT_NE(Cache().GetClassTable(BindTestFields::kClassID), Cache().GetClassTable(BindTestDerivedFields::kClassID));
}

TEST_F(AnimationBindingCacheTest, ScriptFieldsGetATablePerScriptClass)
{
    BindTestClass base;
    // The derived class points at base as its parent, which is the chain IsSubclassOf walks.
    BindTestClass derived{&base};
    BindTestScript& baseScript = MakeScript(base);
    BindTestScript& derivedScript = MakeScript(derived);
    GameObject& go = Root();
    GameObject& other = MakeGameObject("Other");
    BindTestBehaviour& behaviour = AddBehaviour(go, derived);
    BindTestBehaviour& plain = AddBehaviour(other, base);
    // A real object with a valid instance ID but the wrong type, used below to show that an ID
    // which resolves is not enough to be a script.
    BindTestFields& notAScript = AddComponent<BindTestFields>(go);
    // Starts from no script tables, so the count further down covers this test alone. Tables are
    // looked up by class address, and the classes here are locals whose addresses may have been
    // used before.
    Cache().ClearScriptTables();

    // The expected addresses point into the managed blocks, so the behaviours must be created
    // before the rows are written.
    struct Row
    {
        GameObject* go;
        SInt32 script;
        const char* attribute;
        int result;
        const void* target;
    } rows[] = {
        // The base script's binding finds the subclass behaviour.
        {&go, baseScript.GetInstanceID(), "health", kAnimationValueFloat, &behaviour.managed->health},
        {&go, derivedScript.GetInstanceID(), "alive", kAnimationValueBool, &behaviour.managed->alive},
        {&go, derivedScript.GetInstanceID(), "outside", kAnimationBindingUnbound, nullptr}, // past the instance
        {&other, baseScript.GetInstanceID(), "health", kAnimationValueFloat, &plain.managed->health},
        {&other, derivedScript.GetInstanceID(), "health", kAnimationBindingUnbound, nullptr}, // a base is no subclass
        {&go, notAScript.GetInstanceID(), "health", kAnimationBindingUnbound, nullptr}, // not a script
        {&go, 0, "health", kAnimationBindingUnbound, nullptr},
    };
    for (const Row& row : rows)
    {
        BoundProperty bound;
        EXPECT_EQ(Cache().BindGeneric(Binding(3, 114, row.attribute, 0, row.script), TransformOf(*row.go), bound),
                  row.result)
            << row.attribute;
        if (row.target != nullptr)
            EXPECT_EQ(bound.target, reinterpret_cast<uintptr_t>(row.target)) << row.attribute;
        else
            EXPECT_EQ(bound.kind, kBoundUnbound);
    }
    // Seven bind attempts leave two tables, one for each managed class: a class met again reuses
    // its table, and the refused attempts add none.
    ASSERT_EQ(Cache().GetScriptTableCount(), 2);
    EXPECT_NE(Cache().GetScriptTable(AsScriptingClass(base)), Cache().GetScriptTable(AsScriptingClass(derived)));
    // Fields past the instance are left out when the table is built. The field "outside" starts
    // exactly at managedSize, so the comparison must be strict to catch it.
    for (const FieldBindingTable* table : {Cache().GetScriptTable(AsScriptingClass(base)),
                                           Cache().GetScriptTable(AsScriptingClass(derived))})
        for (int i = 0; i < table->count; ++i)
            EXPECT_LT(size_t(table->entries[i].offset), behaviour.managedSize);

    // A behaviour without its managed instance does not bind.
    behaviour.managed.reset();
    BoundProperty bound;
    // The table for this class still exists, so the bind must look at the instance itself; the
    // field's offset added to address 0 would be a bad target.
    EXPECT_EQ(Cache().BindGeneric(Binding(3, 114, "health", 0, derivedScript.GetInstanceID()), TransformOf(go), bound),
              kAnimationBindingUnbound);

    // The module's callback list drops the script tables.
    GetGlobalCallbacks().lists[kAnimationModuleCallbacks].Invoke();
    EXPECT_EQ(Cache().GetScriptTableCount(), 0);
}

// Runs one recording binding through both entry points, with rows for a derived component, a
// refusal, empty or missing slots and absent components. The rows that bind then send values
// through the record.
TEST_F(AnimationBindingCacheTest, CustomBindingsThroughTheirSlots)
{
    RecordingBinding recording;
    // Saved because the cache will hold a pointer to the local recording. The checks up to the end
    // are EXPECTs, which do not leave the test early, so the old binding is put back even when one
    // fails.
    IAnimationBinding* previous = Cache().GetCustomBinding(20);
    Cache().RegisterIAnimationBinding(137, 20, &recording);
    GameObject& go = Root();
    BindTestSkinnedRenderer& skinned = AddComponent<BindTestSkinnedRenderer>(go);

    struct Row
    {
        int classID;
        int customType;
        bool refuse;
        bool custom; // through BindCustom rather than BindGeneric
        int result;
    } rows[] = {
        {137, 20, false, false, kAnimationValueFloat},
        {137, 20, false, true, kAnimationValueFloat},
        {25, 20, false, true, kAnimationValueFloat},     // a renderer of a derived class
        {137, 20, true, false, kAnimationBindingUnbound}, // the binding refuses
        {137, 0, false, true, kAnimationBindingUnbound},  // object-reference curves need a custom type
        {137, 19, false, false, kAnimationBindingUnbound}, // nothing registered there
        {137, 25, false, false, kAnimationBindingUnbound}, // past the slots
        {137, 200, false, true, kAnimationBindingUnbound},
        {BindTestFields::kClassID, 20, false, false, kAnimationBindingUnbound}, // no such component
        {236, 20, false, true, kAnimationBindingUnbound},
    };
    for (const Row& row : rows)
    {
        recording.refuse = row.refuse;
        // Cleared for each row, so a target seen in an earlier row cannot satisfy the check below.
        recording.seenTarget = nullptr;
        GenericBinding binding = Binding(5, row.classID, "Smile", UInt8(row.customType));
        BoundProperty bound;
        // A marker value: a bind that succeeds must replace it with the attribute hash, and one
        // that fails must leave 77 in place.
        bound.target = 77;
        const int result = row.custom ? Cache().BindCustom(binding, TransformOf(go), bound)
                                      : Cache().BindGeneric(binding, TransformOf(go), bound);
        EXPECT_EQ(result, row.result) << row.classID << " " << row.customType;
        if (result == kAnimationBindingUnbound)
        {
            EXPECT_EQ(bound.target, 77u) << "a refusal leaves the caller's record alone";
            // The binding is shown kind 20 even when it refuses, so that kind must not remain in
            // the caller's record afterwards.
            EXPECT_EQ(bound.kind, kBoundUnbound);
            continue;
        }
        EXPECT_EQ(recording.seenTarget, &skinned);
        // Kind and binding are already filled in when the binding is asked, so it can rely on them
        // while it decides.
        EXPECT_EQ(recording.seenKind, 20);
        EXPECT_EQ(recording.seenBinding, &recording);
        // For a custom binding the kind is the custom type number itself, which keeps it apart
        // from the field kinds.
        EXPECT_EQ(bound.kind, 20);
        EXPECT_EQ(bound.binding, &recording);
        EXPECT_EQ(bound.targetObject, &skinned);
        EXPECT_EQ(bound.target, binding.attribute);
        EXPECT_FALSE(IsFieldBinding(bound));

        // Values go through the binding.
        SetBoundFloat(bound, 0.75f);
        EXPECT_EQ(recording.lastSet, 0.75f);
        // The expected value uses the same conversion as the binding, since a 32-bit hash may be
        // rounded when it becomes a float and both sides must round alike.
        EXPECT_EQ(GetBoundFloat(bound), float(bound.target) + 0.5f);
        SetBoundObjectReference(bound, 42);
        EXPECT_EQ(recording.lastReference, 42);
        EXPECT_EQ(GetBoundObjectReference(bound), SInt32(bound.target) + 1000);
    }
    // The recording object is a local, so the cache must stop pointing at it before the test
    // returns.
    Cache().RegisterIAnimationBinding(137, 20, previous);
}

// Checks registration through the scene's function as well as the cache, then two slot numbers
// that are out of range, one too high and one negative.
TEST_F(AnimationBindingCacheTest, RegistrationReachesTheCacheAndRefusesMissingSlots)
{
    RecordingBinding recording;
    IAnimationBinding* previous = Cache().GetCustomBinding(22);
    // The scene's registration function is the cache's.
    RegisterAnimationBinding(25, 22, &recording);
    EXPECT_EQ(Cache().GetCustomBinding(22), &recording);
    RegisterAnimationBinding(25, 22, previous);
    EXPECT_EQ(Cache().GetCustomBinding(22), previous);

    // Capturing starts after the valid registrations, so the count of 2 stands for one message
    // from each refused call.
    LogCapture log;
    Cache().RegisterIAnimationBinding(25, 25, &recording);
    Cache().RegisterIAnimationBinding(25, -1, &recording);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_TRUE(log.Contains("Custom animation binding type 25 of class 25 has no slot"));
    // Reading an out-of-range slot gives null too, so neither the refused registration nor the
    // lookup touches memory outside the slots.
    EXPECT_EQ(Cache().GetCustomBinding(25), nullptr);
    EXPECT_EQ(Cache().GetCustomBinding(-1), nullptr);
}

TEST_F(AnimationBindingCacheTest, NotifyBoundObjectChangedPostsTheAnimationLoadMode)
{
    GameObject& go = Root();
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    // Adding the component may already have posted loads, so the list is emptied before notices
    // are counted.
    fields.postLoads.clear();
    NotifyBoundObjectChanged(&fields);
    NotifyBoundObjectChanged(nullptr);
    // Exactly one entry is expected, which also shows that the null call did nothing.
    EXPECT_EQ(fields.postLoads, std::vector<int>{kAnimationWriteLoadMode});
    EXPECT_EQ(kAnimationWriteLoadMode, 16);

    // One notice per run of field writes to one object.
    BindTestFields& other = AddComponent<BindTestFields>(go);
    // Builds a record with just the two values the notification needs. The kind decides whether
    // the write is to a field, and the object decides where a run ends.
    auto field = [](Object* object, int kind) {
        BoundProperty bound;
        bound.kind = kind;
        bound.targetObject = object;
        return bound;
    };
    // Traced in order: the first two writes to fields form a run, the custom write (20) is passed
    // over without ending it, and the fourth write continues it, giving one notice. The write to
    // other gives its own notice, and the last write to fields starts a new run with a second.
    const BoundProperty writes[] = {field(&fields, kBoundFloat), field(&fields, kBoundBool), field(&other, 20),
                                    field(&fields, kBoundFloat), field(&other, kBoundFloat), field(&fields, kBoundFloat)};
    fields.postLoads.clear();
    other.postLoads.clear();
    NotifyBoundObjectsChanged(writes, std::size(writes));
    // Two notices and not three: the custom write in the middle did not split the first run.
    EXPECT_EQ(fields.postLoads, (std::vector<int>{16, 16}));
    // The single notice comes from the float write; the custom write to the same object adds none.
    EXPECT_EQ(other.postLoads, (std::vector<int>{16}));
}
} // namespace
