// The sound and clip tweens: a source's volume and pitch eased toward given values, and a clip played once
// through a source, the tween lasting as long as the clip plays.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"

#include "Platform/Managed/Cast.h"

#include <cmath>

namespace Tween {

using managed::Ref;
using VelmoEngine::Vector2;

namespace {

constexpr int32_t kSoundStart = 0;
constexpr int32_t kSoundEnd = 1;
constexpr int32_t kSoundCurrent = 2;

// The table's source when it names one (an empty or destroyed one tests as none), else the object's.
Ref<AudioSource> SoundTweenSourceOf(const Ref<managed::Hashtable>& arguments,
                                    const Ref<VelmoEngine::GameObject>& object)
{
    if (Table::Has(arguments, Params::kSoundSource))
        return managed::Cast<AudioSource>(Table::Get(arguments, Params::kSoundSource));
    return object ? object->GetComponent<AudioSource>() : Ref<AudioSource>();
}

} // namespace

void Tweener::PrepareSoundTo()
{
    pairValues = managed::Array<Vector2>::Create(3);
    audioTarget = SoundTweenSourceOf(arguments, get_gameObject());
    if (!audioTarget)
    {
        VelmoEngine::Debug::LogError(Messages::kPrepareSoundToNoSource);
        Dispose();
        return;
    }
    // x the volume, y the pitch.
    const Vector2 start(audioTarget->get_volume(), audioTarget->get_pitch());
    (*pairValues)[kSoundStart] = start;
    Vector2 end = start;
    end.x = Table::ReadOr<float>(arguments, Params::kLoudness, end.x);
    end.y = Table::ReadOr<float>(arguments, Params::kPitchLevel, end.y);
    (*pairValues)[kSoundEnd] = end;
}

void Tweener::StepSoundTo()
{
    managed::Array<Vector2>& v = *pairValues;
    v[kSoundCurrent].x = (this->*easeFunction)(v[kSoundStart].x, v[kSoundEnd].x, fraction);
    v[kSoundCurrent].y = (this->*easeFunction)(v[kSoundStart].y, v[kSoundEnd].y, fraction);
    audioTarget->set_volume(v[kSoundCurrent].x);
    audioTarget->set_pitch(v[kSoundCurrent].y);
    if (fraction == 1.0f)
    {
        audioTarget->set_volume(v[kSoundEnd].x);
        audioTarget->set_pitch(v[kSoundEnd].y);
    }
}

void Tweener::PreparePlayClip()
{
    // Refused before anything changes: without a clip nothing would play.
    Ref<AudioClip> clip;
    if (Table::Has(arguments, Params::kSoundClip))
        clip = managed::Cast<AudioClip>(Table::Get(arguments, Params::kSoundClip));
    if (!clip)
    {
        VelmoEngine::Debug::LogError(Messages::kPlayClipNoClip);
        Dispose();
        return;
    }
    Ref<VelmoEngine::GameObject> object = get_gameObject();
    audioTarget = SoundTweenSourceOf(arguments, object);
    // A source the table names is used or refused, never replaced.
    if (!audioTarget && object && !Table::Has(arguments, Params::kSoundSource))
    {
        // Made for the clip: it plays when the tween starts, not when it wakes.
        audioTarget = object->AddComponent<AudioSource>();
        if (audioTarget)
            audioTarget->set_playOnAwake(false);
    }
    if (!audioTarget)
    {
        VelmoEngine::Debug::LogError(Messages::kPlayClipNoSource);
        Dispose();
        return;
    }
    // At pitch 0 the clip never ends, and neither would the tween.
    const float pitch = Table::ReadOr<float>(arguments, Params::kPitchLevel, audioTarget->get_pitch());
    if (pitch == 0.0f)
    {
        VelmoEngine::Debug::LogError(Messages::kPlayClipZeroPitch);
        // No source to play through: the start step plays nothing.
        audioTarget = nullptr;
        Dispose();
        return;
    }
    audioTarget->set_clip(clip);
    if (Table::Has(arguments, Params::kPitchLevel))
        audioTarget->set_pitch(pitch);
    if (Table::Has(arguments, Params::kLoudness))
        audioTarget->set_volume(Table::Read<float>(arguments, Params::kLoudness));
    // A negative pitch plays the clip backward, as long as the positive one: a negative duration would never end.
    tweenDuration = clip->get_length() / std::fabs(audioTarget->get_pitch());
}

// The clip plays on its own from the start step.
void Tweener::StepPlayClip() {}

} // namespace Tween
