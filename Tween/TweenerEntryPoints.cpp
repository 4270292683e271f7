// The entry points that complete a caller's table and launch it: value, colour, fade, screen fade, sound, clip,
// the relative moves, scales and turns, shake and recoil; and the script declarations of every entry point.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using Target = Tweener::Target;
using Args = Tweener::Args;
using V3 = Tweener::V3;

namespace {

// The recoil steps swing by their own curve: a kind beyond the easing table, so the component selects no easing.
constexpr Tweener::EaseType kRecoilEase = Tweener::EaseType::Recoil;

// Puts the operation's name in front of the shared message text, so that the log tells which entry
// point refused the call.
void LogEntryError(const char* operation, const char* text)
{
    VelmoEngine::Debug::LogError("Tweener."_s + operation + ": " + text);
}

// A null table or a null or destroyed target: one error, and the operation does nothing.
bool RefuseTable(const char* operation, const Args& table)
{
    if (table)
        return false;
    LogEntryError(operation, Messages::kEntryTableNull);
    return true;
}

// The target is tested before the table, so a call with both missing logs one error, the target's.
// True means the caller must return without touching the table.
bool Refuse(const char* operation, const Target& target, const Args& table)
{
    if (!target)
    {
        LogEntryError(operation, Messages::kEntryTargetNull);
        return true;
    }
    return RefuseTable(operation, table);
}

using Pair = std::pair<const char*, Ref<managed::Object>>;

// The convenience forms' table, through Hash as a script's would be.
Args HashOf(std::initializer_list<Pair> pairs)
{
    // Each pair takes two neighbouring slots, key then value: two pairs fill four slots and come
    // back from Hash as two entries. The count is therefore even, as Hash requires.
    Ref<Tweener::HashValues> values = Tweener::HashValues::Create(static_cast<int32_t>(2 * pairs.size()));
    int32_t i = 0;
    for (const Pair& pair : pairs)
    {
        (*values)[i++] = Table::Key(pair.first);
        (*values)[i++] = pair.second;
    }
    return Tweener::Hash(values);
}

Ref<managed::Object> BoxV3(const V3& value)
{
    return managed::BoxRecord(value);
}

void WriteText(const Args& table, const char* key, const char* text)
{
    Table::Set(table, key, Ref<managed::Object>(Str(text)));
}

// Writes the two names that KindNumber and VariantNumber later turn into a preparation and a step.
// This changes the table the caller handed in.
void Label(const Args& table, const char* kind, const char* variant)
{
    WriteText(table, Params::kKind, kind);
    WriteText(table, Params::kVariant, variant);
}

// An easing the caller gave stays; the default is written only when the key is absent.
void DefaultEasing(const Args& table, Tweener::EaseType ease)
{
    if (!Table::Has(table, Params::kEasing))
        Table::Write(table, Params::kEasing, ease);
}

// Colour and fade tweens reach the whole subtree unless "withchildren" is false: each child gets its own copy of
// the table, marked as a child's so that it sends no messages, taken before the parent's entries are written.
void ForEachChild(const Target& target, const Args& table, void (*entry)(Target, Args))
{
    if (!Table::ReadOr<bool>(table, Params::kWithChildren, true))
        return;
    Ref<VelmoEngine::Transform> transform = target->get_transform();
    if (!transform)
        return;
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<VelmoEngine::Transform> child = transform->GetChild(i);
        if (!child)
            continue;
        Args copy = table->Clone();
        Table::Write(copy, Params::kAsChild, true);
        entry(child->get_gameObject(), copy);
    }
}

// The object's colour source, the first found of: a GUI texture, a GUI text's material, a renderer's material, a
// light. Zeros without one, written nowhere.
struct ColorSource
{
    Ref<VelmoEngine::GUITexture> texture;
    Ref<VelmoEngine::Material> material;
    Ref<VelmoEngine::Light> light;

