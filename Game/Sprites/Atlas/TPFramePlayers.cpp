#include "Game/Sprites/Atlas/TPFramePlayers.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;

namespace {

const Ref<String>& FramePlayerRoutineName()
{
    static const Ref<String>* const s_Name = new Ref<String>(Str(SpriteStrings::kFramePlayerRoutineName));
    return *s_Name;
}

} // namespace

// TPMeshAnimation.

void TPMeshAnimation::Awake()
{
    TPTextureBase::Awake();
    if (VelmoEngine::Application::get_isPlaying())
        PrepareMesh();
}

void TPMeshAnimation::ResolveFrames()
{
    const int32_t count = frameNames ? frameNames->GetLength() : 0;
    Ref<FrameArray> resolved = FrameArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*resolved)[i] = GetFrame((*frameNames)[i]);
    frameList = resolved;
}

void TPMeshAnimation::ShowFirstFrame()
{
    if (frameNames && frameNames->GetLength() > 0)
        ApplyFrame(GetFrame((*frameNames)[0]));
}

void TPMeshAnimation::EditorRefresh()
{
    if (!VelmoEngine::Application::get_isPlaying())
        ShowFirstFrame();
}

void TPMeshAnimation::EditorValidate()
{
    if (!VelmoEngine::Application::get_isPlaying())
        ShowFirstFrame();
}

void TPMeshAnimation::Start()
{
    if (!VelmoEngine::Application::get_isPlaying())
        return;
    ResolveFrames();
    currentFrame = 1;
    if (FrameListLength() > 0)
        SetFrame(1);
    if (playOnStart)
        Play();
}

void TPMeshAnimation::SetFrame(int32_t n)
{
    if (n > FrameListLength())
        return;
    if (!frameList)
        managed::Raise(managed::New<managed::IndexOutOfRangeException>(
            "TPMeshAnimation.SetFrame: frame " + std::to_string(n) + " of no frames"));
    ApplyFrame((*frameList)[n - 1]);
}

void TPMeshAnimation::Play()
{
    if (playing)
        return;
    playing = true;
    StartCoroutine(FramePlayerRoutineName());
}

void TPMeshAnimation::GotoAndPlay(int32_t n)
{
    SetFrame(n);
    Play();
}

void TPMeshAnimation::Stop()
{
    if (!playing)
        return;
    playing = false;
    StopCoroutine(FramePlayerRoutineName());
}

Ref<managed::IEnumerator> TPMeshAnimation::FrameTimer()
{
    for (;;)
    {
        SetFrame(currentFrame);
        if (currentFrame == FrameListLength())
        {
            if (loop)
                currentFrame = 0;
            else
                Stop();
        }
        ++currentFrame;
        // fps 0 waits for ever: the frame stays.
        co_yield VelmoEngine::WaitForSeconds::Create(1.0f / fps);
    }
}

// TPAnimation.

Ref<TPAnimation> TPAnimation::Create()
{
    Ref<VelmoEngine::GameObject> object =
        VelmoEngine::GameObject::Create(Str(SpriteStrings::kFrameAnimationObjectName));
    return object->AddComponent<TPAnimation>();
}

void TPAnimation::ClearFrames()
{
    frames = managed::New<FrameList>();
}

void TPAnimation::AddFrames(Ref<FrameArray> added)
{
    if (!frames)
        managed::Raise(managed::New<managed::NullReferenceException>(
            "TPAnimation.AddFrames: no frame list yet (ClearFrames makes it)"));
    if (!added)
        managed::Raise(managed::New<managed::ArgumentNullException>("TPAnimation.AddFrames: the frames are null"));
    for (const Ref<TPAtlasTexture>& frame : *added)
        frames->Add(frame);
    frameCount = frames->GetCount();
}

void TPAnimation::Play()
{
    if (playing)
        return;
    playing = true;
    StartCoroutine(FramePlayerRoutineName());
}

void TPAnimation::Stop()
{
    if (!playing)
        return;
    playing = false;
    StopCoroutine(FramePlayerRoutineName());
}

void TPAnimation::SetPosition(float newX, float newY)
{
    x = newX;
    y = newY;
}

Ref<TPAtlasTexture> TPAnimation::CurrentFrame() const
{
    if (!frames)
        managed::Raise(managed::New<managed::NullReferenceException>("TPAnimation: no frame list yet"));
    return (*frames)[currentFrame - 1];
}

float TPAnimation::GetHeight()
{
    Ref<TPAtlasTexture> frame = CurrentFrame();
    if (!frame)
        managed::Raise(managed::New<managed::NullReferenceException>("TPAnimation.GetHeight: the frame is null"));
    return frame->get_height() * scale;
}

float TPAnimation::GetWidth()
{
    Ref<TPAtlasTexture> frame = CurrentFrame();
    if (!frame)
        managed::Raise(managed::New<managed::NullReferenceException>("TPAnimation.GetWidth: the frame is null"));
    return frame->get_width() * scale;
}

bool TPAnimation::GetDrawnFrame(Ref<TPAtlasTexture>& frame, VelmoEngine::Rect& position) const
{
    // A frame number the list does not reach (after frames were cleared and fewer added) draws nothing rather
    // than raising on every GUI pass.
    if (!frames || currentFrame < 1 || currentFrame > frames->GetCount())
        return false;
    frame = (*frames)[currentFrame - 1];
    if (!frame)
        return false;
    position = VelmoEngine::Rect(x, y, frame->get_width() * scale, frame->get_height() * scale);
    return true;
}

void TPAnimation::OnGUI()
{
    Ref<TPAtlasTexture> frame;
    VelmoEngine::Rect position;
    if (GetDrawnFrame(frame, position))
        frame->Draw(position);
}

Ref<managed::IEnumerator> TPAnimation::FrameTimer()
{
    while (playing)
    {
        co_yield VelmoEngine::WaitForSeconds::Create(1.0f / static_cast<float>(fps));
        ++currentFrame;
        if (currentFrame >= frameCount)
        {
            if (loop)
                currentFrame = 1;
            else
                playing = false;
        }
    }
}

void DeclareFramePlayers(managed::Image& image)
{
    managed::DeclareScriptClasses<TPMeshAnimation, TPAnimation>(image);
}

} // namespace Game
