// The curve binder: key hashes and the lookup, targets of every kind
// (fields, transforms, the game object, blend shapes, material attributes,
// script fields), writes through bound curves and a whole rebinding.
#include <cmath>
#include "Runtime/Animation/CurveBinder.h"
#include "Runtime/Animation/Tests/AnimationBindTestSupport.h"

namespace
{
using namespace bindtest;

// Builds a key whose hash is already filled in, since the constructor and CalculateHash are
// separate steps here. The lookup tests insert these keys as they are, so a key made without this
// helper would also need its own CalculateHash call.
CurveID Key(const char* path, int classID, const char* attribute, MonoScript* script = nullptr)
{
    CurveID key(path, classID, attribute, script, 0);
    key.CalculateHash();
    return key;
}

TEST(CurveIDHash, ElfHashReadsBytesAsSigned)
{
    // The signed-byte row can be traced by hand. The byte 0xe9 widens to -23, or 0xffffffe9. Its
    // top four bits, 0xf0000000, are shifted down by 24 and XORed in, giving 0xffffff19, and are
    // then cleared, leaving 0xfffff19. Read as unsigned, the byte would hash to plain 0xe9, and
    // every non-ASCII name would get a different hash.
    struct Row
    {
        const char* text;
        UInt32 hash;
    } rows[] = {
        {"", 0x0},
        {"a", 0x61},
        {"m_LocalPosition", 0x5d9be6e},
        {"Bip01/Spine", 0x4036d75},
        {"\xe9", 0xfffff19},          // a signed byte: not 0xe9
        {"caf\xc3\xa9", 0x6971d9},
        {"abcdefghijklmnop", 0xbb9a310}, // long enough for the top bits to fold back
    };
    for (const Row& row : rows)
        EXPECT_EQ(ComputeCurveELFHash(row.text), row.hash) << row.text;
}

// The hash is the path hash XOR 4 XOR the attribute hash, and a result of 0 or 1 is raised to 2.
// The row with "\x07" gives 0 ^ 4 ^ 7 = 3 and passes through unchanged, so only the two lowest
// values are moved.
TEST(CurveIDHash, KeyHashJoinsPathAndAttributeAndNeverFallsBelowTwo)
{
    struct Row
    {
        const char* path;
        const char* attribute;
        UInt32 hash;
    } rows[] = {
        {"", "a", 0x61 ^ 4u},
        {"Bip01/Spine", "m_LocalPosition", 0x4036d75u ^ 4u ^ 0x5d9be6eu},
        {"", "\x04", 2}, // 0 ^ 4 ^ 4 = 0
        {"", "\x05", 2}, // 0 ^ 4 ^ 5 = 1
        {"", "\x07", 3},
    };
    // The 4 in the expected values is part of the hash itself, not the class ID 4 passed here: the
    // keys of class 4 and class 23 compared below hash alike.
    for (const Row& row : rows)
        EXPECT_EQ(Key(row.path, 4, row.attribute).hash, row.hash) << row.path << " " << row.attribute;
    // The class does not enter the hash.
    EXPECT_EQ(Key("a", 4, "b").hash, Key("a", 23, "b").hash);
}

// An index is given out at the first insertion of a key, and a repeated key gets its old index
// back, so two clips that animate the same property share one bound curve. The rows must run in
// this order, because each expected index depends on the insertions before it.
TEST(CurveIDLookup, EqualKeysShareAnIndexAndIndexesAreDense)
{
    CurveIDLookup lookup;
    // Made-up addresses that only tell two scripts apart. They point at no object, so the test
    // holds only while hashing and comparing keys use the pointer value and never read through it.
    MonoScript* scriptA = reinterpret_cast<MonoScript*>(0x10);
    MonoScript* scriptB = reinterpret_cast<MonoScript*>(0x20);
    // Texts compare by content, not by address.
    std::string samePath = "Arm/Hand";
    struct Row
    {
        CurveID key;
        int index;
    } rows[] = {
        {Key("Arm/Hand", 4, "m_LocalPosition"), 0},
        {Key("Arm/Hand", 4, "m_LocalRotation"), 1},
        {Key(samePath.c_str(), 4, "m_LocalPosition"), 0}, // the same curve in a second clip
        {Key("", 114, "health", scriptA), 2},
        {Key("", 114, "health", scriptB), 3}, // differs only in script
        {Key("", 114, "health", scriptA), 2},
        {Key("Arm/Hand", 5, "m_LocalPosition"), 4}, // differs only in class
    };
    // The keys for class 4 and class 5 with the same texts have equal hashes, since the class is
    // left out of the hash. They get separate indexes only because equality also compares the
    // class.
    for (const Row& row : rows)
        EXPECT_EQ(lookup.Insert(row.key), row.index) << row.key.path << " " << row.key.attribute;
    // Seven insertions leave five entries, as two rows repeat earlier keys. BindCurves relies on
    // this density: it is expected to fill one bound curve per entry, addressed by these indexes.
    EXPECT_EQ(lookup.size(), 5);
    EXPECT_EQ(lookup.Find(Key("Arm/Hand", 4, "m_LocalRotation")), 1);
    EXPECT_EQ(lookup.Find(Key("Leg", 4, "m_LocalRotation")), -1);
}

// Adds nothing to BindTest. It gives the tests that need game objects and components their own
// group name, while the hash and lookup tests above run without a fixture.
class CurveBinderTest : public BindTest
{
};

// For a plain field the target is the address of the field inside the object. Floats bind directly
// and marked bytes bind as booleans. A struct such as a colour binds only through a dotted path
// down to one of its float members.
TEST_F(CurveBinderTest, FieldAttributesBindByTypeAndDottedPath)
{
    GameObject& go = MakeGameObject("Root");
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    // Start of the object, used to check m_Enabled by range only. The address in that row is a
    // filler that is not compared.
    const uintptr_t base = reinterpret_cast<uintptr_t>(&fields);
    struct Row
    {
        const char* attribute;
        int kind;
        uintptr_t target;
    } rows[] = {
        {"m_Speed", kBindFloat, reinterpret_cast<uintptr_t>(&fields.m_Speed)},
        {"m_Flag", kBindFloatToBool, reinterpret_cast<uintptr_t>(&fields.m_Flag)},
        {"m_FlaggedByte", kBindFloatToBool, reinterpret_cast<uintptr_t>(&fields.m_FlaggedByte)},
        {"m_Enabled", kBindFloatToBool, reinterpret_cast<uintptr_t>(base) + 0}, // checked below
        {"m_PlainByte", kUnbound, 0},  // a byte without the boolean mark
        {"m_Count", kUnbound, 0},      // an int
        {"m_Color", kUnbound, 0},      // not a float itself ...
        {"m_Color.r", kBindFloat, reinterpret_cast<uintptr_t>(&fields.m_Color.r)}, // ... but its members are
        {"m_Color.a", kBindFloat, reinterpret_cast<uintptr_t>(&fields.m_Color.a)},
        {"m_Color.q", kUnbound, 0},
        {"m_Colo", kUnbound, 0},       // names compare whole
        {"m_Material", kBindMaterialPPtr, reinterpret_cast<uintptr_t>(&fields.m_Material)},
        {"m_Sprite", kBindSpritePPtr, reinterpret_cast<uintptr_t>(&fields.m_Sprite)},
        {"m_Missing", kUnbound, 0},
    };
    for (const Row& row : rows)
    {
        // Both outputs start with values that no refusal may leave behind. A refused attribute
        // must write target 0 and kUnbound, not merely return false, so a caller that ignores the
        // result still sees an unbound curve.
        uintptr_t target = 1;
        int kind = -1;
        const bool bound = GetCurveBinder().CalculateTarget(BindTestFields::kClassID, fields, row.attribute, target, kind);
        EXPECT_EQ(kind, row.kind) << row.attribute;
        EXPECT_EQ(bound, row.kind != kUnbound) << row.attribute;
        if (row.kind == kUnbound)
            EXPECT_EQ(target, 0u) << row.attribute;
        else if (std::string(row.attribute) != "m_Enabled")
            EXPECT_EQ(target, row.target) << row.attribute;
        else
            EXPECT_TRUE(target >= base && target < base + sizeof(BindTestFields));
    }
}

// A field layout learned from one object must not be applied to another object of a different
// actual class. Both objects are asked for under the same class ID, so the ID alone cannot tell
// the two layouts apart.
TEST_F(CurveBinderTest, ASubclassFieldNeverBindsOnABaseClassObject)
{
    GameObject& go = MakeGameObject("Root");
    BindTestDerivedFields& derived = AddComponent<BindTestDerivedFields>(go);
    BindTestFields& plain = AddComponent<BindTestFields>(MakeGameObject("Other"));
    uintptr_t target = 0;
    int kind = 0;
    // The subclass is met first under the base class's key.
    ASSERT_TRUE(GetCurveBinder().CalculateTarget(BindTestFields::kClassID, derived, "m_Extra", target, kind));
    EXPECT_EQ(target, reinterpret_cast<uintptr_t>(&derived.m_Extra));
    // Reusing the layout of the derived object here would yield an address for a field that this
    // object does not have, and a later write would land in foreign memory.
    EXPECT_FALSE(GetCurveBinder().CalculateTarget(BindTestFields::kClassID, plain, "m_Extra", target, kind));
    EXPECT_EQ(target, 0u);
    // The base object still binds its own fields after the refusal, and the address is counted
    // from this object, not from the derived one met earlier.
    ASSERT_TRUE(GetCurveBinder().CalculateTarget(BindTestFields::kClassID, plain, "m_Speed", target, kind));
    EXPECT_EQ(target, reinterpret_cast<uintptr_t>(&plain.m_Speed));
}

// These classes bind through names of their own. The game object and blend shape curves target the
// object itself, while transform curves target the stored local value, so those getters must
// return references for the addresses to match.
TEST_F(CurveBinderTest, GameObjectTransformAndBlendShapeAttributes)
{
    GameObject& go = MakeGameObject("Root");
    Transform& transform = TransformOf(go);
    BindTestSkinnedRenderer& skinned = AddComponent<BindTestSkinnedRenderer>(go);
    // The position in this list is the channel index, which the kind carries above its low four
    // bits. Blink is channel 1 and gives (1 << 4) | kBindBlendShape, and Frown is channel 2.
    skinned.channels = {"Smile", "Blink", "Frown"};
    struct Row
    {
        int classID;
        Object* object;
        const char* attribute;
        int kind;
        uintptr_t target;
    } rows[] = {
        {1, &go, "m_IsActive", kBindGameObjectActive, reinterpret_cast<uintptr_t>(&go)},
        {1, &go, "m_Layer", kUnbound, 0}, // another game-object field: an int, not bindable
        {4, &transform, "m_LocalPosition", kBindTransformPosition,
         reinterpret_cast<uintptr_t>(&transform.GetLocalPosition())},
        {4, &transform, "m_LocalRotation", kBindTransformRotation,
         reinterpret_cast<uintptr_t>(&transform.GetLocalRotation())},
        {4, &transform, "m_LocalScale", kBindTransformScale, reinterpret_cast<uintptr_t>(&transform.GetLocalScale())},
        {4, &transform, "m_LocalPositionX", kUnbound, 0},
        {137, &skinned, "blendShape.Blink", (1 << 4) | kBindBlendShape, reinterpret_cast<uintptr_t>(&skinned)},
        {137, &skinned, "blendShape.Frown", (2 << 4) | kBindBlendShape, reinterpret_cast<uintptr_t>(&skinned)},
        // No such channel: the dotted field path decides.
        {137, &skinned, "blendShape.Grin", kUnbound, 0},
        {137, &skinned, "blendShape.Extra", kBindFloat, reinterpret_cast<uintptr_t>(&skinned.blendShape.Extra)},
    };
    for (const Row& row : rows)
    {
        // Set afresh for each row, so a result from the row before cannot make a refused attribute
        // look bound or the reverse.
        uintptr_t target = 0;
        int kind = 0;
        GetCurveBinder().CalculateTarget(row.classID, *row.object, row.attribute, target, kind);
        EXPECT_EQ(kind, row.kind) << row.attribute;
        EXPECT_EQ(target, row.target) << row.attribute;
    }
    // The channel list still names Blink, but without a mesh it is not consulted. The dotted field
    // path has no Blink member either, so the attribute is refused.
    skinned.hasMesh = false;
    uintptr_t target = 0;
    int kind = 0;
    EXPECT_FALSE(GetCurveBinder().CalculateTarget(137, skinned, "blendShape.Blink", target, kind));
}

// The object's real class is checked before any address is formed. Without that check, a transform
// or material key would read an unrelated object through the wrong layout. The check runs in one
// direction: a derived object may stand under its base class's ID, but a base object may not stand
// under a derived one.
TEST_F(CurveBinderTest, AnObjectNotOfTheKeysClassIsNeverRead)
{
    GameObject& go = MakeGameObject("Root");
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    struct Row
    {
        int classID;
        Object* object;
        const char* attribute;
    } rows[] = {
        {4, &fields, "m_LocalPosition"},
        {1, &fields, "m_IsActive"},
        {137, &fields, "blendShape.Blink"},
        {21, &fields, "_Color.a"},     // materials are read on a renderer
        {222, &fields, "m_Speed"},     // a base object under its subclass's key
        {4, &go, "m_LocalPosition"},
    };
    for (const Row& row : rows)
    {
        // Stale values again, here in both outputs: a mismatch of class must clear them just as an
        // unknown attribute does.
        uintptr_t target = 5;
        int kind = 5;
        EXPECT_FALSE(GetCurveBinder().CalculateTarget(row.classID, *row.object, row.attribute, target, kind))
            << row.classID << " " << row.attribute;
        EXPECT_EQ(target, 0u);
        EXPECT_EQ(kind, kUnbound);
    }
}

// A material curve holds no address. Its target is the slot number, and its kind packs the curve
// type, the property ID and the component. For example, "[2]._Color.a" gives target 2, property
// _Color and component 3. Without a prefix the slot is 0.
TEST_F(CurveBinderTest, MaterialAttributesGiveSlotPropertyAndComponent)
{
    GameObject& go = MakeGameObject("Root");
    BindTestRenderer& renderer = AddComponent<BindTestRenderer>(go);
    // Interning the names here yields the IDs the rows expect. The binder must intern through the
    // same table, or the property IDs it packs would not match.
    const int color = m_Names.InternPropertyName("_Color");
    const int mainTex = m_Names.InternPropertyName("_MainTex");
    const int glossiness = m_Names.InternPropertyName("_Glossiness");
    // Scale and offset share one four-part value: scale.x and scale.y are components 0 and 1,
    // offset.x and offset.y are 2 and 3. Colours accept r, g, b, a or x, y, z, w for components 0
    // to 3, and the suffix must be exactly one letter, so "_Color.rx" is refused.
    struct Row
    {
        const char* attribute;
        int kind; // low bits; kUnbound for refusals
        int slot;
        int property;
        int component;
    } rows[] = {
        {"[2]._Color.a", kBindMaterialColor, 2, color, 3},
        {"_Color.r", kBindMaterialColor, 0, color, 0},
        {"_Color.rx", kUnbound, 0, 0, 0},
        {"_Color.g", kBindMaterialColor, 0, color, 1},
        {"_Color.b", kBindMaterialColor, 0, color, 2},
        {"_Color.x", kBindMaterialColor, 0, color, 0},
        {"_Color.y", kBindMaterialColor, 0, color, 1},
        {"_Color.z", kBindMaterialColor, 0, color, 2},
        {"_Color.w", kBindMaterialColor, 0, color, 3},
        {"_MainTex.offset.y", kBindMaterialScaleOffset, 0, mainTex, 3},
        {"_MainTex.offset.x", kBindMaterialScaleOffset, 0, mainTex, 2},
        {"_MainTex.scale.x", kBindMaterialScaleOffset, 0, mainTex, 0},
        {"_MainTex.scale.y", kBindMaterialScaleOffset, 0, mainTex, 1},
        {"_Glossiness", kBindMaterialFloat, 0, glossiness, 0},
        {"[1]._Glossiness", kBindMaterialFloat, 1, glossiness, 0},
        {"_Color.q", kUnbound, 0, 0, 0},
        {"_Color.", kUnbound, 0, 0, 0},
        {"[3]", kUnbound, 0, 0, 0}, // a slot prefix without "."
        {"[-1]._Color.a", kUnbound, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        uintptr_t target = 99;
        int kind = -1;
        const bool bound = GetCurveBinder().CalculateTarget(21, renderer, row.attribute, target, kind);
        EXPECT_EQ(bound, row.kind != kUnbound) << row.attribute;
        // The returned kind is a packed word, so it is put into a BoundCurve and read through its
        // accessors instead of being compared with the enum directly.
        BoundCurve curve;
        curve.kind = kind;
        EXPECT_EQ(curve.GetKind(), row.kind) << row.attribute;
        if (row.kind == kUnbound)
        {
            // The whole word has to be zero, not just its low bits: a refusal after part of the
            // name was parsed must leave no property or component behind. A target of 0 alone says
            // nothing, since slot 0 is valid.
            EXPECT_EQ(kind, 0) << row.attribute;
            EXPECT_EQ(target, 0u) << row.attribute;
            continue;
        }
        EXPECT_EQ(target, uintptr_t(row.slot)) << row.attribute;
        EXPECT_EQ(curve.GetPropertyID(), row.property) << row.attribute;
        EXPECT_EQ(curve.GetComponent(), row.component) << row.attribute;
    }
}

// Script fields live in the managed instance, apart from the component, so their targets point
// into that second object. A field that would lie beyond the instance's size is refused instead of
// giving an address outside it.
TEST_F(CurveBinderTest, ScriptFieldsBindOnlyInsideTheManagedInstance)
{
    BindTestClass klass;
    BindTestScript& script = MakeScript(klass);
    GameObject& go = MakeGameObject("Root");
    BindTestBehaviour& behaviour = AddBehaviour(go, klass);
    behaviour.script = &script;
    struct Row
    {
        const char* attribute;
        int kind;
        const void* target;
    } rows[] = {
        {"health", kBindFloat, &behaviour.managed->health},
        {"alive", kBindFloatToBool, &behaviour.managed->alive},
        {"outside", kUnbound, nullptr}, // past the instance size
        {"m_Enabled", kBindFloatToBool, nullptr}, // the component's own field, by byte offset
    };
    for (const Row& row : rows)
    {
        uintptr_t target = 0;
        int kind = 0;
        GetCurveBinder().CalculateTarget(114, behaviour, row.attribute, target, kind);
        EXPECT_EQ(kind, row.kind) << row.attribute;
        // A null target in a row means the address is not compared. For "outside" the kind already
        // shows the refusal, and for m_Enabled only the kind is checked.
        if (row.target != nullptr)
            EXPECT_EQ(target, reinterpret_cast<uintptr_t>(row.target)) << row.attribute;
    }
    // Without a managed instance nothing binds.
    behaviour.managed.reset();
    uintptr_t target = 0;
    int kind = 0;
    EXPECT_FALSE(GetCurveBinder().CalculateTarget(114, behaviour, "health", target, kind));
    // Script trees are never cached.
    behaviour.managed = std::make_unique<BindTestManaged>();
    // Taken just before the call and compared as a difference, because earlier binds may already
    // have cached trees for other classes.
    const int cached = GetCurveBinder().GetCachedTypeTreeCount();
    EXPECT_TRUE(GetCurveBinder().CalculateTarget(114, behaviour, "health", target, kind));
    // The address follows the new instance, so nothing from the first binding was reused.
    EXPECT_EQ(target, reinterpret_cast<uintptr_t>(&behaviour.managed->health));
    EXPECT_EQ(GetCurveBinder().GetCachedTypeTreeCount(), cached);
}

// Bound curves are made by hand here, so the writes are tested apart from CalculateTarget. What a
// write uses depends on the kind: field curves store at the target address, while blend shape,
// active state and material curves go through targetObject.
TEST_F(CurveBinderTest, WritesStoreByKind)
{
    GameObject& go = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Child", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(go));
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    BindTestSkinnedRenderer& skinned = AddComponent<BindTestSkinnedRenderer>(go);
    BindTestMaterial& material = MakeObject<BindTestMaterial>();
    skinned.materials = {&material, nullptr};

    auto curve = [](int kind, uintptr_t target, Object* object) {
        BoundCurve bound;
        bound.kind = kind;
        bound.target = target;
        bound.targetObject = object;
        return bound;
    };
    const uintptr_t flag = reinterpret_cast<uintptr_t>(&fields.m_FlaggedByte);
    // A float counts as true when it is far enough from zero, whatever its sign. The cut-off lies
    // between 0.0005 and 0.002, so -0.002 stores 1 and -0.0005 stores 0.
    struct BoolRow
    {
        float value;
        UInt8 stored;
    } boolRows[] = {{0.0005f, 0}, {-0.002f, 1}, {0.002f, 1}, {-0.0005f, 0}, {0.0f, 0}, {1.0f, 1}};
    for (const BoolRow& row : boolRows)
    {
        // Starting from 7 shows that the write stores exactly 0 or 1, and that a false value is
        // really written and not skipped.
        fields.m_FlaggedByte = 7;
        EXPECT_TRUE(CurveBinder::SetFloatValue(curve(kBindFloatToBool, flag, &fields), row.value));
        EXPECT_EQ(fields.m_FlaggedByte, row.stored) << row.value;
    }

    EXPECT_TRUE(CurveBinder::SetFloatValue(curve(kBindFloat, reinterpret_cast<uintptr_t>(&fields.m_Speed), &fields), 2.5f));
    EXPECT_EQ(fields.m_Speed, 2.5f);

    // The target is 0 because it is not needed: the renderer comes from targetObject and the
    // channel from the kind, where 2 << 4 selects weight 2.
    EXPECT_TRUE(CurveBinder::SetFloatValue(curve((2 << 4) | kBindBlendShape, 0, &skinned), 40.0f));
    EXPECT_EQ(skinned.weights[2], 40.0f);

    // The active state follows the same near-zero rule as boolean fields: 0.0005 switches the
    // child off and -1 switches it on.
    EXPECT_TRUE(CurveBinder::SetFloatValue(curve(kBindGameObjectActive, 0, &child), 0.0005f));
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_TRUE(CurveBinder::SetFloatValue(curve(kBindGameObjectActive, 0, &child), -1.0f));
    EXPECT_TRUE(child.IsSelfActive());

    // The slot travels in the target, so it can be out of date by the time of the write. A slot
    // that is empty or past the list makes the write return false and reach no material.
    struct MaterialRow
    {
        int kind;
        int slot;
        int component;
        bool written;
        int writeKind;
    } materialRows[] = {
        {kBindMaterialFloat, 0, 0, true, 0},
        {kBindMaterialColor, 0, 3, true, 1},
        {kBindMaterialScaleOffset, 0, 2, true, 2},
        {kBindMaterialColor, 1, 0, false, 0}, // the slot has no material
        {kBindMaterialColor, 2, 0, false, 0}, // past the renderer's materials
    };
    for (const MaterialRow& row : materialRows)
    {
        // Cleared for each row so that the count below covers this write alone.
        m_Meshes.writes.clear();
        const bool written =
            CurveBinder::SetFloatValue(curve(MakeMaterialCurveKind(row.kind, 17, row.component), row.slot, &skinned), 0.25f);
        EXPECT_EQ(written, row.written) << row.kind << " slot " << row.slot;
        // Stops the test on a mismatch, because the checks below read the first recorded write and
        // would run past an empty list.
        ASSERT_EQ(m_Meshes.writes.size(), row.written ? 1u : 0u);
        if (!row.written)
            continue;
        EXPECT_EQ(m_Meshes.writes[0].material, &material);
        EXPECT_EQ(m_Meshes.writes[0].kind, row.writeKind);
        EXPECT_EQ(m_Meshes.writes[0].propertyID, 17);
        EXPECT_EQ(m_Meshes.writes[0].component, row.component);
        EXPECT_EQ(m_Meshes.writes[0].value, 0.25f);
    }

    // Transforms are the component's own to write; object references are not floats.
    for (int kind : {kUnbound, kBindTransformPosition, kBindTransformRotation, kBindTransformScale, kBindMaterialPPtr,
                     kBindSpritePPtr})
        EXPECT_FALSE(CurveBinder::SetFloatValue(curve(kind, reinterpret_cast<uintptr_t>(&fields.m_Material), &fields), 1.0f))
            << kind;
}

// Writing straight into a field bypasses the object's setters, so its owner is told afterwards.
// Curves of the transform and material kinds send no such notice, even with the same targetObject.
TEST_F(CurveBinderTest, NotifyAfterWriteTellsFieldOwnersOnly)
{
    GameObject& go = MakeGameObject("Root");
    BindTestFields& fields = AddComponent<BindTestFields>(go);
    struct Row
    {
        int kind;
        bool notified;
    } rows[] = {{kBindFloat, true}, {kBindFloatToBool, true}, {kBindTransformPosition, false},
                {kBindMaterialPPtr, false}, {MakeMaterialCurveKind(kBindMaterialFloat, 3, 0), false}};
    for (const Row& row : rows)
    {
        // Cleared so that each row sees only the notice caused by its own curve.
        fields.postLoads.clear();
        BoundCurve bound;
        bound.kind = row.kind;
        bound.targetObject = &fields;
        CurveBinder::NotifyAfterWrite(bound);
        EXPECT_EQ(fields.postLoads, row.notified ? std::vector<int>{16} : std::vector<int>{}) << row.kind;
    }
}

// Consecutive curves on one object share a notice, and a curve of a kind that sends none does not
// end the run. Only neighbours are compared, so an object that comes back after another is told
// again: curves grouped by object give the fewest notices.
TEST_F(CurveBinderTest, NoticesGoOncePerRunOfWritesToOneObject)
{
    GameObject& go = MakeGameObject("Root");
    BindTestFields& a = AddComponent<BindTestFields>(go);
    BindTestFields& b = AddComponent<BindTestFields>(go);
    auto curve = [](int kind, Object* object) {
        BoundCurve bound;
        bound.kind = kind;
        bound.targetObject = object;
        return bound;
    };
    // a a (transform) a b a: runs a, b, a.
    const BoundCurve curves[] = {curve(kBindFloat, &a), curve(kBindFloatToBool, &a),
                                 curve(kBindTransformPosition, &TransformOf(go)), curve(kBindFloat, &a),
                                 curve(kBindFloat, &b), curve(kBindFloat, &a)};
    // Anything recorded while the components were being set up is dropped before counting.
    a.postLoads.clear();
    b.postLoads.clear();
    CurveBinder::NotifyAfterWrites(curves, std::size(curves));
    EXPECT_EQ(a.postLoads, (std::vector<int>{16, 16}));
    EXPECT_EQ(b.postLoads, (std::vector<int>{16}));
}

// The whole path in one call: each key's path is resolved from the root, the component of its
// class is found there, and its attribute is turned into a target. An empty path means the root
// itself. Keys that fail at any of these steps stay in the result as unbound entries, so indexes
// still match the lookup.
TEST_F(CurveBinderTest, BindCurvesResolvesEveryKeyAndListsTopmostAnimatedTransforms)
{
    // Root
    //   A            position
    //     B          rotation (under A: not listed apart)
    //   C            scale, and a float field
    //   D            nothing animated; its child E is
    //     E          position
    GameObject& root = MakeGameObject("Root");
    GameObject& a = MakeGameObject("A", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(root));
    GameObject& b = MakeGameObject("B", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(a));
    GameObject& c = MakeGameObject("C", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(root));
    GameObject& d = MakeGameObject("D", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(root));
    GameObject& e = MakeGameObject("E", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(d));
    BindTestFields& fields = AddComponent<BindTestFields>(c);
    BindTestRenderer& renderer = AddComponent<BindTestRenderer>(root);
    // A stale mark from an earlier binding is cleared first.
    TransformOf(d).SetTemporaryMarker(true);

    CurveIDLookup lookup;
    struct Row
    {
        CurveID key;
        int kind;
        Object* target;
    } rows[] = {
        {Key("A", 4, "m_LocalPosition"), kBindTransformPosition, &TransformOf(a)},
        {Key("A/B", 4, "m_LocalRotation"), kBindTransformRotation, &TransformOf(b)},
        {Key("C", 4, "m_LocalScale"), kBindTransformScale, &TransformOf(c)},
        {Key("D/E", 4, "m_LocalPosition"), kBindTransformPosition, &TransformOf(e)},
        {Key("C", BindTestFields::kClassID, "m_Speed"), kBindFloat, &fields},
        {Key("", 21, "_Color.a"), kBindMaterialColor, &renderer},
        {Key("C", 1, "m_IsActive"), kBindGameObjectActive, &c},
        {Key("Missing", 4, "m_LocalPosition"), kUnbound, nullptr},
        {Key("A", BindTestFields::kClassID, "m_Speed"), kUnbound, nullptr}, // no such component there
        {Key("", 21 + 1000, "x"), kUnbound, nullptr},
    };
    for (Row& row : rows)
        lookup.Insert(row.key);

    // The vector starts shorter than the ten keys and with an old kind in its first entry. Binding
    // must resize it and overwrite the binding data, yet keep stateMask.
    std::vector<BoundCurve> bound(3);
    bound[0].stateMask = 0xABCD;
    bound[0].kind = 99;
    // Leftovers in the two outputs. The root must not remain in the list and the old mask must be
    // replaced, not added to.
    std::vector<Transform*> affected = {&TransformOf(root)};
    int mask = 0x40;
    GetCurveBinder().BindCurves(lookup, TransformOf(root), bound, affected, mask);

    ASSERT_EQ(bound.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        // Entries are reached through the lookup's index, since that is the order BindCurves
        // fills, and not by the position of the row.
        const BoundCurve& curve = bound[lookup.Find(rows[i].key)];
        EXPECT_EQ(curve.GetKind(), rows[i].kind) << rows[i].key.path << " " << rows[i].key.attribute;
        EXPECT_EQ(curve.targetObject, rows[i].target) << rows[i].key.path;
        // An unbound curve has instance ID 0 along with its null object.
        EXPECT_EQ(curve.targetInstanceID, rows[i].target != nullptr ? rows[i].target->GetInstanceID() : 0);
        if (rows[i].kind == kUnbound)
            EXPECT_EQ(curve.target, 0u);
    }
    EXPECT_EQ(bound[0].stateMask, 0xABCDu); // the component's own word stays
    EXPECT_EQ(mask, kCurveChangesPosition | kCurveChangesRotation | kCurveChangesScale);
    // B is left out because its ancestor A is already listed. E is listed although D is above it,
    // since D itself is not animated. C appears once, for its scale curve; its field and active
    // curves do not count as transform changes.
    EXPECT_EQ(affected, (std::vector<Transform*>{&TransformOf(a), &TransformOf(c), &TransformOf(e)}));
    EXPECT_FALSE(TransformOf(d).GetTemporaryMarker());
    // B keeps its mark though it is not in the list, so the marker tells that a transform is
    // animated, not that it is topmost.
    EXPECT_TRUE(TransformOf(b).GetTemporaryMarker());
}
} // namespace
