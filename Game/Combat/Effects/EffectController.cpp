/*
 * Plays named mesh clips for one object, with at most one of them as the current clip. The clips
 * come from the object's children, from names that get a new component, or from calls to Register,
 * and are kept both by name and by a running index for random picks. Setup runs once, on Start or
 * on the first call that plays or shows a clip. The methods share current, currentName and the
 * mirror state, so whatever replaces the current clip stops the old one first and then hands the
 * mirror state to the new one.
 */
#include "Game/Combat/Effects/EffectController.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/MeshEffect.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using managed::Ref;

namespace {
// Compares the characters, not the references. A null name equals nothing, not even another null.
bool EffectControllerSameName(const Ref<managed::String>& a, const Ref<managed::String>& b)
{
    return a && b && a->GetChars() == b->GetChars();
}
} // namespace

EffectController::EffectController()
{
    effects = managed::New<EffectMap>();
    effectNames = managed::New<NameMap>();
    randomBag = managed::New<RandomIndexBag>();
    mirrorUVs = UVArray::Create(4);
    (*mirrorUVs)[0] = VelmoEngine::Vector2(1.0f, 1.0f);
    (*mirrorUVs)[1] = VelmoEngine::Vector2(0.0f, 1.0f);
    (*mirrorUVs)[2] = VelmoEngine::Vector2(1.0f, 0.0f);
    (*mirrorUVs)[3] = VelmoEngine::Vector2(0.0f, 0.0f);
    currentMirrorUVs = mirrorUVs;
    currentName = managed::String::FromUtf8("");
    defaultEffect = managed::String::FromUtf8("");
}

void EffectController::EnsureInitialized()
{
    if (initialized)
        return;
    Initialize();
    // Takes up whichever array mirrorUVs refers to by now, in case it was replaced after
    // construction.
    currentMirrorUVs = mirrorUVs;
}

void EffectController::OnEnable()
{
    const Ref<EffectController> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
    {
        game->add_Paused(Handler::Bind<&EffectController::OnGamePaused>(self));
        game->add_Resumed(Handler::Bind<&EffectController::OnGameResumed>(self));
    }
}

void EffectController::OnDisable()
{
    const Ref<EffectController> self(this);
    if (GameManager::get_Exists())
        if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
        {
            game->remove_Paused(Handler::Bind<&EffectController::OnGamePaused>(self));
            game->remove_Resumed(Handler::Bind<&EffectController::OnGameResumed>(self));
        }
}

void EffectController::OnGamePaused()
{
    // A clip that is idle or already paused is left alone, so pausedByGame is set only for a pause
    // made here and OnGameResumed does not wake a clip that was paused before.
    if (!VelmoEngine::IsSome(current) || !current->IsPlaying() || current->paused)
        return;
    current->Pause();
    pausedByGame = true;
    paused = true;
}

void EffectController::OnGameResumed()
{
    // A clip its owner paused meanwhile (or before) stays paused.
    if (pausedByGame && VelmoEngine::IsSome(current) && current->paused)
    {
        current->Resume();
        paused = false;
    }
    // Cleared even when nothing was resumed, so a leftover flag cannot make a later game resume
    // restart a clip that its owner has paused.
    pausedByGame = false;
}

void EffectController::Start()
{
    EnsureInitialized();
    if (playRandom)
        PlayRandom();
}

void EffectController::Initialize()
{
    // Marked first: a default clip starts while the clips are registered, and its play must not collect again.
    initialized = true;
    // Children are searched only while the map is empty, so clips registered beforehand replace
    // the search.
    if (effects->GetCount() == 0)
    {
        const Ref<VelmoEngine::ObjectArray> found = get_gameObject()->GetComponentsInChildren<MeshEffect>();
        for (int32_t i = 0; found && i < found->GetLength(); ++i)
        {
            const Ref<MeshEffect> clip = managed::As<MeshEffect>(found->GetObjectAt(i));
            if (!VelmoEngine::IsSome(clip))
                continue;
            // Reset has to come before Register, which may start the clip at once if it is the
            // default one.
            clip->Reset();
            Register(clip->effectName, clip);
        }
    }
    for (int32_t i = 0; clipNames && i < clipNames->GetLength(); ++i)
    {
        const Ref<managed::String>& name = (*clipNames)[i];
        // Names that already have a clip are skipped. This also covers a name listed twice, since
        // the first pass registers it and only one component is added.
        if (!name || effects->ContainsKey(name))
            continue;
        const Ref<MeshEffect> still = get_gameObject()->AddComponent<MeshEffect>();
        if (!VelmoEngine::IsSome(still))
            continue;
        // The new component is set up completely before Register for the same reason as above: it
        // may begin playing there.
        still->effectName = name;
        still->SetLoop(MeshEffectLoop::Loop);
        still->randomDelayMax = 0.0f;
        still->Reset();
        Register(name, still);
    }
    // Sized after both loops, so the bag covers the indices 0 to count - 1 of all names gathered
    // so far.
    randomBag->Init(effectNames->GetCount());
}