    Color Read() const
    {
        if (texture)
            return texture->get_color();
        if (material)
            return material->get_color();
        if (light)
            return light->get_color();
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    }

    void Write(const Color& color) const
    {
        if (texture)
            texture->set_color(color);
        else if (material)
            material->set_color(color);
        else if (light)
            light->set_color(color);
    }
};

// A text or renderer without a material has no colour to read: the next source is looked for.
ColorSource ColorSourceOf(const Target& target)
{
    ColorSource source;
    source.texture = target->GetComponent<VelmoEngine::GUITexture>();
    if (source.texture)
        return source;
    if (Ref<VelmoEngine::GUIText> text = target->GetComponent<VelmoEngine::GUIText>())
        source.material = text->get_material();
    if (source.material)
        return source;
    if (Ref<VelmoEngine::Renderer> renderer = target->GetComponent<VelmoEngine::Renderer>())
        source.material = renderer->get_material();
    if (source.material)
        return source;
    source.light = target->GetComponent<VelmoEngine::Light>();
    return source;
}

// Without the key the channel keeps the value it came with, so a caller can give just one of the
// four.
void ReadChannel(const Args& table, const char* key, float& channel)
{
    if (Table::Has(table, key))
        channel = Table::Read<float>(table, key);
}

// The table's AudioSource when it gives one, else the object's; a destroyed one counts as none.
Ref<AudioSource> SoundSourceOf(const Target& target, const Args& table)
{
    // Once the table has this key, the object's own source is not looked at.
    if (Table::Has(table, Params::kSoundSource))
        return managed::Cast<AudioSource>(Table::Get(table, Params::kSoundSource));
    return target->GetComponent<AudioSource>();
}

// The screen fade drives the fade object's colour; a destroyed one counts as none.
bool RefuseScreenFade(const char* operation)
{
    if (Tweener::screenFadeObject)
        return false;
    LogEntryError(operation, Messages::kEntryScreenFadeMissing);
    return true;
}

// The common body of the entries made by the macro below. It writes no default easing, unlike the
// colour, sound and value entries.
void LabelAndLaunch(const char* operation, Target target, Args table, const char* kind, const char* variant)
{
    if (Refuse(operation, target, table))
        return;
    Label(table, kind, variant);
    Tweener::Launch(target, table);
}

} // namespace

// The caller must supply the step callback, the start and the end. The variant is not asked for:
// it follows from the type of the start value, so a boxed float start selects the scalar
// preparation and a Vector2 the pair.
void Tweener::ValueTo(Target target, Args table)
{
    if (Refuse("ValueTo", target, table))
        return;
    if (!Table::Has(table, Params::kOnStep) || !Table::Has(table, Params::kOrigin) ||
        !Table::Has(table, Params::kToward))
    {
        VelmoEngine::Debug::LogError(Messages::kValueToNeedsKeys);
        return;
    }
    WriteText(table, Params::kKind, Kinds::kNumeric);
    const Ref<managed::Object> origin = Table::Get(table, Params::kOrigin);
    const char* variant = nullptr;
    if (managed::Unbox<VelmoEngine::Vector2>(origin))
        variant = Kinds::kPair;
    else if (managed::Unbox<V3>(origin))
        variant = Kinds::kTriple;
    else if (managed::Unbox<VelmoEngine::Rect>(origin))
        variant = Kinds::kArea;
    else if (managed::Unbox<float>(origin))
        variant = Kinds::kScalar;
    else if (managed::Unbox<Color>(origin))
        variant = Kinds::kTintVariant;
    // None of the five types matched. The tween is not launched, though the kind has already been
    // written to the caller's table.
    if (!variant)
    {
        VelmoEngine::Debug::LogError(Messages::kValueToOriginType);
        return;
    }
    WriteText(table, Params::kVariant, variant);
    DefaultEasing(table, EaseType::Linear);
    Launch(target, table);
}

