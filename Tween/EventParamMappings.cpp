/*
 * Builds the table that tells, for each tween kind, which argument names belong to it and which
 * managed type each value is declared with. CatalogueRows gives a kind its own names and a timing
 * group, CatalogueTimingNames expands the group, and CatalogueTypeOf finds the type of a name
 * under that kind. GetMappings joins the three once, after the Tween image is registered, and both
 * public lookups read that one result. DeclareEventParamMappings runs on the registration side: it
 * fills the markers' labels and declares the classes in the image.
 */
#include "Tween/EventParamMappings.h"

#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <mutex>
#include <string>
#include <vector>

namespace Tween {

using namespace VelmoEngine::prelude;

// Both label arrays start as null references and are filled in DeclareEventParamMappings, so a
// read before the image is declared finds no array.
managed::Ref<MarkerLabels> PointOrTransform::labels;
managed::Ref<MarkerLabels> PathSpec::labels;

namespace {

using managed::Ref;
using managed::String;
using managed::Type;
using TweenType = TweenerEvent::TweenType;

// Which of the timing names a kind takes after its own.
enum class CatalogueTiming
{
    All,              // the fourteen
    AllButEasing,     // the thirteen without easing
    DurationOnly,     // the single steps
    DelayAndMessages, // the one-shot sound: startdelay and the nine message keys
};

// One kind's entry before the types are attached. GetMappings appends the timing names to own, so
// a name must not stand in both: the two lists end up in one dictionary.
struct CatalogueRow
{
    TweenType type;
    std::vector<const char*> own;  // in table order
    CatalogueTiming timing;
};

// Expands a timing group into its names, in the order in which they follow the kind's own names in
// the table.
std::vector<const char*> CatalogueTimingNames(CatalogueTiming timing)
{
    namespace P = Params;
    const std::vector<const char*> messages = {P::kOnBegin,  P::kOnBeginHost,  P::kOnBeginArg,
                                               P::kOnStep,   P::kOnStepHost,   P::kOnStepArg,
                                               P::kOnFinish, P::kOnFinishHost, P::kOnFinishArg};
    std::vector<const char*> names;
    switch (timing)
    {
    case CatalogueTiming::DurationOnly: return {P::kDuration};
    // Ten names: the start delay and the nine messages. The sound takes no duration, easing,
    // repeat mode or shared flag.
    case CatalogueTiming::DelayAndMessages:
        names = {P::kStartDelay};
        names.insert(names.end(), messages.begin(), messages.end());
        return names;
    case CatalogueTiming::All:
    case CatalogueTiming::AllButEasing:
        names = {P::kDuration, P::kStartDelay};
        // Easing belongs between the start delay and the repeat mode, so the two groups share one
        // branch and differ in this push alone. All comes to 2 + 1 + 1 + 9 + 1 = 14 names,
        // AllButEasing to 13.
        if (timing == CatalogueTiming::All)
            names.push_back(P::kEasing);
        names.push_back(P::kRepeatMode);
        names.insert(names.end(), messages.begin(), messages.end());
        names.push_back(P::kSharedFlag);
        return names;
    }
    // Reached only with a value outside the enum, since each enumerator returns inside the switch;
    // such a value yields no timing names.
    return names;
}

// The source data of the catalogue, one row per kind and 36 in all. The list is built anew on each
// call, which costs little because GetMappings calls it just once. A new kind needs a row here, or
// both lookups raise for it.
std::vector<CatalogueRow> CatalogueRows()
{
    namespace P = Params;
    using T = TweenType;
    using enum CatalogueTiming;
    // The lists named here are those that several kinds share; each row receives its own copy.
    // Changing one changes every kind that names it, for example moveTo both MoveFrom and MoveTo.
    const std::vector<const char*> sound = {P::kSoundSource, P::kLoudness, P::kPitchLevel};
    const std::vector<const char*> colour = {P::kTint,      P::kRedPart,   P::kGreenPart,   P::kBluePart,
                                             P::kAlphaPart, P::kColorHint, P::kWithChildren};
    // Not used for FadeStep, which spells out its own list because it takes no extent.
    const std::vector<const char*> fade = {P::kOpacity, P::kExtent, P::kWithChildren};
    const std::vector<const char*> look = {P::kWatchPoint, P::kOnlyAxis, P::kPace};
    const std::vector<const char*> moveTo = {P::kPlace,    P::kWaypoints, P::kFromCurrent,  P::kAxisX, P::kAxisY,
                                             P::kAxisZ,    P::kFaceAlong, P::kWatchPoint,   P::kTurnTime,
                                             P::kLeadFraction, P::kOnlyAxis, P::kInLocal, P::kPace};
    // Serves RotateAdd and RotateBy. It has a coordinate space where rotateTo has the local flag,
    // and an extent where rotateTo has an orientation.
    const std::vector<const char*> rotateAdd = {P::kExtent, P::kAxisX,      P::kAxisY,
                                                P::kAxisZ,  P::kCoordSpace, P::kPace};
    const std::vector<const char*> rotateTo = {P::kOrientation, P::kAxisX,   P::kAxisY,
                                               P::kAxisZ,       P::kInLocal, P::kPace};
    const std::vector<const char*> scaleAdd = {P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kPace};
    const std::vector<const char*> scaleTo = {P::kSize, P::kAxisX, P::kAxisY, P::kAxisZ, P::kPace};
    // The step kinds take the duration as their only timing name, and none of them lists a pace.
    // The recoil and shake kinds go without easing. As a worked size, MoveTo has 13 names of its
    // own and 14 timing names, 27 together.
    return {
        {T::SoundFrom, sound, All},
        {T::SoundTo, sound, All},
        {T::SoundStep, sound, DurationOnly},
        {T::ScreenFadeFrom, {P::kExtent}, All},
        {T::ScreenFadeTo, {P::kExtent}, All},
        {T::ColorFrom, colour, All},
        {T::ColorTo, colour, All},
        {T::ColorStep, colour, DurationOnly},
        {T::FadeFrom, fade, All},
        {T::FadeTo, fade, All},
        {T::FadeStep, {P::kOpacity, P::kWithChildren}, DurationOnly},
        {T::FaceFrom, look, All},
        {T::FaceTo, look, All},
        {T::FaceStep, {P::kWatchPoint, P::kOnlyAxis}, DurationOnly},
        {T::MoveAdd,
         {P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kFaceAlong, P::kWatchPoint, P::kTurnTime, P::kOnlyAxis,
          P::kCoordSpace, P::kPace},
         All},
        {T::MoveBy,
         {P::kPace, P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kFaceAlong, P::kWatchPoint, P::kTurnTime,
          P::kOnlyAxis, P::kCoordSpace},
         All},
        {T::MoveFrom, moveTo, All},
        {T::MoveTo, moveTo, All},
        {T::MoveStep,
         {P::kPlace, P::kAxisX, P::kAxisY, P::kAxisZ, P::kFaceAlong, P::kWatchPoint, P::kTurnTime, P::kOnlyAxis,
          P::kInLocal},
         DurationOnly},
        {T::RecoilPosition,
         {P::kPlace, P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kCoordSpace, P::kWatchPoint, P::kTurnTime,
          P::kOnlyAxis},
         AllButEasing},
        {T::RecoilRotation, {P::kPlace, P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kCoordSpace}, AllButEasing},
        {T::RecoilScale, {P::kPlace, P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ}, AllButEasing},
        {T::RotateAdd, rotateAdd, All},
        {T::RotateBy, rotateAdd, All},
        {T::RotateFrom, rotateTo, All},
        {T::RotateTo, rotateTo, All},
        {T::RotateStep, {P::kOrientation, P::kAxisX, P::kAxisY, P::kAxisZ, P::kInLocal}, DurationOnly},
        {T::ScaleAdd, scaleAdd, All},
        {T::ScaleBy, scaleAdd, All},
        {T::ScaleFrom, scaleTo, All},
        {T::ScaleTo, scaleTo, All},
        {T::ScaleStep, {P::kSize, P::kAxisX, P::kAxisY, P::kAxisZ}, DurationOnly},
        {T::ShakePosition,
         {P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kCoordSpace, P::kFaceAlong, P::kWatchPoint, P::kTurnTime,
          P::kOnlyAxis},
         AllButEasing},
        {T::ShakeRotation, {P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ, P::kCoordSpace}, AllButEasing},
        {T::ShakeScale, {P::kExtent, P::kAxisX, P::kAxisY, P::kAxisZ}, AllButEasing},
        {T::PlayClip, {P::kSoundClip, P::kSoundSource, P::kLoudness, P::kPitchLevel}, DelayAndMessages},
    };
}

// The declared type of a name; extent is an alpha (float) for the fades and a vector for every other kind.
Ref<Type> CatalogueTypeOf(TweenType type, const std::string& name)
{
    namespace P = Params;
    using VelmoEngine::Color;
    using VelmoEngine::GameObject;
    using VelmoEngine::Space;
    using VelmoEngine::Vector3;
    // Pairs a name with a function that yields its type, not with the type itself. The static
    // table thus holds plain pointers and no managed references, and a type is asked for only when
    // a lookup matches.
    struct CatalogueNameType
    {
        const char* name;
        Ref<Type> (*type)();
    };
    // One row per name, whatever the kind. This works because extent is the only name whose type
    // depends on the kind, and that case is settled before the table is searched.
    static const CatalogueNameType kTypes[] = {
        {P::kDuration, &managed::TypeOf<float>},
        {P::kStartDelay, &managed::TypeOf<float>},
        {P::kEasing, &managed::TypeOf<Tweener::EaseType>},
        {P::kRepeatMode, &managed::TypeOf<Tweener::LoopType>},
        {P::kSharedFlag, &managed::TypeOf<bool>},
        {P::kOnBegin, &managed::TypeOf<String>},
        {P::kOnBeginHost, &managed::TypeOf<GameObject>},
        {P::kOnBeginArg, &managed::TypeOf<String>},
        {P::kOnStep, &managed::TypeOf<String>},
        {P::kOnStepHost, &managed::TypeOf<GameObject>},
        {P::kOnStepArg, &managed::TypeOf<String>},
        {P::kOnFinish, &managed::TypeOf<String>},
        {P::kOnFinishHost, &managed::TypeOf<GameObject>},
        {P::kOnFinishArg, &managed::TypeOf<String>},
        {P::kSoundSource, &managed::TypeOf<VelmoEngine::AudioSource>},
        {P::kLoudness, &managed::TypeOf<float>},
        {P::kPitchLevel, &managed::TypeOf<float>},
        {P::kSoundClip, &managed::TypeOf<VelmoEngine::AudioClip>},
        {P::kTint, &managed::TypeOf<Color>},
        {P::kRedPart, &managed::TypeOf<float>},
        {P::kGreenPart, &managed::TypeOf<float>},
        {P::kBluePart, &managed::TypeOf<float>},
        {P::kAlphaPart, &managed::TypeOf<float>},
        {P::kColorHint, &managed::TypeOf<String>},
        {P::kWithChildren, &managed::TypeOf<bool>},
        {P::kOpacity, &managed::TypeOf<float>},
        {P::kExtent, &managed::TypeOf<Vector3>},
        {P::kAxisX, &managed::TypeOf<float>},
        {P::kAxisY, &managed::TypeOf<float>},
        {P::kAxisZ, &managed::TypeOf<float>},
        {P::kPlace, &managed::TypeOf<PointOrTransform>},
        {P::kOrientation, &managed::TypeOf<PointOrTransform>},
        {P::kSize, &managed::TypeOf<PointOrTransform>},
        {P::kWaypoints, &managed::TypeOf<PathSpec>},
        {P::kFromCurrent, &managed::TypeOf<bool>},
        {P::kLeadFraction, &managed::TypeOf<float>},
        {P::kFaceAlong, &managed::TypeOf<bool>},
        {P::kInLocal, &managed::TypeOf<bool>},
        {P::kPace, &managed::TypeOf<float>},
        {P::kWatchPoint, &managed::TypeOf<PointOrTransform>},
        {P::kOnlyAxis, &managed::TypeOf<String>},
        {P::kTurnTime, &managed::TypeOf<float>},
        {P::kCoordSpace, &managed::TypeOf<Space>},
    };
    // Must come before the table search: the table's row for extent says Vector3, so the fades
    // would otherwise get the wrong type.
    if (name == P::kExtent)
    {
        switch (type)
        {
        case TweenType::ScreenFadeFrom:
        case TweenType::ScreenFadeTo:
        case TweenType::FadeFrom:
        case TweenType::FadeTo: return managed::TypeOf<float>();
        // All other kinds fall through to the table and get Vector3. FadeStep needs no case, as
        // its row lists no extent.
        default: break;
        }
    }
    // A linear search by text, since name is a std::string and the comparison goes by content, not
    // by pointer. It runs only while the catalogue is being built, so its cost is paid once.
    for (const CatalogueNameType& row : kTypes)
        if (name == row.name)
            return row.type();
    // A name without a row gives null, and GetMappings would store that null as the declared type.
    // Any name added to CatalogueRows therefore needs a row in kTypes as well.
    return nullptr;
}

} // namespace

const EventParamMappings::Mappings& EventParamMappings::GetMappings()
{
    // Held for the process's life and never freed: no static destruction releases managed objects after the
    // runtime has shut down.
    static Ref<Mappings>* const s_Mappings = new Ref<Mappings>();
    static std::once_flag s_Once;
    // Threads that arrive during the first build wait here until it has finished. If the build
    // throws, the flag stays unset and the next call starts over.
    std::call_once(s_Once, [] {
        // The types are the image's classes (the enums, the markers) and the engine API's.
        RegisterTweenImage();
        // Filled as a local and moved into s_Mappings as the last step, so a build that throws
        // halfway never leaves a partial table behind.
        Ref<Mappings> mappings = managed::New<Mappings>();
        for (const CatalogueRow& row : CatalogueRows())
        {
            Ref<ParamTypes> params = managed::New<ParamTypes>();
            // The kind's dictionary is entered while still empty; params refers to the same
            // object, so the names added below show up in the mapping.
            mappings->Add(row.type, params);
            // A copy, because row is const and the timing names are appended to it. The order of
            // own names first, then timing names, is the order in which they are added to the
            // dictionary.
            std::vector<const char*> names = row.own;
            const std::vector<const char*> timing = CatalogueTimingNames(row.timing);
            names.insert(names.end(), timing.begin(), timing.end());
            for (const char* name : names)
                params->Add(Str(name), CatalogueTypeOf(row.type, name));
        }
        *s_Mappings = std::move(mappings);
    });
    // The first star gives the Ref, the second the dictionary. Neither is null here, because
    // call_once returns normally only after a completed build.
    return **s_Mappings;
}

// Finds the dictionary of one kind. The reference handed out outlives the local params, since the
// mapping keeps its own Ref to the same dictionary and is neither changed nor freed.
const EventParamMappings::ParamTypes& EventParamMappings::GetParamTypes(TweenType type)
{
    Ref<ParamTypes> params;
    // The message shows the kind as its number: 40 would read "The given key '40' was not present
    // in the dictionary." The dereference below relies on Raise not returning.
    if (!GetMappings().TryGetValue(type, params))
        managed::Raise(managed::New<managed::KeyNotFoundException>(
            "The given key '" + std::to_string(static_cast<int32_t>(type)) + "' was not present in the dictionary."));
    return *params;
}

// Looks up in two steps, the kind and then the name. With both wrong, the error is therefore about
// the kind.
Ref<Type> EventParamMappings::GetParamType(TweenType type, Ref<String> name)
{
    const ParamTypes& params = GetParamTypes(type);
    Ref<Type> declared;
    if (!params.TryGetValue(name, declared))  // a null name raises here
        managed::Raise(managed::New<managed::KeyNotFoundException>("The given key '" + name->ToUtf8() +
                                                                   "' was not present in the dictionary."));
    return declared;
}

namespace {

// Makes a managed array of exactly as many labels as texts are given. The position of a text
// becomes its index, so the texts must follow the marker's constants: "Path name" comes third
// because asPathName is 2.
Ref<MarkerLabels> MakeMarkerLabels(std::initializer_list<const char*> texts)
{
    Ref<MarkerLabels> labels = MarkerLabels::Create(static_cast<int32_t>(texts.size()));
    int32_t i = 0;
    for (const char* text : texts)
        (*labels)[i++] = Str(text);
    return labels;
}

} // namespace

void DeclareEventParamMappings(managed::Image& image)
{
    // Abstract and sealed together is how managed metadata marks a static class: it can be neither
    // instantiated nor derived from.
    constexpr uint32_t kStaticClass = managed::kClassAbstract | managed::kClassSealed;
    // Guards the labels alone. A second call declares the classes in the image it is given but
    // keeps the label arrays made the first time, so references to them stay good.
    static std::once_flag s_Labels;
    std::call_once(s_Labels, [] {
        PointOrTransform::labels = MakeMarkerLabels({"Vector3", "Transform"});
        PathSpec::labels = MakeMarkerLabels({"Vector3 array", "Transform array", "Path name"});
    });

    using PT = PointOrTransform;
    managed::ClassBuilder<PT>(image, "", "PointOrTransform", kStaticClass).Members();
    using PS = PathSpec;
    managed::ClassBuilder<PS>(image, "", "PathSpec", kStaticClass).Members();

    managed::ClassBuilder<EventParamMappings>(image, "", "EventParamMappings", kStaticClass).Members();
}

} // namespace Tween
