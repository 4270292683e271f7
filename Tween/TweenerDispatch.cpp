// The preparation dispatch: from the table's kind and variant to the preparation that fills the work arrays and
// the step the component then applies every frame.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;

namespace {

// One row of the maps below: a name as it stands in a table and the number the dispatch uses for
// it.
struct TextNumber
{
    const char* text;
    int32_t number;
};

// The kinds' numbers, and per kind the numbers of its variants (plus and relative share a move's number).
constexpr TextNumber kKindMap[] = {
    {Kinds::kNumeric, 0}, {Kinds::kTint, 1},   {Kinds::kSound, 2},  {Kinds::kMotion, 3}, {Kinds::kSize, 4},
    {Kinds::kTurning, 5}, {Kinds::kJitter, 6}, {Kinds::kRecoil, 7}, {Kinds::kFacing, 8}, {Kinds::kClipShot, 9},
};
// These values must agree with the numbers in kKindMap, because KindNumber returns the map's
// number and the switches below compare it with these names.
enum KindNumber : int32_t
{
    kNumericKind = 0,
    kTintKind = 1,
    kSoundKind = 2,
    kMotionKind = 3,
    kSizeKind = 4,
    kTurningKind = 5,
    kJitterKind = 6,
    kRecoilKind = 7,
    kFacingKind = 8,
    kClipShotKind = 9,
};
// The numbers are positions in the values array of PrepareTween. A variant added here needs its
// pairing at the same position there.
constexpr TextNumber kNumericVariants[] = {
    {Kinds::kScalar, 0}, {Kinds::kPair, 1}, {Kinds::kTriple, 2}, {Kinds::kTintVariant, 3}, {Kinds::kArea, 4}};
constexpr TextNumber kTowardOnly[] = {{Kinds::kToward, 0}};
// Relative and plus both give 1, so PrepareTween sends both to PrepareMoveBy and StepMoveBy.
constexpr TextNumber kMotionVariants[] = {{Kinds::kToward, 0}, {Kinds::kRelative, 1}, {Kinds::kPlus, 1}};
// Relative is 1 and plus is 2 here, in the order of the scales array in PrepareTween; the turning
// map below has the two the other way round.
constexpr TextNumber kSizeVariants[] = {{Kinds::kToward, 0}, {Kinds::kRelative, 1}, {Kinds::kPlus, 2}};
constexpr TextNumber kTurningVariants[] = {{Kinds::kToward, 0}, {Kinds::kPlus, 1}, {Kinds::kRelative, 2}};
// Size is 1 and orientation 2, while the recoil map swaps them. Each map follows its own array in
// PrepareTween, so the numbers cannot be carried from one kind to another.
constexpr TextNumber kJitterVariants[] = {
    {Kinds::kPlace, 0}, {Kinds::kSizeVariant, 1}, {Kinds::kOrientation, 2}};
constexpr TextNumber kRecoilVariants[] = {
    {Kinds::kPlace, 0}, {Kinds::kOrientation, 1}, {Kinds::kSizeVariant, 2}};

// Compares the whole text exactly, case included, and returns the number of the first equal row. A
// null or unknown text gives -1, which PrepareTween takes as nothing to prepare.
template <size_t N>
int32_t Lookup(const TextNumber (&map)[N], const Ref<String>& text)
{
    if (!text)
        return -1;
    const std::string utf8 = text->ToUtf8();
    for (const TextNumber& entry : map)
        if (utf8 == entry.text)
            return entry.number;
    return -1;
}

using Prepare = void (Tweener::*)();
using Step = Tweener::ApplyTween;
// The preparation runs once; the step is what PrepareTween stores in applyStep.
struct Pairing
{
    Prepare prepare;
    Step step;
};

} // namespace

int32_t Tweener::KindNumber(const Ref<String>& kindText)
{
    return Lookup(kKindMap, kindText);
}

// The same variant text can have different numbers under different kinds, so the kind's number
// must be found first. The clip kind has no map and falls to -1, which is why PrepareTween does
// not ask for its variant.
int32_t Tweener::VariantNumber(int32_t kindNumber, const Ref<String>& variantText)
{
    switch (kindNumber)
    {
    case kNumericKind: return Lookup(kNumericVariants, variantText);
    case kTintKind:
    case kSoundKind:
    case kFacingKind: return Lookup(kTowardOnly, variantText);
    case kMotionKind: return Lookup(kMotionVariants, variantText);
    case kSizeKind: return Lookup(kSizeVariants, variantText);
    case kTurningKind: return Lookup(kTurningVariants, variantText);
    case kJitterKind: return Lookup(kJitterVariants, variantText);
    case kRecoilKind: return Lookup(kRecoilVariants, variantText);
    default: return -1;
    }
}

