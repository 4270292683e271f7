/*
 * Checks the table that maps each tween kind and parameter name to a declared managed type, first
 * through direct C++ calls and then through the reflection route a script would take. The small
 * helpers at the top turn kind numbers and C strings into lookup arguments, and turn results or
 * raised exceptions into class names, so the tests can compare plain text. Kinds are mostly walked
 * by number from 0 to 35, so the expected counts and kind lists depend on the order of the enum,
 * which the last test pins down.
 */
#include "Tween/Tests/TweenTestSupport.h"

#include "Tween/EventParamMappings.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"

#include <set>
#include <string>
#include <vector>

using managed::Ref;
using managed::String;
using managed::Value;
using Tween::EventParamMappings;
using Tween::Tests::TweenTest;
using TweenType = Tween::TweenerEvent::TweenType;

namespace {

Ref<String> CatalogueText(const char* text)
{
    return String::FromUtf8(text);
}

// Casts without a range check, so the tests can also pass numbers that are no kind, such as -1 or
// 36, and watch the lookup refuse them.
TweenType CatalogueKindAt(int32_t value)
{
    return static_cast<TweenType>(value);
}

// The declared type's full class name; "" when none.
std::string CatalogueTypeName(TweenType type, const char* name)
{
    // A name the kind lacks raises here instead of giving "", so a wrong row in a calling test
    // shows up as an exception. The local reference holds the type object while its class is read.
    Ref<managed::Type> declared = EventParamMappings::GetParamType(type, CatalogueText(name));
    const managed::Class* klass = managed::GetClassFromType(declared.Get());
    return klass ? klass->GetFullName() : std::string();
}

// Asks the kind's map directly, because GetParamType raises for an absent name and could not
// answer false. The kind itself must still be valid, since GetParamTypes raises for an unknown
// one.
bool CatalogueLists(TweenType type, const char* name)
{
    return EventParamMappings::GetParamTypes(type).ContainsKey(CatalogueText(name));
}

// The full class name of the managed exception f raises ("" when none).
template <class F>
std::string CatalogueRaise(F&& f)
{
    // Catches managed exceptions and nothing else; any other C++ exception passes through and
    // fails the running test.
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

// Kind numbers, not names: these must be renumbered if the enum's order changes. They are the
// kinds that take the duration as their sole timing name, so kind 2 with 4 names has 3 of its own.
constexpr int32_t kCatalogueStepKinds[] = {2, 7, 10, 13, 18, 26, 31};
// Kinds that take 13 timing names, all but the easing. Kind 19 with 22 names therefore has 9 of
// its own.
constexpr int32_t kCatalogueRecoilAndShakeKinds[] = {19, 20, 21, 32, 33, 34};

} // namespace

TEST_F(TweenTest, CatalogueHoldsEveryKindWithItsCountsAndTypes)
{
    // Per kind: own names plus the timing names it takes (14 all, 13 without easing, 1 duration, 10 sound).
    const int32_t perKind[Tween::TweenerEvent::kTweenTypeCount] = {17, 17, 4,  15, 15, 21, 21, 8,  17, 17, 3,  17,
                                                                   17, 3,  24, 24, 27, 27, 10, 22, 19, 18, 20, 20,
                                                                   20, 20, 6,  19, 19, 19, 19, 5,  22, 18, 17, 14};
    int32_t entries = 0;
    // Sets collapse what several kinds share: 601 entries in total come down to 43 distinct names
    // and 13 distinct classes.
    std::set<std::string> names;
    std::set<const managed::Class*> types;
    for (int32_t kind = 0; kind < Tween::TweenerEvent::kTweenTypeCount; ++kind)
    {
        const EventParamMappings::ParamTypes& params = EventParamMappings::GetParamTypes(CatalogueKindAt(kind));
        // The table is indexed by the enum's number, so adding or moving a kind means moving its
        // count too. MoveTo is 17 and expects 27: 14 timing names plus 13 of its own.
        EXPECT_EQ(params.GetCount(), perKind[kind]) << "kind " << kind;
        entries += params.GetCount();
        for (const auto& entry : params)
        {
            names.insert(entry.key->ToUtf8());
            const managed::Class* klass = managed::GetClassFromType(entry.value.Get());
            // A null class would still be inserted below and count as one of the 13, so it is
            // reported here with the kind and name that caused it.
            EXPECT_NE(klass, nullptr) << "kind " << kind << " " << entry.key->ToUtf8();
            types.insert(klass);
        }
    }
    EXPECT_EQ(entries, 601);
    EXPECT_EQ(names.size(), 43u);
    EXPECT_EQ(types.size(), 13u);
}

// A sample per kind group: sound, fades, colours, facing, moves, recoil, rotation, scale, shake, the one-shot sound.
TEST_F(TweenTest, CatalogueDeclaresEachNamesType)
{
    namespace P = Tween::Params;
    // Expected names are full managed names: a plus sign joins a nested type to its outer one, and
    // a type without a namespace stands bare. The rows cover 12 of the 13 distinct types; the
    // last, Vector3, is covered by the extent test.
    struct Row
    {
        TweenType type;
        const char* name;
        const char* typeName;
    } rows[] = {
        {TweenType::SoundFrom, P::kSoundSource, "VelmoEngine.AudioSource"},
        {TweenType::SoundStep, P::kPitchLevel, "System.Single"},
        {TweenType::ScreenFadeTo, P::kOnFinishArg, "System.String"},
        {TweenType::ColorTo, P::kTint, "VelmoEngine.Color"},
        {TweenType::ColorStep, P::kColorHint, "System.String"},
        {TweenType::FadeStep, P::kWithChildren, "System.Boolean"},
        {TweenType::FaceTo, P::kWatchPoint, "PointOrTransform"},
        {TweenType::FaceFrom, P::kEasing, "Tweener+EaseType"},
        {TweenType::MoveBy, P::kCoordSpace, "VelmoEngine.Space"},
        {TweenType::MoveTo, P::kWaypoints, "PathSpec"},
        {TweenType::MoveTo, P::kPlace, "PointOrTransform"},
        {TweenType::MoveStep, P::kInLocal, "System.Boolean"},
        {TweenType::RecoilPosition, P::kOnBeginHost, "VelmoEngine.GameObject"},
        {TweenType::RotateTo, P::kOrientation, "PointOrTransform"},
        {TweenType::ScaleFrom, P::kSize, "PointOrTransform"},
        {TweenType::ScaleStep, P::kDuration, "System.Single"},
        {TweenType::ShakePosition, P::kRepeatMode, "Tweener+LoopType"},
        {TweenType::ShakeScale, P::kSharedFlag, "System.Boolean"},
        {TweenType::PlayClip, P::kSoundClip, "VelmoEngine.AudioClip"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CatalogueTypeName(row.type, row.name), row.typeName)
            << static_cast<int32_t>(row.type) << " " << row.name;
}

TEST_F(TweenTest, ExtentIsAFloatForTheFadesAndAVectorElsewhere)
{
    // Counts the kinds that list the name, because the loop skips the others and would pass
    // without checking anything if none did. The 16 are the 4 fades and 12 vector kinds.
    int32_t listing = 0;
    for (int32_t kind = 0; kind < Tween::TweenerEvent::kTweenTypeCount; ++kind)
    {
        if (!CatalogueLists(CatalogueKindAt(kind), Tween::Params::kExtent))
            continue;
        ++listing;
        const bool fade = kind == 3 || kind == 4 || kind == 8 || kind == 9;
        EXPECT_EQ(CatalogueTypeName(CatalogueKindAt(kind), Tween::Params::kExtent),
                  fade ? "System.Single" : "VelmoEngine.Vector3")
            << "kind " << kind;
    }
    EXPECT_EQ(listing, 16);
}

TEST_F(TweenTest, TimingNamesFollowTheKindsShape)
{
    namespace P = Tween::Params;
    // The one-shot sound: a delay and messages, but no duration and no easing.
    EXPECT_FALSE(CatalogueLists(TweenType::PlayClip, P::kDuration));
    EXPECT_FALSE(CatalogueLists(TweenType::PlayClip, P::kEasing));
    EXPECT_FALSE(CatalogueLists(TweenType::PlayClip, P::kRepeatMode));
    EXPECT_TRUE(CatalogueLists(TweenType::PlayClip, P::kStartDelay));
    EXPECT_TRUE(CatalogueLists(TweenType::PlayClip, P::kOnFinishHost));
    // The single steps: a duration and nothing else of the timing.
    for (int32_t kind : kCatalogueStepKinds)
    {
        // Duration must be present and a sample of the other timing names absent; the exact totals
        // are held by the count test.
        EXPECT_TRUE(CatalogueLists(CatalogueKindAt(kind), P::kDuration)) << kind;
        for (const char* name :
             {P::kStartDelay, P::kEasing, P::kRepeatMode, P::kOnBegin, P::kOnStepArg, P::kSharedFlag})
            EXPECT_FALSE(CatalogueLists(CatalogueKindAt(kind), name)) << kind << " " << name;
    }
    // Recoil and shake have their own curve: every timing name but the easing.
    for (int32_t kind : kCatalogueRecoilAndShakeKinds)
    {
        EXPECT_FALSE(CatalogueLists(CatalogueKindAt(kind), P::kEasing)) << kind;
        for (const char* name : {P::kDuration, P::kStartDelay, P::kRepeatMode, P::kOnStepHost, P::kSharedFlag})
            EXPECT_TRUE(CatalogueLists(CatalogueKindAt(kind), name)) << kind << " " << name;
    }
    // The recoil kinds list the destination, though their tweens do not read it.
    for (TweenType type : {TweenType::RecoilPosition, TweenType::RecoilRotation, TweenType::RecoilScale})
        EXPECT_TRUE(CatalogueLists(type, P::kPlace)) << static_cast<int32_t>(type);
    EXPECT_FALSE(CatalogueLists(TweenType::ShakePosition, P::kPlace));
}

TEST_F(TweenTest, CatalogueLookupsOfWhatItLacksRaiseTheMissingKeyError)
{
    // An unknown kind and an unknown name raise the same class, so one constant serves both loops.
    const char* const kMissing = "System.Collections.Generic.KeyNotFoundException";
    // tint exists, under the colour kinds only.
    struct Lookup
    {
        // Pairs a kind with a name it lacks. "Tint" under ColorTo shows that the match is
        // case-sensitive, since the listed name is "tint".
        TweenType type;
        const char* name;
    } missingNames[] = {{TweenType::MoveTo, "tint"}, {TweenType::ColorTo, "Tint"}, {TweenType::ColorTo, ""}};
    for (const Lookup& lookup : missingNames)
        EXPECT_EQ(CatalogueRaise([&] { EventParamMappings::GetParamType(lookup.type, CatalogueText(lookup.name)); }),
                  kMissing)
            << lookup.name;
    // Just below the range, the first number past the last kind, 35, and one far outside.
    for (int32_t kind : {-1, 36, 1000})
    {
        EXPECT_EQ(CatalogueRaise([&] { EventParamMappings::GetParamTypes(CatalogueKindAt(kind)); }), kMissing) << kind;
        // The name is one that real kinds such as MoveTo list, so the error can come from the kind
        // alone.
        EXPECT_EQ(CatalogueRaise([&] {
                      EventParamMappings::GetParamType(CatalogueKindAt(kind), CatalogueText("duration"));
                  }),
                  kMissing)
            << kind;
    }
    // A null name is a different error from an absent one: it raises the argument exception, even
    // though the kind is valid.
    EXPECT_EQ(CatalogueRaise([] { EventParamMappings::GetParamType(TweenType::MoveTo, nullptr); }),
              "System.ArgumentNullException");
    // The message names the key.
    try
    {
        // Caught by hand because CatalogueRaise returns the class name and drops the message. The
        // failure on the next line is reached when nothing was raised.
        EventParamMappings::GetParamType(TweenType::MoveTo, CatalogueText("tint"));
        ADD_FAILURE() << "no exception";
    }
    catch (const managed::ThrownException& e)
    {
        EXPECT_NE(e.GetException()->GetMessageUtf8().find("'tint'"), std::string::npos)
            << e.GetException()->GetMessageUtf8();
    }
}

// Built once: every lookup answers from the same maps and the same type objects.
TEST_F(TweenTest, CatalogueIsBuiltOnce)
{
    // Compares addresses, not contents: a map rebuilt or copied per call would fail even with
    // equal entries.
    EXPECT_EQ(&EventParamMappings::GetParamTypes(TweenType::MoveTo),
              &EventParamMappings::GetParamTypes(TweenType::MoveTo));
    // Two kinds and two names, both declared as PointOrTransform, must give one shared type
    // object.
    EXPECT_EQ(EventParamMappings::GetParamType(TweenType::MoveTo, CatalogueText("place")),
              EventParamMappings::GetParamType(TweenType::RotateTo, CatalogueText("orientation")));
    EXPECT_EQ(EventParamMappings::GetParamType(TweenType::MoveTo, CatalogueText("duration")), managed::TypeOf<float>());
}

// Scripts reach the catalogue, the kinds and the markers by name.
TEST_F(TweenTest, ImageDeclaresTheCatalogueAndItsTypes)
{
    const managed::Image* image = managed::Image::Find(Tween::kTweenImageName);
    ASSERT_NE(image, nullptr);

    const managed::Class* kinds = image->FindClass("", "TweenerEvent+TweenType");
    ASSERT_NE(kinds, nullptr);
    ASSERT_TRUE(kinds->IsEnum());
    const auto& values = kinds->GetEnumValues();
    // The values must run 0 to 35 without gaps, in declaration order. Scripts pass kinds as plain
    // integers and the tests above index by them, so a reordering would silently select another
    // kind.
    ASSERT_EQ(values.size(), 36u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].value, static_cast<int64_t>(i)) << values[i].name;
    EXPECT_EQ(values[0].name, "SoundFrom");
    EXPECT_EQ(values[17].name, "MoveTo");
    EXPECT_EQ(values[35].name, "PlayClip");

    const managed::Class* loops = image->FindClass("", "Tweener+LoopType");
    ASSERT_NE(loops, nullptr);
    ASSERT_EQ(loops->GetEnumValues().size(), 3u);
    EXPECT_EQ(loops->GetEnumValues()[2].name, "PingPong");
    EXPECT_EQ(loops->GetEnumValues()[2].value, 2);

    // Each marker class pairs integer constants with a labels array. The constants count up from 0
    // in the order listed, so asPathName is 2, and the array has one label per constant.
    struct Marker
    {
        const char* name;
        std::vector<const char*> constants;
    } markers[] = {{"PointOrTransform", {"asVector3", "asTransform"}},
                   {"PathSpec", {"asVector3Array", "asTransformArray", "asPathName"}}};
    for (const Marker& marker : markers)
    {
        const managed::Class* klass = image->FindClass("", marker.name);
        ASSERT_NE(klass, nullptr) << marker.name;
        EXPECT_TRUE(klass->IsAbstract()) << marker.name;
        const Value labels = klass->FindStaticField("labels")->GetValue(nullptr);
        // Must stop the test on failure, because the cast that follows is unchecked and reads the
        // value as an object.
        ASSERT_EQ(labels.kind, managed::ValueKind::Object) << marker.name;
        EXPECT_EQ(static_cast<const Tween::MarkerLabels*>(labels.object.Get())->GetLength(),
                  static_cast<int32_t>(marker.constants.size()));
        for (size_t i = 0; i < marker.constants.size(); ++i)
            EXPECT_EQ(klass->FindStaticField(marker.constants[i])->GetValue(nullptr).int32, static_cast<int32_t>(i))
                << marker.constants[i];
    }

    // The sound types the catalogue names are the engine API's own, not the kit's.
    const managed::Image* engine = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    ASSERT_NE(engine, nullptr);
    const managed::Class* source = engine->FindClass("VelmoEngine", "AudioSource");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsSubclassOf(managed::ClassOf<VelmoEngine::Behaviour>(), false));
    EXPECT_NE(engine->FindClass("VelmoEngine", "AudioClip"), nullptr);
    // The kit's image must not declare its own copies, or a lookup by name there would find a
    // class distinct from the engine's.
    EXPECT_EQ(image->FindClass("VelmoEngine", "AudioSource"), nullptr);
    EXPECT_EQ(image->FindClass("VelmoEngine", "AudioClip"), nullptr);