void Tweener::ColorTo(Target target, Args table)
{
    if (Refuse("ColorTo", target, table))
        return;
    // The lambda picks the table overload of ColorTo and, having no captures, converts to the
    // function pointer ForEachChild takes. The children are launched before the parent.
    ForEachChild(target, table, [](Target child, Args copy) { Tweener::ColorTo(child, copy); });
    DefaultEasing(table, EaseType::Linear);
    Label(table, Kinds::kTint, Kinds::kToward);
    Launch(target, table);
}

void Tweener::ColorTo(Target target, Color color, float time)
{
    ColorTo(target, HashOf({{Params::kTint, managed::BoxRecord(color)}, {Params::kDuration, managed::Box(time)}}));
}

// The object takes the given colour at once and tweens back to the one it had.
void Tweener::ColorFrom(Target target, Args table)
{
    if (Refuse("ColorFrom", target, table))
        return;
    // Must come before the parent's table is rewritten below. A copy taken later would hold the
    // parent's own colour as its tint and lack the alpha entry removed here, so the children would
    // start from the wrong colour.
    ForEachChild(target, table, [](Target child, Args copy) { Tweener::ColorFrom(child, copy); });
    DefaultEasing(table, EaseType::Linear);
    const ColorSource source = ColorSourceOf(target);
    const Color end = source.Read();
    // Starts as the present colour, so that channels the table does not name do not jump.
    Color start = end;
    if (Table::Has(table, Params::kTint))
        start = Table::Read<Color>(table, Params::kTint);
    else
    {
        ReadChannel(table, Params::kRedPart, start.r);
        ReadChannel(table, Params::kGreenPart, start.g);
        ReadChannel(table, Params::kBluePart, start.b);
        ReadChannel(table, Params::kAlphaPart, start.a);
    }
    // The given alpha is the start's: left in the table, the colour tween would take it for its end.
    if (Table::Has(table, Params::kExtent))
    {
        start.a = Table::Read<float>(table, Params::kExtent);
        table->Remove(Table::Key(Params::kExtent));
    }
    else if (Table::Has(table, Params::kOpacity))
    {
        start.a = Table::Read<float>(table, Params::kOpacity);
        table->Remove(Table::Key(Params::kOpacity));
    }
    // Written before the launch because PrepareColorTo takes its start from the object. With a
    // present red of 1 and a given red of 0.2, the object shows 0.2 now and the tween runs from
    // 0.2 back to 1.
    source.Write(start);
    // The former colour becomes the tween's end. Channel entries may stay in the table, because
    // PrepareColorTo ignores them once a tint is present.
    Table::Write(table, Params::kTint, end);
    Label(table, Kinds::kTint, Kinds::kToward);
    Launch(target, table);
}

void Tweener::ColorFrom(Target target, Color color, float time)
{
    ColorFrom(target, HashOf({{Params::kTint, managed::BoxRecord(color)}, {Params::kDuration, managed::Box(time)}}));
}

// A fade is a colour tween whose table names just an alpha: PrepareColorTo keeps red, green and
// blue at their start values and replaces the end alpha alone.
void Tweener::FadeTo(Target target, Args table)
{
    ColorTo(target, table);
}

void Tweener::FadeTo(Target target, float alpha, float time)
{
    FadeTo(target, HashOf({{Params::kOpacity, managed::Box(alpha)}, {Params::kDuration, managed::Box(time)}}));
}

// Takes the given alpha at once and returns to the present one: an object at alpha 1 faded from 0
// is set to 0 and eased back to 1.
void Tweener::FadeFrom(Target target, Args table)
{
    ColorFrom(target, table);
}

void Tweener::FadeFrom(Target target, float alpha, float time)
{
    FadeFrom(target, HashOf({{Params::kOpacity, managed::Box(alpha)}, {Params::kDuration, managed::Box(time)}}));
}