// Works in a fixed order: names to numbers, easing check, choice of the pairing, preparation, then
// storing the step. An unknown kind or variant returns without a message and leaves applyStep as
// it was.
void Tweener::PrepareTween()
{
    const int32_t kindNumber = KindNumber(kindName);
    if (kindNumber < 0)
        return;
    // A clip plays whatever its variant says.
    const int32_t variantNumber = kindNumber == kClipShotKind ? 0 : VariantNumber(kindNumber, variantName);
    if (variantNumber < 0)
        return;
    // The recoil curve and the clip use no easing function; every other step calls it.
    if (!easeFunction && kindNumber != kRecoilKind && kindNumber != kClipShotKind)
    {
        VelmoEngine::Debug::LogError("Tweener.PrepareTween: the ease kind "_s + static_cast<int32_t>(easeKind) +
                                     " selects no easing function");
        return;
    }

    Pairing pairing{nullptr, nullptr};
    switch (kindNumber)
    {
    case kNumericKind:
    {
        static constexpr Pairing values[] = {
            {&Tweener::PrepareScalarValue, &Tweener::StepScalarValue},
            {&Tweener::PreparePairValue, &Tweener::StepPairValue},
            {&Tweener::PrepareTripleValue, &Tweener::StepTripleValue},
            {&Tweener::PrepareTintValue, &Tweener::StepTintValue},
            {&Tweener::PrepareAreaValue, &Tweener::StepAreaValue},
        };
        // Indexing needs no range check: variantNumber is not negative here, and the numeric map
        // gives nothing above 4, the last position. The jitter, recoil and size arrays rely on
        // their maps in the same way.
        pairing = values[variantNumber];
        break;
    }
    case kTintKind: pairing = {&Tweener::PrepareColorTo, &Tweener::StepColorTo}; break;
    case kSoundKind: pairing = {&Tweener::PrepareSoundTo, &Tweener::StepSoundTo}; break;
    case kMotionKind:
        // The relative variant is tested first, so waypoints in the table count only for a move
        // toward a target.
        if (variantNumber == 1)
            pairing = {&Tweener::PrepareMoveBy, &Tweener::StepMoveBy};
        else if (Table::Has(arguments, Params::kWaypoints))
            pairing = {&Tweener::PreparePathMove, &Tweener::StepPathMove};
        else
            pairing = {&Tweener::PrepareMoveTo, &Tweener::StepMoveTo};
        break;
    case kSizeKind:
    {
        static constexpr Prepare scales[] = {&Tweener::PrepareScaleTo, &Tweener::PrepareScaleBy,
                                             &Tweener::PrepareScaleAdd};
        // The three size variants differ in their preparation alone and share one step.
        pairing = {scales[variantNumber], &Tweener::StepScale};
        break;
    }
    case kTurningKind:
        // Turning toward a target has its own step. Of the other two, 1 selects the plus
        // preparation and 2 the relative one, and both use StepRotateAdd.
        if (variantNumber == 0)
            pairing = {&Tweener::PrepareRotateTo, &Tweener::StepRotateTo};
        else
            pairing = {variantNumber == 1 ? &Tweener::PrepareRotateAdd : &Tweener::PrepareRotateBy,
                       &Tweener::StepRotateAdd};
        break;
    case kJitterKind:
    {
        static constexpr Pairing shakes[] = {
            {&Tweener::PrepareShakePosition, &Tweener::StepShakePosition},
            {&Tweener::PrepareShakeScale, &Tweener::StepShakeScale},
            {&Tweener::PrepareShakeRotation, &Tweener::StepShakeRotation},
        };
        pairing = shakes[variantNumber];
        break;
    }
    case kRecoilKind:
    {
        static constexpr Pairing recoils[] = {
            {&Tweener::PrepareRecoilPosition, &Tweener::StepRecoilPosition},
            {&Tweener::PrepareRecoilRotation, &Tweener::StepRecoilRotation},
            {&Tweener::PrepareRecoilScale, &Tweener::StepRecoilScale},
        };
        pairing = recoils[variantNumber];
        break;
    }
    case kFacingKind: pairing = {&Tweener::PrepareFaceTo, &Tweener::StepFaceTo}; break;
    case kClipShotKind: pairing = {&Tweener::PreparePlayClip, &Tweener::StepPlayClip}; break;
    default: return;
    }
    // A preparation that fails raises, or logs and discards the tween: the step is stored only after it ran
    // through and left the tween listed.
    (this->*pairing.prepare)();
    if (tweenList->Contains(arguments))
        applyStep = pairing.step;
}

} // namespace Tween