// Adds a clip under its name and the next free index: with two names stored as 0 and 1, the third
// gets 2. The first clip under a name wins, and a later one with the same name is not stored.
void EffectController::Register(Ref<managed::String> name, Ref<MeshEffect> clip)
{
    if (!name || !clip)
        return;
    if (!effects->ContainsKey(name))
    {
        effectNames->Set(effectNames->GetCount(), name);
        effects->Set(name, clip);
    }
    // Play calls EnsureInitialized, which returns at once during Initialize because the flag is
    // already set.
    if (defaultEffect && !defaultEffect->GetChars().empty() && EffectControllerSameName(defaultEffect, name))
        Play(name);
}

// Also returns null for an entry whose object no longer passes IsSome, so callers need to test
// only the result for null.
Ref<MeshEffect> EffectController::Find(const Ref<managed::String>& name) const
{
    Ref<MeshEffect> clip;
    if (name && effects && effects->TryGetValue(name, clip) && VelmoEngine::IsSome(clip))
        return clip;
    return nullptr;
}

void EffectController::Play(Ref<managed::String> name, bool restart)
{
    EnsureInitialized();
    const Ref<MeshEffect> clip = Find(name);
    if (!clip)
    {
        VelmoEngine::Debug::LogWarning(std::string(GameStrings::kEffectUnknownClip) +
                                       (name ? name->ToUtf8() : std::string("null")));
        return;
    }
    if (EffectControllerSameName(name, currentName) && !restart)
        return;
    // The old clip must stop before the new one starts. On a restart both are the same object, and
    // the reverse order would stop the clip just started.
    if (VelmoEngine::IsSome(current))
        current->Stop();
    clip->Play();
    current = clip;
    currentName = std::move(name);
    paused = false;
    clip->SetMirror(mirrored, currentMirrorUVs);
}

void EffectController::PlayWithSpeed(Ref<managed::String> name, float atSpeed)
{
    // The speed stays set for later clips and for GetDuration, and it changes even if the name
    // turns out to be unknown.
    speed = atSpeed;
    Play(std::move(name));
}

void EffectController::PlayAtStep(Ref<managed::String> name, int32_t step)
{
    EnsureInitialized();
    // Looked up before Play because the name is moved away there. Comparing it with current
    // afterwards shows whether this clip really became the current one.
    const Ref<MeshEffect> clip = Find(name);
    Play(std::move(name), true);
    if (!clip || clip != current)
        return;
    // The step counts from the clip's first frame: with firstFrame 10, step 3 shows frame 13.
    // Callers must keep it within the clip, since it is not checked here.
    clip->currentFrame = clip->firstFrame + step;
    clip->ShowCurrentFrame();
}

void EffectController::PlayRandom()
{
    EnsureInitialized();
    const int32_t index = randomBag->Next();
    Ref<managed::String> name;
    if (index < 0 || !effectNames->TryGetValue(index, name))
    {
        // Reported once per controller, because RaiseFinished may lead here again and again.
        if (!reportedEmpty)
            VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kEffectNothingToPlay) +
                                           get_gameObject()->get_name()->ToUtf8());
        reportedEmpty = true;
        return;
    }
    // Restart is forced because the bag may pick the current name again. Without it Play would
    // return early, and the chain of random clips that continues from RaiseFinished would end.
    Play(name, true);
}

void EffectController::StopCurrent()
{
    if (VelmoEngine::IsSome(current))
        current->Stop();
    current = nullptr;
    paused = false;
}