void Tweener::ScreenFadeTo(Args table)
{
    // The fade object is tested first, so a call that lacks both it and the table logs just the
    // missing object.
    if (RefuseScreenFade("ScreenFadeTo") || RefuseTable("ScreenFadeTo", table))
        return;
    ColorTo(screenFadeObject, table);
}

void Tweener::ScreenFadeTo(float amount, float time)
{
    // Repeated from the table form so that no table is built when there is nothing to fade.
    if (RefuseScreenFade("ScreenFadeTo"))
        return;
    // The alpha goes under kExtent here and under kOpacity in FadeTo. PrepareColorTo accepts
    // either, and looks at kExtent first.
    ScreenFadeTo(HashOf({{Params::kExtent, managed::Box(amount)}, {Params::kDuration, managed::Box(time)}}));
}

void Tweener::ScreenFadeFrom(Args table)
{
    if (RefuseScreenFade("ScreenFadeFrom") || RefuseTable("ScreenFadeFrom", table))
        return;
    ColorFrom(screenFadeObject, table);
}

void Tweener::ScreenFadeFrom(float amount, float time)
{
    if (RefuseScreenFade("ScreenFadeFrom"))
        return;
    ScreenFadeFrom(HashOf({{Params::kExtent, managed::Box(amount)}, {Params::kDuration, managed::Box(time)}}));
}

// Does not look for an audio source itself. SoundFrom has to, because it reads and changes the
// source before the launch.
void Tweener::SoundTo(Target target, Args table)
{
    if (Refuse("SoundTo", target, table))
        return;
    DefaultEasing(table, EaseType::Linear);
    Label(table, Kinds::kSound, Kinds::kToward);
    Launch(target, table);
}

void Tweener::SoundTo(Target target, float volume, float pitch, float time)
{
    SoundTo(target, HashOf({{Params::kLoudness, managed::Box(volume)},
                            {Params::kPitchLevel, managed::Box(pitch)},
                            {Params::kDuration, managed::Box(time)}}));
}

// The source takes the given volume and pitch at once and tweens back to the ones it had.
void Tweener::SoundFrom(Target target, Args table)
{
    if (Refuse("SoundFrom", target, table))
        return;
    Ref<AudioSource> source = SoundSourceOf(target, table);
    if (!source)
    {
        VelmoEngine::Debug::LogError(Messages::kSoundFromNoSource);
        return;
    }
    // The present values are kept before anything is set, since they serve both as the fallback
    // for entries not given and as the end of the tween.
    const float volume = source->get_volume();
    const float pitch = source->get_pitch();
    const float newVolume = Table::ReadOr<float>(table, Params::kLoudness, volume);
    const float newPitch = Table::ReadOr<float>(table, Params::kPitchLevel, pitch);
    source->set_volume(newVolume);
    source->set_pitch(newPitch);
    // The given values have been read by now, so their entries can be reused for the end. With a
    // present volume of 1 and a given volume of 0, the source is set to 0 and the table then asks
    // for 1.
    Table::Write(table, Params::kLoudness, volume);
    Table::Write(table, Params::kPitchLevel, pitch);
    DefaultEasing(table, EaseType::Linear);
    Label(table, Kinds::kSound, Kinds::kToward);
    Launch(target, table);
}

void Tweener::SoundFrom(Target target, float volume, float pitch, float time)
{
    SoundFrom(target, HashOf({{Params::kLoudness, managed::Box(volume)},
                              {Params::kPitchLevel, managed::Box(pitch)},
                              {Params::kDuration, managed::Box(time)}}));
}

void Tweener::PlayClip(Target target, Args table)
{
    if (Refuse("PlayClip", target, table))
        return;
    // No variant and no easing are written: PrepareTween ignores the variant of a clip and does
    // not require an easing function for it.
    WriteText(table, Params::kKind, Kinds::kClipShot);
    Launch(target, table);
}

