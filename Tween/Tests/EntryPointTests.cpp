// The entry points: the table each writes, the object state it leaves, what it launches and what it refuses.

#include "Tween/Tests/EngineStandIns.h"
#include "Tween/Tests/FollowTestSupport.h"
#include "Tween/Tests/LifeCycleTestSupport.h"

#include "Tween/TweenMessages.h"

#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/Rendering/LightCalls.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/RendererCalls.h"
#include "ScriptApi/Rendering/ShaderCalls.h"

#include "Platform/Managed/Exception.h"

#include <functional>
#include <memory>

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Quaternion;
using VelmoEngine::Transform;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// A scene object: world position and rotation, a local position offset by a parent's place, local Euler angles
// kept apart (as under a turned parent), scale, children, and the components the entry points read.
struct EntryObject
{
    // The world position is what is stored; the local position is derived from it and parentOffset
    // by the fakes in SetUp, so the two cannot drift apart.
    Vector3 position;
    Vector3 parentOffset;
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Independent of rotation: writing one leaves the other alone, so a test can tell whether an
    // entry point wrote world or local angles.
    Vector3 localEuler;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    // Raw pointers into the fixture's m_Objects, which owns the objects. The link serves child
    // lookups; moving a parent does not move its children.
    std::vector<EntryObject*> children;
    // Empty until the LookAt fake runs, so it also shows whether the object was turned at all.
    std::optional<Vector3> lookUp;
    // Stored here rather than with a material twin of its own, because the renderer, material and
    // light twins are bound to this same object.
    Color materialColor;
    Color lightColor;
    Ref<Transform> transform;
    Ref<GameObject> gameObject;
    Ref<VelmoEngine::Renderer> renderer;
    Ref<VelmoEngine::Material> material;
    Ref<VelmoEngine::Light> light;
    Ref<VelmoEngine::GUITexture> guiTexture;
    Ref<VelmoEngine::GUIText> guiText;
    // A null component member means the object lacks that component: the GetComponent fake returns
    // these members as they are.
    Ref<AudioSource> audio;
};

// The transform, game object, renderer, material and light twins share one native pointer, their
// EntryObject, so this works for each of them. The GUI and audio twins come from EngineStandIns
// and have natives of another type, so they must not be passed here.
EntryObject* EntryOf(managed::Object* self)
{
    return FakeNativeOf<EntryObject>(self);
}

// Runs entry points against a scene of EntryObjects. SetUp routes the engine calls to those
// objects, the Add helpers give them components, and RunAll feeds a table of cases through Run,
// with a new scene for each. The helpers are public because the cases are lambdas outside the
// class.
class EntryTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so the registrations below are the later ones where both bind the
        // same call.
        LifeCycleTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_FromEulerRad,
                               [](const Vector3* e, Quaternion* q) { *q = FollowFromEulerRad(*e); });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_ToEulerRad,
                               [](const Quaternion* q, Vector3* e) { *e = FollowToEulerRad(*q); });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position,
                               [](managed::Object* self, Vector3* v) { *v = EntryOf(self)->position; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_position,
                               [](managed::Object* self, const Vector3* v) { EntryOf(self)->position = *v; });
        // Local is world minus the parent's offset: an object at (1, 2, 3) with offset (1, 0, 0)
        // reads (0, 2, 3).
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localPosition, [](managed::Object* self, Vector3* v) {
            *v = Vector3::op_Subtraction(EntryOf(self)->position, EntryOf(self)->parentOffset);
        });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localPosition, [](managed::Object* self, const Vector3* v) {
            // The inverse of the getter: with offset (1, 0, 0), a local (7, 8, 9) is stored as
            // world (8, 8, 9).
            EntryOf(self)->position = Vector3::op_Addition(*v, EntryOf(self)->parentOffset);
        });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_rotation,
                               [](managed::Object* self, Quaternion* q) { *q = EntryOf(self)->rotation; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_rotation,
                               [](managed::Object* self, const Quaternion* q) { EntryOf(self)->rotation = *q; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localEulerAngles,
                               [](managed::Object* self, Vector3* v) { *v = EntryOf(self)->localEuler; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localEulerAngles,
                               [](managed::Object* self, const Vector3* v) { EntryOf(self)->localEuler = *v; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localScale,
                               [](managed::Object* self, Vector3* v) { *v = EntryOf(self)->scale; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localScale,
                               [](managed::Object* self, const Vector3* v) { EntryOf(self)->scale = *v; });
        // Faces the point along +z; the up direction is only recorded.
        ec::RegisterEngineCall(ec::Transform_INTERNAL_CALL_LookAt,
                               [](managed::Object* self, const Vector3* point, const Vector3* up) {
                                   EntryObject* o = EntryOf(self);
                                   // Yaw is atan2(dx, dz) and pitch is atan2(-dy, flat), where
                                   // flat is the horizontal distance. From (1, 2, 3) to (2, 2, 3),
                                   // dx is 1 and dz 0, which gives a yaw of 90 degrees. From (1,
                                   // 2, 3) to (1, 3, 4), dy and dz are both 1, which gives a pitch
                                   // of -45, since looking up is negative.
                                   const double dx = point->x - o->position.x, dy = point->y - o->position.y,
                                                dz = point->z - o->position.z;
                                   const double flat = std::sqrt(dx * dx + dz * dz);
                                   o->rotation = FollowFromEulerRad(Vector3(static_cast<float>(std::atan2(-dy, flat)),
                                                                            static_cast<float>(std::atan2(dx, dz)),
                                                                            0.0f));
                                   o->lookUp = *up;
                               });
        ec::RegisterEngineCall(ec::Transform_get_childCount, [](managed::Object* self) {
            return static_cast<int32_t>(EntryOf(self)->children.size());
        });
        ec::RegisterEngineCall(ec::Transform_GetChild, [](managed::Object* self, int32_t index) {
            // at() throws for an index outside the list, where plain indexing would be undefined.
            return Ref<managed::Object>(EntryOf(self)->children.at(static_cast<size_t>(index))->transform);
        });
        ec::RegisterEngineCall(ec::GameObject_get_transform,
                               [](managed::Object* self) { return Ref<managed::Object>(EntryOf(self)->transform); });
        // A tween component's object is the one it was added to.
        ec::RegisterEngineCall(ec::Component_InternalGetGameObject, [](managed::Object* self) {
            // A Tweener is not one of the twins AddObject binds, so it is sorted out before
            // EntryOf is used.
            if (dynamic_cast<Tweener*>(self))
                return Ref<managed::Object>(Engine().hosts[self]);
            return Ref<managed::Object>(EntryOf(self)->gameObject);
        });
        ec::RegisterEngineCall(ec::Component_InternalGetTransform, [](managed::Object* self) {
            if (dynamic_cast<Tweener*>(self))
                return Ref<managed::Object>(EntryOf(Engine().hosts[self].Get())->transform);
            return Ref<managed::Object>(EntryOf(self)->transform);
        });
        ec::RegisterEngineCall(ec::GameObject_GetComponent, [](managed::Object* self, managed::Object* type) {
            // Compares type objects for identity, so a request for a base class such as GUIElement
            // gets null even when a GUI text is set. A test that needs another component class
            // needs a branch here.
            EntryObject* o = EntryOf(self);
            if (type == managed::TypeOf<VelmoEngine::Renderer>().Get())
                return Ref<managed::Object>(o->renderer);
            if (type == managed::TypeOf<VelmoEngine::Light>().Get())
                return Ref<managed::Object>(o->light);
            if (type == managed::TypeOf<AudioSource>().Get())
                return Ref<managed::Object>(o->audio);
            if (type == managed::TypeOf<VelmoEngine::GUITexture>().Get())
                return Ref<managed::Object>(o->guiTexture);
            if (type == managed::TypeOf<VelmoEngine::GUIText>().Get())
                return Ref<managed::Object>(o->guiText);
            return Ref<managed::Object>();
        });
        ec::RegisterEngineCall(ec::Renderer_get_material,
                               [](managed::Object* self) { return Ref<managed::Object>(EntryOf(self)->material); });
        // One id for every property name, and the colour fakes below ignore the id, so a material
        // has a single colour whichever property is asked for.
        ec::RegisterEngineCall(ec::Shader_PropertyToID, [](const managed::String*) { return 7; });
        ec::RegisterEngineCall(ec::Material_GetColor,
                               [](managed::Object* self, int32_t, Color* c) { *c = EntryOf(self)->materialColor; });
        ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetColor,
                               [](managed::Object* self, int32_t, const Color* c) { EntryOf(self)->materialColor = *c; });
        ec::RegisterEngineCall(ec::Light_INTERNAL_get_color,
                               [](managed::Object* self, Color* c) { *c = EntryOf(self)->lightColor; });
        ec::RegisterEngineCall(ec::Light_INTERNAL_set_color,
                               [](managed::Object* self, const Color* c) { EntryOf(self)->lightColor = *c; });
        // A static of the kit, so a value left by an earlier test would reach this one.
        Tweener::screenFadeObject = nullptr;
        // The two positions share no component value, so a mixed-up axis or object shows in the
        // results. RunAll calls SetUp again, which points both names at new objects.
        object = &AddObject(Vector3(1, 2, 3));
        other = &AddObject(Vector3(7, 8, 9));
        table = managed::New<Hashtable>();
        // The table starts with this one entry; the null test below counts on it when it checks
        // that a refused table still holds exactly one.
        table->Set(Key(Params::kDuration), managed::Box(2.0f));
    }

    void TearDown() override
    {
        // The static must not go on referring to an object of a scene that is being taken down.
        Tweener::screenFadeObject = nullptr;
        LifeCycleTest::TearDown();
    }

public:
    // Makes an object with its transform and game object twins bound to it. The returned reference
    // stays valid when more objects are added, since the vector holds owning pointers and not the
    // objects themselves.
    EntryObject& AddObject(Vector3 position = {}, EntryObject* parent = nullptr)
    {
        auto o = std::make_unique<EntryObject>();
        o->position = position;
        o->transform = managed::New<Transform>();
        o->gameObject = managed::New<GameObject>();
        // Instance IDs are even and count up from 100 (50 * 2); the first object gets 100 for its
        // transform and 102 for its game object.
        BindTwin(*o->transform, o.get(), m_NextID++ * 2);
        BindTwin(*o->gameObject, o.get(), m_NextID++ * 2);
        if (parent)
            parent->children.push_back(o.get());
        m_Objects.push_back(std::move(o));
        return *m_Objects.back();
    }

    // Renderer and material both point back to the object, so reading the renderer's material and
    // then its colour ends at materialColor. The fixed IDs 900 and 902 lie above those AddObject
    // gives to the first 200 objects.
    static void AddRenderer(EntryObject& o, Color color)
    {
        o.renderer = managed::New<VelmoEngine::Renderer>();
        o.material = managed::New<VelmoEngine::Material>();
        BindTwin(*o.renderer, &o, 900);
        BindTwin(*o.material, &o, 902);
        o.materialColor = color;
    }

    // The light's ID follows the renderer's and the material's, so one object can carry all three
    // without a clash.
    static void AddLight(EntryObject& o, Color color)
    {
        o.light = managed::New<VelmoEngine::Light>();
        BindTwin(*o.light, &o, 904);
        o.lightColor = color;
    }

    // Writes the native record directly rather than through the setters, so the source simply
    // starts in the wanted state.
    Ref<AudioSource> NewSource(float volume, float pitch)
    {
        AudioSourceStandIn& source = standIns.NewSource();
        source.volume = volume;
        source.pitch = pitch;
        return source.twin;
    }

    // A material of its own, read and written through the object's material colour.
    void AddGUIText(EntryObject& o, Color color)
    {
        // AddRenderer is used for its material alone. Dropping the renderer afterwards leaves the
        // object with a GUI text as its colour source, while the material still reports to
        // materialColor.
        AddRenderer(o, color);
        o.renderer = nullptr;
        o.guiText = standIns.NewGUIText(o.material).twin;
    }

    // A member, so its fakes are registered when the fixture is constructed, before SetUp, and its
    // twins live until the fixture is destroyed, across the scenes of a RunAll.
    EngineStandIns standIns;

    // Writes to the caller's table, replacing a value already under that key, such as the duration
    // from SetUp.
    void Put(const char* key, Ref<managed::Object> value) { table->Set(Key(key), std::move(value)); }

    // The table the last launch stored.
    static Ref<Hashtable> Launched() { return (*Tweener::tweenList)[0]; }

    // Each case on a fresh scene.
    template <class Case>
    void RunAll(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            // googletest has already called SetUp once before the test body, so each round tears
            // down first. The scene of the last case is left for the TearDown that googletest
            // calls itself.
            TearDown();
            SetUp();
            Run(c);
        }
    }
    // Defined further down, next to the case type it reads.
    template <class Case>
    void Run(const Case& c);

    // Not owned; m_Objects keeps both alive.
    EntryObject* object = nullptr;
    EntryObject* other = nullptr;
    Ref<Hashtable> table;

private:
    // Grows over a whole RunAll: objects of earlier scenes stay until the fixture is destroyed, so
    // twins still held elsewhere keep a native object to point at.
    std::vector<std::unique_ptr<EntryObject>> m_Objects;
    // Not reset by SetUp, so the IDs AddObject gives do not repeat between the scenes of one test.
    int32_t m_NextID = 50;
};