// Leaves pausedByGame untouched, so a clip paused here outside a game pause is not woken by
// OnGameResumed.
void EffectController::PauseCurrent()
{
    if (!VelmoEngine::IsSome(current))
        return;
    current->Pause();
    paused = true;
}

void EffectController::ResumeCurrent()
{
    if (!VelmoEngine::IsSome(current))
        return;
    current->Resume();
    paused = false;
    // The owner's resume settles a pause made by the game as well, so OnGameResumed has nothing
    // left to undo.
    pausedByGame = false;
}

void EffectController::ShowStaticFrame(Ref<managed::String> name)
{
    EnsureInitialized();
    const Ref<MeshEffect> clip = Find(name);
    // An unknown name is ignored without a warning, unlike in Play, and the current clip carries
    // on.
    if (!clip)
        return;
    if (VelmoEngine::IsSome(current))
        current->Stop();
    clip->ShowStaticFrame();
    current = clip;
    currentName = std::move(name);
    clip->SetMirror(mirrored, currentMirrorUVs);
}

void EffectController::ShowFrame(Ref<managed::String> name, int32_t frame)
{
    EnsureInitialized();
    const Ref<MeshEffect> clip = Find(name);
    if (!clip)
        return;
    if (VelmoEngine::IsSome(current))
        current->Stop();
    clip->SetStaticFrame(frame);
    current = clip;
    currentName = std::move(name);
    clip->SetMirror(mirrored, currentMirrorUVs);
}

void EffectController::SetMirrored(bool flag, Ref<UVArray> coordinates)
{
    currentMirrorUVs = coordinates;
    // With invertMirror set, a flag of true gives false. If mirrored is already false, the current
    // clip is not touched, and the stored coordinates are used when the next clip is played or
    // shown.
    const bool effective = invertMirror ? !flag : flag;
    if (VelmoEngine::IsSome(current) && effective != mirrored)
        current->SetMirror(effective, coordinates);
    mirrored = effective;
}

// This and the other queries by name do not trigger setup. Before it has run they know only clips
// added through Register, and they answer false or 0 for the rest.
bool EffectController::IsPlaying(Ref<managed::String> name) const
{
    const Ref<MeshEffect> clip = Find(name);
    return clip && clip->IsPlaying();
}

bool EffectController::HasEffect(Ref<managed::String> name) const { return static_cast<bool>(Find(name)); }

int32_t EffectController::GetFirstFrame(Ref<managed::String> name) const
{
    const Ref<MeshEffect> clip = Find(name);
    return clip ? clip->firstFrame : 0;
}

int32_t EffectController::GetLastFrame(Ref<managed::String> name) const
{
    const Ref<MeshEffect> clip = Find(name);
    return clip ? clip->lastFrame : 0;
}

float EffectController::GetFPS(Ref<managed::String> name) const
{
    const Ref<MeshEffect> clip = Find(name);
    return clip ? clip->fps : 0.0f;
}

float EffectController::GetDuration(Ref<managed::String> name) const
{
    // The frames of one run at the speed they play: a faster clip is over sooner.
    const Ref<MeshEffect> clip = Find(name);
    const float rate = clip ? clip->fps * speed : 0.0f;
    // The negated test catches a zero, negative or NaN rate before the division.
    if (!clip || !(rate > 0.0f))
        return 0.0f;
    // Both end frames count. Frames 10 to 19 at 20 fps and speed 2 give 10 / 40 = 0.25 seconds.
    return static_cast<float>(clip->lastFrame - clip->firstFrame + 1) / rate;
}

int32_t EffectController::GetFrameCount(Ref<managed::String> name) const
{
    const Ref<MeshEffect> clip = Find(name);
    return clip ? clip->lastFrame - clip->firstFrame + 1 : 0;
}

int32_t EffectController::GetCurrentFrame() const
{
    return VelmoEngine::IsSome(current) ? current->currentFrame : 0;
}

void EffectController::RaiseLooped() { ClipLooped.Raise(); }

void EffectController::RaiseFinished()
{
    // Listeners run before the next random clip is chosen, so current is still the old clip when
    // they are called. With playRandom set, a clip that a listener starts is replaced straight
    // away.
    ClipFinished.Raise();
    if (playRandom)
        PlayRandom();
}

} // namespace Game