void Tweener::PlayClip(Target target, Ref<AudioClip> clip, float delay)
{
    // The delay goes into the table as the tween's start delay, so the wait is left to the
    // launched tween.
    PlayClip(target, HashOf({{Params::kSoundClip, Ref<managed::Object>(clip)},
                             {Params::kStartDelay, managed::Box(delay)}}));
}

// Defines both overloads of an entry point: the table form, and a convenience form that packs
// amount and time into a table and calls the first. #Operation turns the method's name into the
// text shown in error messages, so the name and the log cannot drift apart.
#define VELMO_TWEEN_LABEL_ENTRY(Operation, kind, variant)                                                          \
    void Tweener::Operation(Target target, Args table)                                                             \
    {                                                                                                              \
        LabelAndLaunch(#Operation, std::move(target), std::move(table), kind, variant);                           \
    }                                                                                                              \
    void Tweener::Operation(Target target, V3 amount, float time)                                                  \
    {                                                                                                              \
        Operation(target, HashOf({{Params::kExtent, BoxV3(amount)}, {Params::kDuration, managed::Box(time)}}));     \
    }

// MoveAdd and MoveBy differ in the variant they write, but the dispatch gives both the same number
// and so the same preparation. For scales and turns, plus and relative lead to different
// preparations.
VELMO_TWEEN_LABEL_ENTRY(MoveAdd, Kinds::kMotion, Kinds::kPlus)
VELMO_TWEEN_LABEL_ENTRY(MoveBy, Kinds::kMotion, Kinds::kRelative)
VELMO_TWEEN_LABEL_ENTRY(ScaleAdd, Kinds::kSize, Kinds::kPlus)
VELMO_TWEEN_LABEL_ENTRY(ScaleBy, Kinds::kSize, Kinds::kRelative)
VELMO_TWEEN_LABEL_ENTRY(RotateAdd, Kinds::kTurning, Kinds::kPlus)
VELMO_TWEEN_LABEL_ENTRY(RotateBy, Kinds::kTurning, Kinds::kRelative)
VELMO_TWEEN_LABEL_ENTRY(ShakePosition, Kinds::kJitter, Kinds::kPlace)
VELMO_TWEEN_LABEL_ENTRY(ShakeRotation, Kinds::kJitter, Kinds::kOrientation)
VELMO_TWEEN_LABEL_ENTRY(ShakeScale, Kinds::kJitter, Kinds::kSizeVariant)

#undef VELMO_TWEEN_LABEL_ENTRY

// The recoil kinds ease nothing: whatever easing the caller gave is replaced.
#define VELMO_TWEEN_RECOIL_ENTRY(Operation, variant)                                                               \
    void Tweener::Operation(Target target, Args table)                                                             \
    {                                                                                                              \
        if (Refuse(#Operation, target, table))                                                                     \
            return;                                                                                                \
        Label(table, Kinds::kRecoil, variant);                                                                     \
        Table::Write(table, Params::kEasing, kRecoilEase);                                                         \
        Launch(target, table);                                                                                     \
    }                                                                                                              \
    void Tweener::Operation(Target target, V3 amount, float time)                                                  \
    {                                                                                                              \
        Operation(target, HashOf({{Params::kExtent, BoxV3(amount)}, {Params::kDuration, managed::Box(time)}}));     \
    }

VELMO_TWEEN_RECOIL_ENTRY(RecoilPosition, Kinds::kPlace)
VELMO_TWEEN_RECOIL_ENTRY(RecoilRotation, Kinds::kOrientation)
VELMO_TWEEN_RECOIL_ENTRY(RecoilScale, Kinds::kSizeVariant)

#undef VELMO_TWEEN_RECOIL_ENTRY

void Tweener::Warmup(Target target)
{
    // Sends a move by zero with a duration of 0 along the ordinary path of table, label and
    // launch, so it asks for no displacement. A null target is refused there, and the error names
    // MoveBy.
    MoveBy(target, V3::get_zero(), 0.0f);
}

} // namespace Tween