// Boxing helpers for table values. The boxed type matters as much as the number: a colour channel
// given as an Int raises an invalid cast where a Flt is accepted.
Ref<managed::Object> Flt(float value) { return managed::Box(value); }
Ref<managed::Object> Int(int32_t value) { return managed::Box(value); }
Ref<managed::Object> Bool(bool value) { return managed::Box(value); }
Ref<managed::Object> Vec(float x, float y, float z) { return managed::BoxRecord(Vector3(x, y, z)); }
Ref<managed::Object> Col(float r, float g, float b, float a) { return managed::BoxRecord(Color(r, g, b, a)); }
// Boxed as the enum type rather than as an integer, because that is the type the entry points
// write and the comparison in Run is on boxed objects.
Ref<managed::Object> Ease(int32_t ease) { return managed::Box(static_cast<Tweener::EaseType>(ease)); }
Ref<managed::Object> Txt(const char* text) { return LifeCycleTest::Text(text); }
// The key must be absent.
const Ref<managed::Object> kAbsent;

// Turns a managed exception into the full name of its class, and a normal return into an empty
// string, so both outcomes fit one comparison. An exception of another C++ type passes through and
// fails the test in googletest.
std::string RaisedBy(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const managed::ThrownException& e)
    {
        return e.GetException()->GetClass()->GetFullName();
    }
    return "";
}

// For angles, which lose exactness on the way through radians and a quaternion; the tolerance of
// 0.001 absorbs that.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

// Exact: the expected colours are copies, or copies with single channels replaced, so no rounding
// is allowed for.
void ExpectColor(Color actual, Color expected, const char* what)
{
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
    EXPECT_EQ(actual.a, expected.a) << what;
}

using Entries = std::vector<std::pair<const char*, Ref<managed::Object>>>;

// One row of a case table. Run calls act, then compares the exception, the errors, the number of
// launches, the written entries and at last the state. The defaults describe the common case: one
// launch of the caller's own table, with nothing raised or logged.
struct EntryCase
{
    // Shown with each failure of the case; it also states the rule the case checks.
    const char* name;
    // Fills the caller's table and the scene, then calls the entry point.
    std::function<void(EntryTest&)> act;
    // Entries of the checked table: the caller's, or with fromList the one the last launch stored.
    Entries written;
    // Tables launched (0: nothing started).
    int32_t launched = 1;
    // The exception class raised, if any, and the errors logged.
    std::string raises = "";
    // The complete list in order; an extra message fails the case just as a missing one does.
    std::vector<std::string> errors = {};
    // The object state afterwards.
    std::function<void(EntryTest&)> state = nullptr;
    // Needed for forms that build their own table, such as the convenience forms, where the
    // fixture's table takes no part.
    bool fromList = false;
};

using Scene = EntryTest;

// The form a refusal is logged in: for "MoveBy" it gives "Tweener.MoveBy: " followed by the text.
// The operation is the entry point that refuses, which can differ from the one called.
std::string Error(const char* operation, const char* text)
{
    return std::string("Tweener.") + operation + ": " + text;
}

template <class Case>
void EntryTest::Run(const Case& c)
{
    // Puts the case name into the failure messages below, which is needed because many cases share
    // these lines.
    SCOPED_TRACE(c.name);
    // Launches are counted as a difference, so the check does not depend on the list being empty
    // at the start.
    const int32_t before = Tweener::tweenList->GetCount();
    // act runs inside RaisedBy, so whatever it changed before raising is still there for the
    // checks below.
    EXPECT_EQ(RaisedBy([&] { c.act(*this); }), c.raises);
    EXPECT_EQ(LoggedErrors(), c.errors);
    EXPECT_EQ(Tweener::tweenList->GetCount() - before, c.launched);
    // The count is tested before Launched() reads index 0. If the list is empty, a fromList case
    // falls back to the fixture's table.
    Ref<Hashtable> checked = c.fromList && Tweener::tweenList->GetCount() > 0 ? Launched() : table;
    // The caller's own table is the one stored: nothing is copied.
    if (c.launched > 0 && !c.fromList)
        EXPECT_EQ(Launched().Get(), table.Get());
    for (const auto& [key, expected] : c.written)
    {
        if (!expected)
            EXPECT_FALSE(checked->ContainsKey(Key(key))) << key << " is written";
        else
        {
            // The key is asserted before Get, so a missing key reads as such and not as a wrong
            // value. A failed assertion leaves Run, skipping the remaining entries and the state
            // check; RunAll goes on with the next case.
            ASSERT_TRUE(checked->ContainsKey(Key(key))) << key << " is missing";
            // Compares boxed contents, not references, since the expected values are boxed
            // separately.
            EXPECT_TRUE(managed::ObjectsEqual(checked->Get(Key(key)).Get(), expected.Get())) << key;
        }
    }
    if (c.state)
        c.state(*this);
}