    const managed::Class* catalogue = image->FindClass("", "EventParamMappings");
    ASSERT_NE(catalogue, nullptr);
    // Looked up by name, argument count and static flag, as reflection would do it, so renaming
    // the method or changing its parameters breaks this test.
    const managed::Method* lookup = catalogue->FindMethod("GetParamType", 2, managed::kMethodStaticOnly);
    ASSERT_NE(lookup, nullptr);

    // Kind 12 goes in as a bare integer, and its "onlyaxis" parameter is declared as a string,
    // which the class comparison below confirms.
    const Value found[] = {Value::Int32(12), Value::FromObject(CatalogueText("onlyaxis"))};
    Value result;
    Ref<managed::Exception> raised;
    ASSERT_TRUE(lookup->Invoke(nullptr, found, &result, &raised));
    EXPECT_EQ(raised, nullptr);
    ASSERT_EQ(result.kind, managed::ValueKind::Object);
    EXPECT_EQ(managed::GetClassFromType(static_cast<const managed::Type*>(result.object.Get())),
              managed::ClassOf<String>());

    // A name outside the kind's list, a kind outside 0..35: raised to the script.
    for (int32_t kind : {12, 36})
    {
        // Kind 12 exists but does not list "waypoints", while 36 is no kind at all; both must end
        // in the same exception.
        const Value missing[] = {Value::Int32(kind), Value::FromObject(CatalogueText("waypoints"))};
        // Cleared on each pass, otherwise the exception left by kind 12 could satisfy the checks
        // for kind 36.
        raised = nullptr;
        // Through Invoke the error comes back as a false result plus the exception object, where
        // the direct calls above throw.
        EXPECT_FALSE(lookup->Invoke(nullptr, missing, &result, &raised)) << kind;
        ASSERT_NE(raised, nullptr) << kind;
        EXPECT_EQ(raised->GetClass()->GetFullName(), "System.Collections.Generic.KeyNotFoundException") << kind;
    }
}