// Entry points that label a table and launch it. kind names the operation and variant its flavour;
// easing is listed where the entry point sets or keeps one, and as kAbsent where none may appear.
std::vector<EntryCase> LabelCases()
{
    return {
    {"SoundTo adds the linear easing", [](Scene& t) { Tweener::SoundTo(t.object->gameObject, t.table); },
     {{"kind", Txt("sound")}, {"variant", Txt("toward")}, {"easing", Ease(21)}}},
    {"SoundTo keeps a given easing",
     [](Scene& t) {
         // The given 3 must survive; without one, the case above shows that the table gets 21.
         t.Put("easing", Ease(3));
         Tweener::SoundTo(t.object->gameObject, t.table);
     },
     {{"easing", Ease(3)}}},
    {"PlayClip writes only its kind", [](Scene& t) { Tweener::PlayClip(t.object->gameObject, t.table); },
     {{"kind", Txt("clipshot")}, {"variant", kAbsent}, {"easing", kAbsent}}},
    {"MoveAdd", [](Scene& t) { Tweener::MoveAdd(t.object->gameObject, t.table); },
     {{"kind", Txt("motion")}, {"variant", Txt("plus")}, {"easing", kAbsent}}},
    {"MoveBy", [](Scene& t) { Tweener::MoveBy(t.object->gameObject, t.table); },
     {{"kind", Txt("motion")}, {"variant", Txt("relative")}, {"easing", kAbsent}}},
    {"RotateAdd", [](Scene& t) { Tweener::RotateAdd(t.object->gameObject, t.table); },
     {{"kind", Txt("turning")}, {"variant", Txt("plus")}}},
    {"RotateBy", [](Scene& t) { Tweener::RotateBy(t.object->gameObject, t.table); },
     {{"kind", Txt("turning")}, {"variant", Txt("relative")}}},
    {"ScaleAdd", [](Scene& t) { Tweener::ScaleAdd(t.object->gameObject, t.table); },
     {{"kind", Txt("size")}, {"variant", Txt("plus")}}},
    {"ScaleBy", [](Scene& t) { Tweener::ScaleBy(t.object->gameObject, t.table); },
     {{"kind", Txt("size")}, {"variant", Txt("relative")}}},
    {"ShakePosition", [](Scene& t) { Tweener::ShakePosition(t.object->gameObject, t.table); },
     {{"kind", Txt("jitter")}, {"variant", Txt("place")}, {"easing", kAbsent}}},
    {"ShakeRotation", [](Scene& t) { Tweener::ShakeRotation(t.object->gameObject, t.table); },
     {{"kind", Txt("jitter")}, {"variant", Txt("orientation")}}},
    {"ShakeScale", [](Scene& t) { Tweener::ShakeScale(t.object->gameObject, t.table); },
     {{"kind", Txt("jitter")}, {"variant", Txt("size")}}},
    {"RecoilPosition replaces a given easing",
     [](Scene& t) {
         // The opposite rule from SoundTo: a recoil overwrites the given 21 with 32.
         t.Put("easing", Ease(21));
         Tweener::RecoilPosition(t.object->gameObject, t.table);
     },
     {{"kind", Txt("recoil")}, {"variant", Txt("place")}, {"easing", Ease(32)}}},
    {"RecoilRotation", [](Scene& t) { Tweener::RecoilRotation(t.object->gameObject, t.table); },
     {{"kind", Txt("recoil")}, {"variant", Txt("orientation")}, {"easing", Ease(32)}}},
    {"RecoilScale", [](Scene& t) { Tweener::RecoilScale(t.object->gameObject, t.table); },
     {{"kind", Txt("recoil")}, {"variant", Txt("size")}, {"easing", Ease(32)}}},
    {"Warmup is a zero relative move of no duration", [](Scene& t) { Tweener::Warmup(t.object->gameObject); },
     {{"kind", Txt("motion")}, {"variant", Txt("relative")}, {"extent", Vec(0, 0, 0)}, {"duration", Flt(0.0f)}},
     1, "", {}, nullptr, true},
    {"a second launch of one table keeps the uid and host of the first",
     [](Scene& t) {
         // The first call writes uid and host into the table. The second must keep that uid, and
         // since nothing is copied both list slots hold the same table: index 1 is checked here
         // and index 0 by Run.
         Tweener::MoveBy(t.object->gameObject, t.table);
         Ref<managed::Object> uid = t.table->Get(LifeCycleTest::Key("uid"));
         Tweener::MoveBy(t.object->gameObject, t.table);
         EXPECT_EQ(t.table->Get(LifeCycleTest::Key("uid")).Get(), uid.Get());
         EXPECT_EQ((*Tweener::tweenList)[1].Get(), t.table.Get());
     },
     {}, 2, "", {},
     [](Scene& t) {
         EXPECT_EQ(t.table->Get(LifeCycleTest::Key("host")).Get(), t.object->gameObject.Get());
     }},
    };
}

TEST_F(EntryTest, LabellingEntryPointsWriteKindVariantAndEasing)
{
    RunAll(LabelCases());
}

// The type boxed under origin selects the variant. The cases go through five accepted types and
// then two refusals.
std::vector<EntryCase> ValueCases()
{
    return {
    {"a Vector2 start is a pair",
     [](Scene& t) {
         // onstep must be present or ValueTo refuses, so the accepted cases set it first. Without
         // an easing of its own the table gets 21.
         t.Put("onstep", Txt("OnValue"));
         t.Put("origin", managed::BoxRecord(Vector2(0, 0)));
         t.Put("toward", managed::BoxRecord(Vector2(3, 4)));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"kind", Txt("numeric")}, {"variant", Txt("pair")}, {"easing", Ease(21)}}},
    {"a Vector3 start is a triple",
     [](Scene& t) {
         t.Put("onstep", Txt("OnValue"));
         t.Put("origin", Vec(0, 0, 0));
         t.Put("toward", Vec(1, 1, 1));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"variant", Txt("triple")}}},
    {"a Rect start is an area",
     [](Scene& t) {
         t.Put("onstep", Txt("OnValue"));
         t.Put("origin", managed::BoxRecord(VelmoEngine::Rect(0, 0, 1, 1)));
         t.Put("toward", managed::BoxRecord(VelmoEngine::Rect(1, 1, 2, 2)));
         // A given easing of 5 is kept, where the pair case falls back to 21.
         t.Put("easing", Ease(5));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"variant", Txt("area")}, {"easing", Ease(5)}}},
    {"a float start is a scalar, whatever the end holds",
     [](Scene& t) {
         t.Put("onstep", Txt("OnValue"));
         t.Put("origin", Flt(0.0f));
         // The end is an Int on purpose: the choice looks at origin alone, so the mismatch neither
         // stops the launch nor changes the variant.
         t.Put("toward", Int(5));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"variant", Txt("scalar")}}},
    {"a Color start is a tint",
     [](Scene& t) {
         t.Put("onstep", Txt("OnValue"));
         t.Put("origin", Col(0, 0, 0, 1));
         t.Put("toward", Col(1, 1, 1, 1));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"variant", Txt("tint")}}},
    {"without onstep nothing is written or launched",
     [](Scene& t) {
         // onstep is missing here, and that check comes before kind and easing are written, so the
         // table is left as it was given.
         t.Put("origin", Flt(0.0f));
         t.Put("toward", Flt(1.0f));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}, {"easing", kAbsent}}, 0, "", {Messages::kValueToNeedsKeys}},
    {"an integer start is refused after the kind is written",
     [](Scene& t) {
         // Refused later than the case above: kind is already in the table when the type of origin
         // fails to match, but no variant is written and nothing is launched.
         t.Put("onstep", Txt("OnValue"));
         t.Put("origin", Int(0));
         t.Put("toward", Flt(1.0f));
         Tweener::ValueTo(t.object->gameObject, t.table);
     },
     {{"kind", Txt("numeric")}, {"variant", kAbsent}}, 0, "", {Messages::kValueToOriginType}},
    };
}

TEST_F(EntryTest, ValueToPicksTheVariantByTheStartValuesType)
{
    RunAll(ValueCases());
}

// Four different channel values, so a swapped or dropped channel cannot go unnoticed.
const Color kMaterial(0.25f, 0.5f, 0.75f, 1.0f);

// The To forms label the table. The From forms also set the object to the start colour at once and
// put the old colour into tint, so the tween runs back to it.
std::vector<EntryCase> ColorCases()
{
    return {
    {"ColorTo labels the table", [](Scene& t) { Tweener::ColorTo(t.object->gameObject, t.table); },
     {{"kind", Txt("tint")}, {"variant", Txt("toward")}, {"easing", Ease(21)}}},
    {"FadeTo is a colour tween keeping its opacity",
     [](Scene& t) {
         // FadeTo leaves opacity in the table, unlike FadeFrom, which uses it up.
         t.Put("opacity", Flt(0.5f));
         Tweener::FadeTo(t.object->gameObject, t.table);
     },
     {{"kind", Txt("tint")}, {"opacity", Flt(0.5f)}}},
    {"ColorFrom: tint wins over a channel, the renderer takes it, tint holds the old colour",
     [](Scene& t) {
         // tint replaces the whole colour, so redpart is ignored but stays in the table. The
         // material jumps to (1, 0, 0, 1) and tint ends as the old (0.25, 0.5, 0.75, 1).
         t.AddRenderer(*t.object, kMaterial);
         t.Put("tint", Col(1, 0, 0, 1));
         t.Put("redpart", Flt(0.5f));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(0.25f, 0.5f, 0.75f, 1.0f)}, {"redpart", Flt(0.5f)}, {"kind", Txt("tint")}, {"variant", Txt("toward")},
      {"easing", Ease(21)}},
     1, "", {}, [](Scene& t) { ExpectColor(t.object->materialColor, Color(1, 0, 0, 1), "material"); }},
    {"ColorFrom: channels replace their part of the current colour",
     [](Scene& t) {
         t.AddRenderer(*t.object, kMaterial);
         // Green and alpha are replaced while red and blue are kept: (0.25, 0.5, 0.75, 1) becomes
         // (0.25, 0, 0.75, 0.125).
         t.Put("greenpart", Flt(0.0f));
         t.Put("alphapart", Flt(0.125f));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(0.25f, 0.5f, 0.75f, 1.0f)}}, 1, "", {},
     [](Scene& t) { ExpectColor(t.object->materialColor, Color(0.25f, 0.0f, 0.75f, 0.125f), "material"); }},
    {"ColorFrom: extent wins over opacity and only extent goes",
     [](Scene& t) {
         // Both keys name a start alpha. extent is used, giving 0.25, and is removed; opacity has
         // no effect on the result and stays.
         t.AddRenderer(*t.object, kMaterial);
         t.Put("extent", Flt(0.25f));
         t.Put("opacity", Flt(0.75f));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"extent", kAbsent}, {"opacity", Flt(0.75f)}}, 1, "", {},
     [](Scene& t) { EXPECT_EQ(t.object->materialColor.a, 0.25f); }},
    {"FadeFrom: opacity is the start alpha and goes",
     [](Scene& t) {
         t.AddRenderer(*t.object, kMaterial);
         // An opacity of 0 must count as given and not as missing: alpha goes from 1 to 0 while
         // the other channels stay.
         t.Put("opacity", Flt(0.0f));
         Tweener::FadeFrom(t.object->gameObject, t.table);
     },
     {{"opacity", kAbsent}, {"tint", Col(0.25f, 0.5f, 0.75f, 1.0f)}}, 1, "", {},
     [](Scene& t) { ExpectColor(t.object->materialColor, Color(0.25f, 0.5f, 0.75f, 0.0f), "material"); }},
    {"ColorFrom with a renderer and a light reads and writes the renderer only",
     [](Scene& t) {
         // The colour sources have an order: a renderer hides a light, so the light keeps its
         // white.
         t.AddRenderer(*t.object, kMaterial);
         t.AddLight(*t.object, Color(1, 1, 1, 1));
         t.Put("tint", Col(0, 0, 0, 0));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(0.25f, 0.5f, 0.75f, 1.0f)}}, 1, "", {},
     [](Scene& t) {
         ExpectColor(t.object->materialColor, Color(0, 0, 0, 0), "material");
         ExpectColor(t.object->lightColor, Color(1, 1, 1, 1), "light");
     }},
    {"ColorFrom on a GUI texture with a renderer: only the texture's colour",
     [](Scene& t) {
         t.AddRenderer(*t.object, kMaterial);
         // The GUI texture comes before the renderer. A new one starts at 0.5 in each channel, so
         // that is the old colour tint receives, and the given alpha of 1 goes to the texture
         // alone.
         t.object->guiTexture = t.standIns.NewGUITexture().twin;
         t.Put("alphapart", Flt(1.0f));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(0.5f, 0.5f, 0.5f, 0.5f)}}, 1, "", {},
     [](Scene& t) {
         ExpectColor(t.object->guiTexture->get_color(), Color(0.5f, 0.5f, 0.5f, 1.0f), "texture");
         ExpectColor(t.object->materialColor, kMaterial, "material");
     }},
    {"ColorFrom on a GUI text and a light: the text's material",
     [](Scene& t) {
         // The object has no renderer here, just the text's material. A GUI text also comes before
         // a light: red drops to 0 in the material and the light stays white.
         t.AddGUIText(*t.object, kMaterial);
         t.AddLight(*t.object, Color(1, 1, 1, 1));
         t.Put("redpart", Flt(0.0f));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(0.25f, 0.5f, 0.75f, 1.0f)}}, 1, "", {},
     [](Scene& t) {
         ExpectColor(t.object->materialColor, Color(0.0f, 0.5f, 0.75f, 1.0f), "material");
         ExpectColor(t.object->lightColor, Color(1, 1, 1, 1), "light");
     }},
    {"ColorFrom on a light",
     [](Scene& t) {
         // With a light as the one source, blue drops from 1 to 0 on the light, and tint keeps the
         // old white.
         t.AddLight(*t.object, Color(1, 1, 1, 1));
         t.Put("bluepart", Flt(0.0f));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(1, 1, 1, 1)}}, 1, "", {},
     [](Scene& t) { ExpectColor(t.object->lightColor, Color(1, 1, 0, 1), "light"); }},
    {"ColorFrom without a colour source tweens back to zeros",
     [](Scene& t) {
         // No renderer, light or GUI element is added, so the current colour counts as all zeros.
         // The given white is replaced by those zeros in the table, and the launch still happens.
         t.Put("tint", Col(1, 1, 1, 1));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"tint", Col(0, 0, 0, 0)}}},
    {"ColorFrom with a channel that is no float raises before the colour changes",
     [](Scene& t) {
         t.AddRenderer(*t.object, kMaterial);
         // An integer under a channel key fails the cast to float. The material must still be
         // kMaterial, which shows that the channel is read before the object is written.
         t.Put("redpart", Int(1));
         Tweener::ColorFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "System.InvalidCastException", {},
     [](Scene& t) { ExpectColor(t.object->materialColor, kMaterial, "material"); }},
    {"ColorTo convenience form", [](Scene& t) { Tweener::ColorTo(t.object->gameObject, Color(1, 0, 0, 1), 3.0f); },
     {{"tint", Col(1, 0, 0, 1)}, {"duration", Flt(3.0f)}, {"kind", Txt("tint")}}, 1, "", {}, nullptr, true},
    {"FadeFrom convenience form",
     [](Scene& t) {
         t.AddRenderer(*t.object, kMaterial);
         // The table is made inside the call, so the case checks the launched one. The amount
         // becomes the start alpha and no opacity entry is left.
         Tweener::FadeFrom(t.object->gameObject, 0.5f, 3.0f);
     },
     {{"opacity", kAbsent}, {"duration", Flt(3.0f)}, {"tint", Col(0.25f, 0.5f, 0.75f, 1.0f)}}, 1, "", {},
     [](Scene& t) { EXPECT_EQ(t.object->materialColor.a, 0.5f); }, true},
    };
}

TEST_F(EntryTest, ColorAndFadeEntryPointsReadAndWriteTheColourSource)
{
    RunAll(ColorCases());
}

// SoundFrom takes start values from the table, puts them on the source and writes the source's
// former volume and pitch back as the values to tween to.
std::vector<EntryCase> SoundCases()
{
    return {
    {"SoundFrom sets the table's source and keeps its old values in the table",
     [](Scene& t) {
         // The volume goes from 0.5 to the given 0.125. No pitchlevel is given, so the pitch stays
         // 2, yet that 2 is still written to the table.
         Ref<AudioSource> source = t.NewSource(0.5f, 2.0f);
         t.Put("soundsource", Ref<managed::Object>(source));
         t.Put("loudness", Flt(0.125f));
         Tweener::SoundFrom(t.object->gameObject, t.table);
         // Checked inside act because source is local to the lambda.
         EXPECT_EQ(source->get_volume(), 0.125f);
         EXPECT_EQ(source->get_pitch(), 2.0f);
     },
     {{"loudness", Flt(0.5f)}, {"pitchlevel", Flt(2.0f)}, {"kind", Txt("sound")}, {"variant", Txt("toward")},
      {"easing", Ease(21)}}},
    {"SoundFrom falls back to the object's source",
     [](Scene& t) {
         // With no soundsource entry, the source is found on the object through the GetComponent
         // fake.
         t.object->audio = t.NewSource(1.0f, 1.0f);
         t.Put("pitchlevel", Flt(0.5f));
         Tweener::SoundFrom(t.object->gameObject, t.table);
         EXPECT_EQ(t.object->audio->get_pitch(), 0.5f);
     },
     {{"loudness", Flt(1.0f)}, {"pitchlevel", Flt(1.0f)}}},
    {"SoundFrom without any source launches nothing",
     [](Scene& t) {
         // The refusal must leave the given loudness of 0 as it is and write no kind.
         t.Put("loudness", Flt(0.0f));
         Tweener::SoundFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}, {"loudness", Flt(0.0f)}}, 0, "", {Messages::kSoundFromNoSource}},
    {"SoundFrom with a destroyed source launches nothing",
     [](Scene& t) {
         Ref<AudioSource> source = t.NewSource(1.0f, 1.0f);
         // The reference is not null but its native object is gone, so it must count as no source.
         DestroyTwin(*source);
         t.Put("soundsource", Ref<managed::Object>(source));
         Tweener::SoundFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "", {Messages::kSoundFromNoSource}},
    {"SoundFrom with a source of another class raises",
     [](Scene& t) {
         // Unlike a missing or destroyed source, which is logged, a value of the wrong class
         // raises.
         t.Put("soundsource", Txt("speaker"));
         Tweener::SoundFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "System.InvalidCastException"},
    {"SoundTo convenience form", [](Scene& t) { Tweener::SoundTo(t.object->gameObject, 0.5f, 1.5f, 4.0f); },
     {{"loudness", Flt(0.5f)}, {"pitchlevel", Flt(1.5f)}, {"duration", Flt(4.0f)}, {"easing", Ease(21)}}, 1, "", {},
     nullptr, true},
    {"PlayClip convenience form",
     [](Scene& t) {
         Ref<AudioClip> clip = t.standIns.NewClip(1.0f).twin;
         Tweener::PlayClip(t.object->gameObject, clip, 0.5f);
         // Compared by reference: the launched table must hold this very clip. The third argument
         // is a delay, not a duration, hence the absent duration below.
         EXPECT_EQ(EntryTest::Launched()->Get(LifeCycleTest::Key("soundclip")).Get(), clip.Get());
     },
     {{"startdelay", Flt(0.5f)}, {"kind", Txt("clipshot")}, {"duration", kAbsent}}, 1, "", {}, nullptr, true},
    };
}

TEST_F(EntryTest, SoundEntryPointsSetTheSourceAndLabelTheTable)
{
    RunAll(SoundCases());
}

TEST_F(EntryTest, ScreenFadesNeedTheFadeObjectAndDriveIt)
{
    // The short forms report under the same name as the table forms, so two messages cover the
    // four calls.
    const std::string toMissing = Error("ScreenFadeTo", Messages::kEntryScreenFadeMissing);
    const std::string fromMissing = Error("ScreenFadeFrom", Messages::kEntryScreenFadeMissing);
    struct Case
    {
        const char* name;
        std::function<void(Ref<Hashtable>)> call;
        // Refers to the strings above, which outlive the array.
        const std::string& error;
    };
    const Case cases[] = {
        {"ScreenFadeTo", [](Ref<Hashtable> t) { Tweener::ScreenFadeTo(t); }, toMissing},
        {"ScreenFadeTo(amount, time)", [](Ref<Hashtable>) { Tweener::ScreenFadeTo(0.5f, 1.0f); }, toMissing},
        {"ScreenFadeFrom", [](Ref<Hashtable> t) { Tweener::ScreenFadeFrom(t); }, fromMissing},
        {"ScreenFadeFrom(amount, time)", [](Ref<Hashtable>) { Tweener::ScreenFadeFrom(0.5f, 1.0f); }, fromMissing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Never made, then made and destroyed: absent either way.
        for (bool destroyed : {false, true})
        {
            LoggedErrors().clear();
            table = managed::New<Hashtable>();
            // Destroying the twin leaves the managed object in place, so in the second round the
            // static still holds a reference, though one without a native side. Both kinds must be
            // refused.
            Tweener::screenFadeObject = destroyed ? other->gameObject : nullptr;
            if (destroyed)
                DestroyTwin(*other->gameObject);
            c.call(table);
            EXPECT_EQ(LoggedErrors(), std::vector<std::string>{c.error});
            EXPECT_EQ(table->GetCount(), 0);
            EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
        }
    }

    // It has no renderer, light or GUI element. That does not stop a launch, and it makes the
    // current colour zeros for the From check below.
    EntryObject& fade = AddObject();
    Tweener::screenFadeObject = fade.gameObject;
    LoggedErrors().clear();
    Tweener::ScreenFadeTo(0.75f, 2.0f);
    ASSERT_EQ(Tweener::tweenList->GetCount(), 1);
    EXPECT_TRUE(LoggedErrors().empty());
    EXPECT_EQ(Launched()->Get(Key("host")).Get(), fade.gameObject.Get());
    // The short form stores its amount under extent and ends as a tint tween on the fade object.
    EXPECT_TRUE(managed::ObjectsEqual(Launched()->Get(Key("extent")).Get(), Flt(0.75f).Get()));
    EXPECT_TRUE(managed::ObjectsEqual(Launched()->Get(Key("kind")).Get(), Txt("tint").Get()));
    // From: the fade's alpha comes from extent, which goes.
    Tweener::ScreenFadeFrom(table);
    // table is the empty one from the loop's last round. It is launched after the tween above, so
    // it is now at index 0.
    EXPECT_EQ(Launched().Get(), table.Get());
    EXPECT_TRUE(managed::ObjectsEqual(table->Get(Key("tint")).Get(), Col(0, 0, 0, 0).Get()));
}

TEST_F(EntryTest, ColourTweensReachEveryDescendantWithMarkedCopies)
{
    // Two levels deep on one side and a second child on the other, so that both depth and sibling
    // order can be seen. With the parent that makes four objects.
    EntryObject& child = AddObject({}, object);
    EntryObject& grandchild = AddObject({}, &child);
    EntryObject& second = AddObject({}, object);
    struct Case
    {
        const char* name;
        // The function type picks the table form out of the overloads.
        void (*call)(Tweener::Target, Tweener::Args);
        Ref<managed::Object> withChildren;
        int32_t launched;
    };
    // No withchildren entry means the same as true: the family of four is launched. With false it
    // is the parent alone.
    const Case cases[] = {
        {"ColorTo", &Tweener::ColorTo, nullptr, 4},       {"ColorTo, with", &Tweener::ColorTo, Bool(true), 4},
        {"ColorTo, without", &Tweener::ColorTo, Bool(false), 1}, {"ColorFrom", &Tweener::ColorFrom, nullptr, 4},
        {"FadeTo", &Tweener::FadeTo, nullptr, 4},         {"FadeFrom, without", &Tweener::FadeFrom, Bool(false), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Launches of the previous case would otherwise be counted as well.
        Tweener::tweenList->Clear();
        table = managed::New<Hashtable>();
        if (c.withChildren)
            table->Set(Key("withchildren"), c.withChildren);
        c.call(object->gameObject, table);
        ASSERT_EQ(Tweener::tweenList->GetCount(), c.launched);
        // Newest first: the parent's own table last launched, after its subtree in child order.
        EXPECT_EQ(Launched().Get(), table.Get());
        EXPECT_FALSE(table->ContainsKey(Key("aschild")));
        if (c.launched == 4)
        {
            const EntryObject* order[] = {&grandchild, &child, &second};
            for (int32_t i = 0; i < 3; ++i)
            {
                // The launch order is read backwards: index 3 holds the grandchild, 2 the child, 1
                // the second child and 0 the parent. A child's own subtree goes before the child
                // itself.
                Ref<Hashtable> copy = (*Tweener::tweenList)[3 - i];
                EXPECT_NE(copy.Get(), table.Get());
                EXPECT_EQ(copy->Get(Key("host")).Get(), order[i]->gameObject.Get());
                EXPECT_TRUE(managed::ObjectsEqual(copy->Get(Key("aschild")).Get(), Bool(true).Get()));
                EXPECT_TRUE(managed::ObjectsEqual(copy->Get(Key("kind")).Get(), Txt("tint").Get()));
            }
        }
    }
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(EntryTest, NullTablesAndTargetsAreRefusedByEveryEntryPoint)
{
    using Form = void (*)(Tweener::Target, Tweener::Args);
    // Forms taking a target and a table that refuse under their own name. FadeTo is checked after
    // the loop, because it refuses as ColorTo.
    const std::pair<const char*, Form> forms[] = {
        {"ValueTo", &Tweener::ValueTo},       {"ColorTo", &Tweener::ColorTo},
        {"ColorFrom", &Tweener::ColorFrom},   {"SoundTo", &Tweener::SoundTo},
        {"SoundFrom", &Tweener::SoundFrom},   {"PlayClip", &Tweener::PlayClip},
        {"MoveTo", &Tweener::MoveTo},         {"MoveFrom", &Tweener::MoveFrom},
        {"MoveAdd", &Tweener::MoveAdd},       {"MoveBy", &Tweener::MoveBy},
        {"ScaleTo", &Tweener::ScaleTo},       {"ScaleFrom", &Tweener::ScaleFrom},
        {"ScaleAdd", &Tweener::ScaleAdd},     {"ScaleBy", &Tweener::ScaleBy},
        {"RotateTo", &Tweener::RotateTo},     {"RotateFrom", &Tweener::RotateFrom},
        {"RotateAdd", &Tweener::RotateAdd},   {"RotateBy", &Tweener::RotateBy},
        {"FaceTo", &Tweener::FaceTo},         {"FaceFrom", &Tweener::FaceFrom},
        {"ShakePosition", &Tweener::ShakePosition}, {"ShakeRotation", &Tweener::ShakeRotation},
        {"ShakeScale", &Tweener::ShakeScale}, {"RecoilPosition", &Tweener::RecoilPosition},
        {"RecoilRotation", &Tweener::RecoilRotation}, {"RecoilScale", &Tweener::RecoilScale},
    };
    // A destroyed target: the reference is held but its native side is gone, and the message is
    // the same as for null.
    EntryObject& gone = AddObject();
    DestroyTwin(*gone.gameObject);
    for (const auto& [name, form] : forms)
    {
        SCOPED_TRACE(name);
        // Cleared per form, so the three calls below must account for the whole log, one message
        // each and in this order.
        LoggedErrors().clear();
        form(object->gameObject, nullptr);
        form(nullptr, table);
        form(gone.gameObject, table);
        EXPECT_EQ(LoggedErrors(), (std::vector<std::string>{Error(name, Messages::kEntryTableNull),
                                                            Error(name, Messages::kEntryTargetNull),
                                                            Error(name, Messages::kEntryTargetNull)}));
        // Just the duration from SetUp: a refused call must not leave a kind, variant or host
        // behind in the caller's table.
        EXPECT_EQ(table->GetCount(), 1);
        EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
    }
    // A fade refuses in the colour form it calls.
    LoggedErrors().clear();
    Tweener::FadeTo(object->gameObject, nullptr);
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{Error("ColorTo", Messages::kEntryTableNull)});
    LoggedErrors().clear();
    // With a fade object in place, the null table is what is left to refuse.
    Tweener::screenFadeObject = object->gameObject;
    Tweener::ScreenFadeFrom(nullptr);
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{Error("ScreenFadeFrom", Messages::kEntryTableNull)});
    LoggedErrors().clear();
    // Warmup goes through MoveBy, so the refusal carries that name and not its own.
    Tweener::Warmup(nullptr);
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{Error("MoveBy", Messages::kEntryTargetNull)});
    EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
}

// Builds the managed array that waypoints takes; an empty list gives an array of length 0, which
// the empty path case uses.
Ref<managed::Object> PathOf(std::initializer_list<Vector3> points)
{
    Ref<Tweener::Vector3Array> array = Tweener::Vector3Array::Create(static_cast<int32_t>(points.size()));
    int32_t i = 0;
    for (const Vector3& p : points)
        (*array)[i++] = p;
    return Ref<managed::Object>(array);
}

// A null value, or one of another type, gives an empty list, so in ExpectPath it shows up as a
// wrong size.
std::vector<Vector3> PointsOf(const Ref<managed::Object>& value)
{
    std::vector<Vector3> points;
    if (auto* array = dynamic_cast<Tweener::Vector3Array*>(value.Get()))
        for (int32_t i = 0; i < array->GetLength(); ++i)
            points.push_back((*array)[i]);
    return points;
}

void ExpectPath(const Ref<Hashtable>& table, std::vector<Vector3> expected)
{
    const std::vector<Vector3> path = PointsOf(table->Get(LifeCycleTest::Key("waypoints")));
    // Stops before indexing when the sizes differ; the loop would otherwise read past the shorter
    // list.
    ASSERT_EQ(path.size(), expected.size());
    for (size_t i = 0; i < path.size(); ++i)
        ExpectVector(path[i], expected[i]);
}

// The object starts at (1, 2, 3); "other" is at (7, 8, 9).
std::vector<EntryCase> MoveCases()
{
    // place takes a point or a transform, waypoints an array of either. The To form fixes a
    // transform's position at the call; the From form moves the object to the start and makes its
    // old position the destination.
    return {
    {"MoveTo freezes a transform destination at the call",
     [](Scene& t) {
         t.Put("place", Ref<managed::Object>(t.other->transform));
         Tweener::MoveTo(t.object->gameObject, t.table);
         // Moving the destination after the call must not matter: place already holds (7, 8, 9) as
         // a vector. The object itself is still at (1, 2, 3), since launching alone does not move
         // it.
         t.other->position = Vector3(0, 0, 0);
     },
     {{"place", Vec(7, 8, 9)}, {"kind", Txt("motion")}, {"variant", Txt("toward")}, {"easing", kAbsent}}, 1, "", {},
     [](Scene& t) { ExpectVector(t.object->position, Vector3(1, 2, 3)); }},
    {"MoveTo keeps waypoints and any other place value",
     [](Scene& t) {
         // A text is neither a vector nor a transform, and MoveTo leaves it as it is instead of
         // refusing.
         t.Put("place", Txt("there"));
         t.Put("waypoints", PathOf({{0, 0, 0}, {1, 0, 0}}));
         Tweener::MoveTo(t.object->gameObject, t.table);
     },
     {{"place", Txt("there")}, {"kind", Txt("motion")}, {"variant", Txt("toward")}}},
    {"MoveFrom a point: the object jumps there and place holds where it was",
     [](Scene& t) {
         t.Put("place", Vec(5, 5, 5));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"place", Vec(1, 2, 3)}, {"kind", Txt("motion")}, {"variant", Txt("toward")}}, 1, "", {},
     [](Scene& t) { ExpectVector(t.object->position, Vector3(5, 5, 5)); }},
    {"MoveFrom with place and axisx ignores the axis",
     [](Scene& t) {
         t.Put("place", Vec(5, 5, 5));
         // place wins outright and the axis is not mixed in, so x becomes 5 and not -1.
         t.Put("axisx", Flt(-1.0f));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"place", Vec(1, 2, 3)}}, 1, "", {}, [](Scene& t) { ExpectVector(t.object->position, Vector3(5, 5, 5)); }},
    {"MoveFrom by axes replaces those components",
     [](Scene& t) {
         // y is not given and keeps its 2: (1, 2, 3) becomes (-1, 2, 0.5).
         t.Put("axisx", Flt(-1.0f));
         t.Put("axisz", Flt(0.5f));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"place", Vec(1, 2, 3)}}, 1, "", {}, [](Scene& t) { ExpectVector(t.object->position, Vector3(-1, 2, 0.5f)); }},
    {"MoveFrom with another place value starts where the object is",
     [](Scene& t) {
         // An unusable place still takes precedence over the axis. The object stays at (1, 2, 3)
         // and place is overwritten with that same point, so the tween has no distance to cover.
         t.Put("place", Txt("there"));
         t.Put("axisx", Flt(-1.0f));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"place", Vec(1, 2, 3)}}, 1, "", {}, [](Scene& t) { ExpectVector(t.object->position, Vector3(1, 2, 3)); }},
    {"MoveFrom a transform in local mode: its world position becomes the local position",
     [](Scene& t) {
         // The other object's world (7, 8, 9) is assigned as a local position, and the offset (1,
         // 0, 0) makes that world (8, 8, 9). The old position is written as local too: (1, 2, 3)
         // less the offset is (0, 2, 3).
         t.object->parentOffset = Vector3(1, 0, 0);
         t.Put("place", Ref<managed::Object>(t.other->transform));
         t.Put("inlocal", Bool(true));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"place", Vec(0, 2, 3)}}, 1, "", {}, [](Scene& t) { ExpectVector(t.object->position, Vector3(8, 8, 9)); }},
    {"MoveFrom a path ending at the object: no point added, the object at the first",
     [](Scene& t) {
         // The last point equals the object's position, so the way back is already in the path and
         // its length stays 3.
         t.Put("waypoints", PathOf({{0, 0, 0}, {4, 0, 0}, {1, 2, 3}}));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"kind", Txt("motion")}, {"variant", Txt("toward")}}, 1, "", {},
     [](Scene& t) {
         ExpectPath(t.table, {{0, 0, 0}, {4, 0, 0}, {1, 2, 3}});
         ExpectVector(t.object->position, Vector3(0, 0, 0));
     }},
    {"MoveFrom a path ending elsewhere: the object's position is added",
     [](Scene& t) {
         // The path ends at (4, 0, 0), away from the object, so (1, 2, 3) is appended and the
         // stored array grows from two points to three.
         t.Put("waypoints", PathOf({{0, 0, 0}, {4, 0, 0}}));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {}, 1, "", {},
     [](Scene& t) {
         ExpectPath(t.table, {{0, 0, 0}, {4, 0, 0}, {1, 2, 3}});
         ExpectVector(t.object->position, Vector3(0, 0, 0));
     }},
    {"MoveFrom transforms in local mode: world positions, the object placed and ended by its local position",
     [](Scene& t) {
         // The nodes' world positions go into the path unchanged, (0, 0, 0) and (7, 8, 9), but the
         // appended end is the object's local position (0, 2, 3). The first point is set as a
         // local position, which the offset turns into world (1, 0, 0).
         t.object->parentOffset = Vector3(1, 0, 0);
         EntryObject& first = t.AddObject(Vector3(0, 0, 0));
         Ref<Tweener::TransformArray> nodes = Tweener::TransformArray::Create(2);
         (*nodes)[0] = first.transform;
         (*nodes)[1] = t.other->transform;
         t.Put("waypoints", Ref<managed::Object>(nodes));
         t.Put("inlocal", Bool(true));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {}, 1, "", {},
     [](Scene& t) {
         ExpectPath(t.table, {{0, 0, 0}, {7, 8, 9}, {0, 2, 3}});
         ExpectVector(t.object->position, Vector3(1, 0, 0));
     }},
    {"MoveFrom an empty path changes nothing",
     [](Scene& t) {
         // There is no first point to jump to, so the call logs and leaves both object and table
         // alone.
         t.Put("waypoints", PathOf({}));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "", {Messages::kMoveFromNoPoints},
     [](Scene& t) { ExpectVector(t.object->position, Vector3(1, 2, 3)); }},
    {"MoveFrom a path with a destroyed node changes nothing",
     [](Scene& t) {
         // The destroyed node is put second on purpose: the first one is usable, so the case shows
         // that the later nodes are looked at too before the object moves.
         EntryObject& gone = t.AddObject(Vector3(0, 0, 0));
         Ref<Tweener::TransformArray> nodes = Tweener::TransformArray::Create(2);
         (*nodes)[0] = t.other->transform;
         (*nodes)[1] = gone.transform;
         DestroyTwin(*gone.transform);
         t.Put("waypoints", Ref<managed::Object>(nodes));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "", {Messages::kMoveFromDeadNode},
     [](Scene& t) { ExpectVector(t.object->position, Vector3(1, 2, 3)); }},
    {"MoveFrom a path of another type raises before anything changes",
     [](Scene& t) {
         // A text under waypoints raises, while a text under place, in the cases further up, does
         // not.
         t.Put("waypoints", Txt("intro"));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "System.InvalidCastException", {},
     [](Scene& t) { ExpectVector(t.object->position, Vector3(1, 2, 3)); }},
    {"MoveFrom with a local flag that is no bool raises",
     [](Scene& t) {
         // The flag must be a boxed bool; an integer 1 is not converted.
         t.Put("inlocal", Int(1));
         Tweener::MoveFrom(t.object->gameObject, t.table);
     },
     {}, 0, "System.InvalidCastException"},
    {"MoveTo convenience form", [](Scene& t) { Tweener::MoveTo(t.object->gameObject, Vector3(4, 5, 6), 2.5f); },
     {{"place", Vec(4, 5, 6)}, {"duration", Flt(2.5f)}, {"kind", Txt("motion")}}, 1, "", {}, nullptr, true},
    {"MoveFrom convenience form", [](Scene& t) { Tweener::MoveFrom(t.object->gameObject, Vector3(4, 5, 6), 2.5f); },
     {{"place", Vec(1, 2, 3)}, {"duration", Flt(2.5f)}}, 1, "", {},
     [](Scene& t) { ExpectVector(t.object->position, Vector3(4, 5, 6)); }, true},
    {"MoveBy convenience form", [](Scene& t) { Tweener::MoveBy(t.object->gameObject, Vector3(4, 5, 6), 2.5f); },
     {{"extent", Vec(4, 5, 6)}, {"duration", Flt(2.5f)}, {"variant", Txt("relative")}}, 1, "", {}, nullptr, true},
    {"RecoilScale convenience form",
     [](Scene& t) { Tweener::RecoilScale(t.object->gameObject, Vector3(1, 1, 0), 0.5f); },
     {{"extent", Vec(1, 1, 0)}, {"duration", Flt(0.5f)}, {"easing", Ease(32)}}, 1, "", {}, nullptr, true},
    };
}

TEST_F(EntryTest, MoveEntryPointsPlaceTheObjectAndWriteTheDestination)
{
    RunAll(MoveCases());
}

std::vector<EntryCase> ScaleRotateCases()
{
    // Scale follows the pattern of the move cases, with size as the key. Rotation adds the split
    // between world and local angles, and facing adds the turn toward a point.
    return {
    {"ScaleTo freezes a transform's local scale",
     [](Scene& t) {
         t.other->scale = Vector3(2, 3, 4);
         t.Put("size", Ref<managed::Object>(t.other->transform));
         Tweener::ScaleTo(t.object->gameObject, t.table);
     },
     {{"size", Vec(2, 3, 4)}, {"kind", Txt("size")}, {"variant", Txt("toward")}, {"easing", kAbsent}}},
    {"ScaleFrom a vector",
     [](Scene& t) {
         t.Put("size", Vec(0, 0, 0));
         // The axis is ignored beside a size, as it is beside a place in MoveFrom.
         t.Put("axisx", Flt(5.0f));
         Tweener::ScaleFrom(t.object->gameObject, t.table);
     },
     {{"size", Vec(1, 1, 1)}, {"kind", Txt("size")}, {"variant", Txt("toward")}}, 1, "", {},
     [](Scene& t) { ExpectVector(t.object->scale, Vector3(0, 0, 0)); }},
    {"ScaleFrom by an axis",
     [](Scene& t) {
         // A single axis replaces its own component: (1, 1, 1) becomes (1, 3, 1), and size keeps
         // the old scale to return to.
         t.Put("axisy", Flt(3.0f));
         Tweener::ScaleFrom(t.object->gameObject, t.table);
     },
     {{"size", Vec(1, 1, 1)}}, 1, "", {}, [](Scene& t) { ExpectVector(t.object->scale, Vector3(1, 3, 1)); }},
    {"ScaleFrom a transform",
     [](Scene& t) {
         t.other->scale = Vector3(2, 3, 4);
         t.Put("size", Ref<managed::Object>(t.other->transform));
         Tweener::ScaleFrom(t.object->gameObject, t.table);
     },
     {{"size", Vec(1, 1, 1)}}, 1, "", {}, [](Scene& t) { ExpectVector(t.object->scale, Vector3(2, 3, 4)); }},
    {"RotateTo freezes a transform's world angles",
     [](Scene& t) {
         // 1.5707964 radians is 90 degrees. The result is checked inside act with a tolerance,
         // because the written list compares exactly.
         t.other->rotation = FollowFromEulerRad(Vector3(0, 1.5707964f, 0));
         t.Put("orientation", Ref<managed::Object>(t.other->transform));
         Tweener::RotateTo(t.object->gameObject, t.table);
         ExpectNear(managed::UnboxChecked<Vector3>(t.table->Get(LifeCycleTest::Key("orientation"))),
                    Vector3(0, 90, 0), "orientation");
     },
     {{"kind", Txt("turning")}, {"variant", Txt("toward")}, {"easing", kAbsent}}},
    {"RotateFrom in world angles",
     [](Scene& t) {
         t.Put("orientation", Vec(0, 90, 0));
         Tweener::RotateFrom(t.object->gameObject, t.table);
     },
     {{"orientation", Vec(0, 0, 0)}, {"kind", Txt("turning")}, {"variant", Txt("toward")}}, 1, "", {},
     [](Scene& t) {
         // The world angles changed and the local ones did not: in world mode nothing may be
         // written to localEuler.
         ExpectNear(t.object->transform->get_eulerAngles(), Vector3(0, 90, 0), "world");
         ExpectVector(t.object->localEuler, Vector3(0, 0, 0));
     }},
    {"RotateFrom in local mode, by an axis",
     [](Scene& t) {
         // The mirror image of the case above: z goes from 30 to 45 in localEuler, and the world
         // rotation stays at zero.
         t.object->localEuler = Vector3(10, 20, 30);
         t.Put("inlocal", Bool(true));
         t.Put("axisz", Flt(45.0f));
         Tweener::RotateFrom(t.object->gameObject, t.table);
     },
     {{"orientation", Vec(10, 20, 30)}}, 1, "", {},
     [](Scene& t) {
         ExpectVector(t.object->localEuler, Vector3(10, 20, 45));
         ExpectNear(t.object->transform->get_eulerAngles(), Vector3(0, 0, 0), "world");
     }},
    {"FaceTo leaves a transform to face in the table",
     [](Scene& t) {
         t.Put("watchpoint", Ref<managed::Object>(t.other->transform));
         Tweener::FaceTo(t.object->gameObject, t.table);
         // Unlike MoveTo and RotateTo, the transform itself stays in the table, so the reference
         // is compared and not a position.
         EXPECT_EQ(t.table->Get(LifeCycleTest::Key("watchpoint")).Get(), t.other->transform.Get());
     },
     {{"kind", Txt("facing")}, {"variant", Txt("toward")}, {"easing", kAbsent}}},
    {"FaceFrom turns at once and tweens back, with the default up",
     [](Scene& t) {
         // Seen from (1, 2, 3), this point lies straight along +x, a yaw of 90. The launched tween
         // is a turning one back to orientation (0, 0, 0), not a facing one.
         t.Put("watchpoint", Vec(2, 2, 3));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {{"orientation", Vec(0, 0, 0)}, {"kind", Txt("turning")}, {"variant", Txt("toward")}}, 1, "", {},
     [](Scene& t) {
         ExpectNear(t.object->transform->get_eulerAngles(), Vector3(0, 90, 0), "turned");
         // Asserted first, because reading an empty optional is undefined.
         ASSERT_TRUE(t.object->lookUp);
         ExpectVector(*t.object->lookUp, Vector3(0, 1, 0));
     }},
    {"FaceFrom a transform with its own up",
     [](Scene& t) {
         t.other->position = Vector3(1, 2, 4);
         t.Put("watchpoint", Ref<managed::Object>(t.other->transform));
         t.Put("upward", Vec(0, 0, 1));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {}, 1, "", {}, [](Scene& t) { ExpectVector(*t.object->lookUp, Vector3(0, 0, 1)); }},
    {"FaceFrom on the y key keeps the other angles",
     [](Scene& t) {
         // x is put back to its old 10 after the turn while y takes the new 0. orientation keeps
         // (10, 20, 0), the angles from before the turn.
         t.object->transform->set_eulerAngles(Vector3(10, 20, 0));
         t.Put("watchpoint", Vec(1, 3, 4));
         t.Put("onlyaxis", Txt("axisy"));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {}, 1, "", {},
     [](Scene& t) {
         // Looking up and ahead turns x to -45 and y to 0; only y is kept.
         ExpectNear(t.object->transform->get_eulerAngles(), Vector3(10, 0, 0), "turned");
         ExpectNear(managed::UnboxChecked<Vector3>(t.table->Get(LifeCycleTest::Key("orientation"))),
                    Vector3(10, 20, 0), "orientation");
     }},
    {"FaceFrom with another axis text restores nothing",
     [](Scene& t) {
         t.object->transform->set_eulerAngles(Vector3(10, 20, 0));
         t.Put("watchpoint", Vec(1, 3, 4));
         // The text has to be the key name axisy; a plain y matches nothing, so the turn stands in
         // full and its pitch of -45 reads as 315.
         t.Put("onlyaxis", Txt("y"));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {}, 1, "", {},
     [](Scene& t) { ExpectNear(t.object->transform->get_eulerAngles(), Vector3(315, 0, 0), "turned"); }},
    {"FaceFrom with a point of another type turns nothing",
     [](Scene& t) {
         // A text is neither a vector nor a transform, so LookAt is not called and lookUp stays
         // empty, but the tween still launches. With no watchpoint at all, as in the next case,
         // nothing is launched.
         t.Put("watchpoint", Txt("there"));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {{"kind", Txt("turning")}}, 1, "", {}, [](Scene& t) { EXPECT_FALSE(t.object->lookUp); }},
    {"FaceFrom without a point changes nothing",
     [](Scene& t) { Tweener::FaceFrom(t.object->gameObject, t.table); }, {{"kind", kAbsent}}, 0, "",
     {Messages::kFaceFromNoWatchPoint}, [](Scene& t) { EXPECT_FALSE(t.object->lookUp); }},
    {"FaceFrom with an up that is no vector raises before turning",
     [](Scene& t) {
         t.Put("watchpoint", Vec(2, 2, 3));
         // The up value is read before LookAt is called, so the bad one raises with the object not
         // yet turned.
         t.Put("upward", Flt(1.0f));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "System.InvalidCastException", {}, [](Scene& t) { EXPECT_FALSE(t.object->lookUp); }},
    {"FaceFrom with an axis that is no text raises after turning",
     [](Scene& t) {
         t.Put("watchpoint", Vec(2, 2, 3));
         // onlyaxis is read after the turn. The exception therefore leaves the object at a yaw of
         // 90, with no kind written and nothing launched.
         t.Put("onlyaxis", Int(1));
         Tweener::FaceFrom(t.object->gameObject, t.table);
     },
     {{"kind", kAbsent}}, 0, "System.InvalidCastException", {},
     [](Scene& t) { ExpectNear(t.object->transform->get_eulerAngles(), Vector3(0, 90, 0), "turned"); }},
    {"ScaleTo convenience form", [](Scene& t) { Tweener::ScaleTo(t.object->gameObject, Vector3(2, 2, 2), 1.5f); },
     {{"size", Vec(2, 2, 2)}, {"duration", Flt(1.5f)}, {"kind", Txt("size")}}, 1, "", {}, nullptr, true},
    {"RotateFrom convenience form",
     [](Scene& t) { Tweener::RotateFrom(t.object->gameObject, Vector3(0, 0, 0), 1.5f); },
     {{"orientation", Vec(0, 0, 0)}, {"duration", Flt(1.5f)}, {"kind", Txt("turning")}}, 1, "", {}, nullptr, true},
    {"FaceTo convenience form", [](Scene& t) { Tweener::FaceTo(t.object->gameObject, Vector3(2, 2, 2), 1.5f); },
     {{"watchpoint", Vec(2, 2, 2)}, {"duration", Flt(1.5f)}, {"kind", Txt("facing")}}, 1, "", {}, nullptr, true},
    {"ShakeRotation convenience form",
     [](Scene& t) { Tweener::ShakeRotation(t.object->gameObject, Vector3(0, 5, 0), 1.5f); },
     {{"extent", Vec(0, 5, 0)}, {"duration", Flt(1.5f)}, {"variant", Txt("orientation")}}, 1, "", {}, nullptr, true},
    };
}

TEST_F(EntryTest, ScaleRotateAndFaceEntryPointsSetTheStartAndWriteTheEnd)
{
    RunAll(ScaleRotateCases());
}

// The component wakes from what the entry point wrote: the value tween's default linear easing, the recoil's
// member without a curve.
TEST_F(EntryTest, LaunchedTweensRunFromTheTablesTheEntryPointsWrote)
{
    // Steps the components through frames instead of checking tables, to show that what the entry
    // points wrote is what the component reads.
    Put("onstep", Txt("OnValue"));
    Put("origin", Flt(0.0f));
    Put("toward", Flt(10.0f));
    // Replaces the 2 seconds from SetUp, so a frame of 0.5 is half of the tween.
    Put("duration", Flt(1.0f));
    Tweener::ValueTo(object->gameObject, table);
    ASSERT_EQ(Engine().added.size(), 1u);
    Tweener& value = *Engine().added.back();
    RunStart(value);
    // The three frames send 0, 5 and 10: the start, then half of the way at half of the time, as
    // linear easing gives, then the end. After that the component is destroyed.
    for (int i = 0; i < 3; ++i)
        Frame(value, 0.5f);
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{0.0f, 5.0f, 10.0f}));
    EXPECT_TRUE(Destroyed(value));

    // Uses the other object, whose scale is still (1, 1, 1), and adds a second component, which is
    // why the count goes to 2.
    Tweener::RecoilScale(other->gameObject, Vector3(1, 0, 0), 1.0f);
    ASSERT_EQ(Engine().added.size(), 2u);
    Tweener& recoil = *Engine().added.back();
    RunStart(recoil);
    // The size variant written by the entry point must have selected this step.
    EXPECT_TRUE(recoil.applyStep == &Tweener::StepRecoilScale);
    Frame(recoil, 0.25f);
    Frame(recoil, 0.25f);
    // The exact scale halfway through is not fixed here. It is enough that x has moved, and that
    // y, whose extent is 0, has not.
    EXPECT_NE(other->scale.x, 1.0f);
    EXPECT_EQ(other->scale.y, 1.0f);
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(EntryTest, EveryEntryPointIsDeclaredForScriptsInBothForms)
{
    // Goes through the managed class and not the C++ functions, so an overload that exists in C++
    // but is not declared on the class shows up here.
    const managed::Class* tweener = managed::ClassOf<Tweener>();
    struct Row
    {
        const char* name;
        // Usually 2 for target and table and 3 for target, value and time. The screen fades take
        // no target, hence 1 and 2; the short sound forms take volume and pitch, hence 4. ValueTo
        // is listed with its table form alone, and Warmup takes just the target.
        std::vector<int32_t> argumentCounts;
    };
    const Row rows[] = {
        {"ValueTo", {2}},          {"ColorTo", {2, 3}},        {"ColorFrom", {2, 3}},
        {"FadeTo", {2, 3}},        {"FadeFrom", {2, 3}},       {"ScreenFadeTo", {1, 2}},
        {"ScreenFadeFrom", {1, 2}}, {"SoundTo", {2, 4}},       {"SoundFrom", {2, 4}},
        {"PlayClip", {2, 3}},      {"MoveTo", {2, 3}},         {"MoveFrom", {2, 3}},
        {"MoveAdd", {2, 3}},       {"MoveBy", {2, 3}},         {"ScaleTo", {2, 3}},
        {"ScaleFrom", {2, 3}},     {"ScaleAdd", {2, 3}},       {"ScaleBy", {2, 3}},
        {"RotateTo", {2, 3}},      {"RotateFrom", {2, 3}},     {"RotateAdd", {2, 3}},
        {"RotateBy", {2, 3}},      {"FaceTo", {2, 3}},         {"FaceFrom", {2, 3}},
        {"ShakePosition", {2, 3}}, {"ShakeRotation", {2, 3}},  {"ShakeScale", {2, 3}},
        {"RecoilPosition", {2, 3}}, {"RecoilRotation", {2, 3}}, {"RecoilScale", {2, 3}},
        {"Warmup", {1}},
    };
    // A missing method is reported with its name and argument count, and the loop goes on to the
    // rest.
    for (const Row& row : rows)
        for (int32_t count : row.argumentCounts)
            EXPECT_NE(tweener->FindMethod(row.name, count), nullptr) << row.name << " with " << count;
}

} // namespace
} // namespace Tween::Tests
