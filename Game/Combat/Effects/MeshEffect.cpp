/*
 * Animates the materials of one object, either frame by frame or by moving a texture matrix. Awake
 * loads textures named by path, and Reset then prepares the timers, the frame duration and the
 * unmirrored texture coordinates that Play, Advance and SetMirror rely on, so both come before the
 * first Play. Update feeds Advance, which splits into AdvanceFrames, where the end of a pass is
 * reported to the controller, and AdvanceMatrices, which reports nothing. While playing is set,
 * running tells a clip showing its frames from one waiting out the delay between two loops.
 */
#include "Game/Combat/Effects/MeshEffect.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Core/Quality.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace CS = CombatStrings;

namespace {

std::string MeshEffectText(const Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string(); }

Matrix4x4 MeshEffectTranslation(Vector2 offset)
{
    return Matrix4x4::TRS(Vector3(offset.x, offset.y, 0.0f), Quaternion::get_identity(), Vector3(1.0f, 1.0f, 1.0f));
}

// The texture at path + the quality suffix, kept when the one already set has that name.
Ref<VelmoEngine::Texture> MeshEffectLoadTexture(const Ref<managed::String>& path, Ref<VelmoEngine::Texture> held)
{
    // Without a path the texture already set stays, so a clip can carry its atlas directly.
    if (!path || path->GetChars().empty())
        return held;
    const std::string name = path->ToUtf8() + MeshEffectText(Quality::GetAssetSuffix());
    if (VelmoEngine::IsSome(held) && MeshEffectText(held->get_name()) == name)
        return held;
    return managed::As<VelmoEngine::Texture>(VelmoEngine::Resources::Load(managed::String::FromUtf8(name)));
}

} // namespace

// The result may be null, so callers test it with IsSome before touching materials.
Ref<VelmoEngine::Renderer> MeshEffect::ClipRenderer()
{
    return managed::As<VelmoEngine::Renderer>(get_renderer());
}

// Caches the controller once found. A miss is not cached, so a frame clip without a controller
// searches again on each advance. A reference that fails IsSome comes back as nullptr, which lets
// AdvanceFrames use a plain null test.
Ref<EffectController> MeshEffect::Controller()
{
    // The controller collects the clips of its children too: a clip below it reports to it.
    if (!VelmoEngine::IsSome(controller))
        controller = get_gameObject()->GetComponentInParent<EffectController>();
    return VelmoEngine::IsSome(controller) ? controller : nullptr;
}

void MeshEffect::Awake()
{
    // Matrix clips load nothing here; they transform whatever texture their materials already
    // have.
    if (Mode() != MeshEffectMode::Frames)
        return;
    if (Source() == MeshEffectSource::AtlasGrid)
        atlasTexture = MeshEffectLoadTexture(atlasTexturePath, atlasTexture);
    else if (Source() == MeshEffectSource::TextureList && frameTexturePaths && frameTexturePaths->GetLength() > 0)
    {
        // Slot i belongs to path i. A path that is empty or does not load leaves its slot null but
        // still counts as a frame, so the length, and with it the end of the clip, stays the same.
        frameTextures = TextureArray::Create(frameTexturePaths->GetLength());
        for (int32_t i = 0; i < frameTexturePaths->GetLength(); ++i)
            (*frameTextures)[i] = MeshEffectLoadTexture((*frameTexturePaths)[i], nullptr);
    }
}

void MeshEffect::Start()
{
    Controller();
    if (showStaticFrameOnStart)
        ShowStaticFrame();
}

void MeshEffect::Update()
{
    Advance(VelmoEngine::Time::get_deltaTime(), VelmoEngine::Time::get_time());
}

void MeshEffect::OnDestroy()
{
    frameTextures = nullptr;
    // Only an atlas that has a path is released; one assigned directly is left alone.
    if (atlasTexturePath && !atlasTexturePath->GetChars().empty())
        atlasTexture = nullptr;
}

void MeshEffect::Reset()
{
    Controller();
    nextDelay = VelmoEngine::Random::Range(randomDelayMin, randomDelayMax);
    pivot = Vector2(0.5f, 0.5f);
    // This is the scale ScaleOnStart goes back to, so Reset has to run while the object still has
    // its normal scale.
    savedScale = get_transform()->get_localScale();
    if (!scrollDelayTimers)
        scrollDelayTimers = managed::New<FloatList>();
    if (!scrollTimes)
        scrollTimes = managed::New<FloatList>();
    // One slot per material index. Play sets them back to zero for a scrolling clip, and
    // AdvanceMatrices skips an index that has no slot.
    for (int32_t i = 0; i < materialCount; ++i)
    {
        scrollDelayTimers->Add(0.0f);
        scrollTimes->Add(0.0f);
    }
    // 15 fps gives 1/15, about 0.067 seconds a frame. Before Reset the duration is 0, and a
    // playing clip would then step on every update.
    frameDuration = fps > 0.0f ? 1.0f / fps : 0.0f;
    const Ref<VelmoEngine::MeshFilter> filter = get_gameObject()->GetComponent<VelmoEngine::MeshFilter>();
    if (!VelmoEngine::IsSome(filter))
        return;
    if (VelmoEngine::IsSome(mesh))
        filter->set_mesh(mesh);
    // Read after the clip's own mesh is set, so the coordinates fit the mesh being shown. If the
    // mesh were already mirrored at this point, the mirrored set would be kept as the normal one.
    if (const Ref<VelmoEngine::Mesh> shown = filter->get_mesh(); VelmoEngine::IsSome(shown))
        unmirroredUVs = shown->get_uv();
}

bool MeshEffect::HasNothingToPlay() const
{
    if (Mode() != MeshEffectMode::Frames)
        return false;
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!(fps > 0.0f))
        return true;
    switch (Source())
    {
    case MeshEffectSource::AtlasGrid:
        return rows <= 0 || columns <= 0;
    case MeshEffectSource::TextureList:
        return !frameTextures || frameTextures->GetLength() == 0;
    case MeshEffectSource::Sprite:
        return !VelmoEngine::IsSome(sprite);
    }
    // A stored source value outside the enumeration counts as nothing to play.
    return true;
}

// The check is made anew on every call and only the warning is limited to once, so a clip refused
// now can play later when its frames have arrived.
bool MeshEffect::CheckPlayable()
{
    if (!HasNothingToPlay())
        return true;
    if (!reportedEmpty)
        VelmoEngine::Debug::LogWarning(std::string(CS::kMeshNothingToPlay) + MeshEffectText(effectName));
    reportedEmpty = true;
    return false;
}

// Two independent rules apply: an object whose name contains the marker gets the scale saved by
// Reset, and a non-zero scaleOverride is applied after that and so wins. A zero override means
// none.
void MeshEffect::ScaleOnStart()
{
    const Ref<VelmoEngine::Transform> self = get_transform();
    const std::string name = MeshEffectText(get_gameObject()->get_name());
    if (name.find(CS::kMeshScaleResetMarker) != std::string::npos && Vector3::op_Inequality(self->get_localScale(), savedScale))
        self->set_localScale(savedScale);
    if (Vector3::op_Inequality(scaleOverride, Vector3()))
        self->set_localScale(scaleOverride);
}

// Clips on one object draw with the same renderer, so a starting clip has to put its own atlas
// back in case another clip's texture is still there.
void MeshEffect::SetAtlasTexture()
{
    if (Mode() != MeshEffectMode::Frames || Source() != MeshEffectSource::AtlasGrid)
        return;
    if (const Ref<VelmoEngine::Renderer> renderer = ClipRenderer(); VelmoEngine::IsSome(renderer))
        if (const Ref<VelmoEngine::Material> material = renderer->get_material(); VelmoEngine::IsSome(material))
            material->set_mainTexture(atlasTexture);
}

void MeshEffect::Play()
{
    if (!CheckPlayable())
        return;
    // A new wait is drawn for each start; AdvanceFrames draws another after each pass.
    nextDelay = VelmoEngine::Random::Range(randomDelayMin, randomDelayMax);
    ScaleOnStart();
    playing = true;
    running = true;
    delayTimer = 0.0f;
    frameTimer = 0.0f;
    paused = false;
    SetAtlasTexture();
    currentFrame = randomStartFrame && lastFrame > firstFrame ? VelmoEngine::Random::Range(firstFrame, lastFrame)
                                                               : firstFrame;
    // Scrolling keeps its own times, so they and the offsets go back to the start here. The
    // rotating modes take their angle from the game time and have nothing to rewind.
    if (Mode() == MeshEffectMode::Scroll)
    {
        const Ref<VelmoEngine::Renderer> renderer = ClipRenderer();
        const Ref<VelmoEngine::Renderer::MaterialArray> materials =
            VelmoEngine::IsSome(renderer) ? renderer->get_materials() : nullptr;
        const int32_t count = std::min(materials ? materials->GetLength() : 0, materialCount);
        for (int32_t i = 0; i < count; ++i)
        {
            if (i < scrollDelayTimers->GetCount())
                (*scrollDelayTimers)[i] = 0.0f;
            if (i < scrollTimes->GetCount())
                (*scrollTimes)[i] = 0.0f;
            const Vector2 offset = scrollOffsets && i < scrollOffsets->GetLength() ? (*scrollOffsets)[i] : Vector2();
            if (const Ref<VelmoEngine::Material>& material = (*materials)[i]; VelmoEngine::IsSome(material))
                material->SetMatrix(managed::String::FromUtf8(CS::kMeshTextureMatrix), MeshEffectTranslation(offset));
        }
    }
    ShowCurrentFrame();
}

void MeshEffect::ShowCurrentFrame()
{
    if (Mode() != MeshEffectMode::Frames)
        return;
    switch (Source())
    {
    // The atlas is already on the material from SetAtlasTexture; a change of frame only moves the
    // matrix to another cell.
    case MeshEffectSource::AtlasGrid: {
        if (columns <= 0 || rows <= 0)
            return;
        const Matrix4x4 matrix = AtlasCellMatrix(currentFrame, columns, rows);
        if (const Ref<VelmoEngine::Renderer> renderer = ClipRenderer(); VelmoEngine::IsSome(renderer))
            if (const Ref<VelmoEngine::Material> material = renderer->get_material(); VelmoEngine::IsSome(material))
                material->SetMatrix(managed::String::FromUtf8(CS::kMeshTextureMatrix), matrix);
        return;
    }
    case MeshEffectSource::Sprite:
        if (VelmoEngine::IsSome(sprite) && currentFrame >= 0)
            sprite->SetFrame(currentFrame);
        return;
    case MeshEffectSource::TextureList: {
        const int32_t count = frameTextures ? frameTextures->GetLength() : 0;
        if (count == 0)
            return;
        int32_t shown = currentFrame;
        // A frame outside the list is logged on each call and replaced by a random picture.
        // currentFrame itself is left as it was, so the clip's progress does not change.
        if (shown < 0 || shown >= count)
        {
            VelmoEngine::Debug::LogError(std::string(CS::kMeshFrameOutOfRange) + MeshEffectText(effectName));
            shown = VelmoEngine::Random::Range(0, count);
        }
        if (const Ref<VelmoEngine::Renderer> renderer = ClipRenderer(); VelmoEngine::IsSome(renderer))
            if (const Ref<VelmoEngine::Material> material = renderer->get_material(); VelmoEngine::IsSome(material))
                material->set_mainTexture((*frameTextures)[shown]);
        return;
    }
    }
}

// With 4 columns and 2 rows, frame 5 is column 1 of row 2, giving offset (0.25, 0) and scale
// (0.25, 0.5). Rows count from 1 because v runs upwards and the offset names the cell's lower
// edge: frame 0 gets v = 1 - 1/2 = 0.5, the top row.
Matrix4x4 MeshEffect::AtlasCellMatrix(int32_t frame, int32_t columns, int32_t rows)
{
    if (columns <= 0 || rows <= 0)
        return Matrix4x4::get_identity();
    const int32_t row = frame / columns + 1;
    const int32_t column = frame % columns;
    return Matrix4x4::TRS(Vector3(static_cast<float>(column) / static_cast<float>(columns),
                                  1.0f - static_cast<float>(row) / static_cast<float>(rows), 0.0f),
                          Quaternion::get_identity(),
                          Vector3(1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows), 1.0f));
}

// The rightmost matrix acts first: the pivot moves to the origin, the turn happens there, and the
// last move brings it back. With pivot (0.5, 0.5) and 90 degrees, (0.5, 0.5) stays put and (1,
// 0.5) goes to (0.5, 1).
Matrix4x4 MeshEffect::PivotRotation(Vector2 pivot, float degrees)
{
    const Matrix4x4 rotation =
        Matrix4x4::TRS(Vector3(), Quaternion::Euler(0.0f, 0.0f, degrees), Vector3(1.0f, 1.0f, 1.0f));
    return Matrix4x4::op_Multiply(Matrix4x4::op_Multiply(MeshEffectTranslation(pivot), rotation),
                                  MeshEffectTranslation(Vector2(-pivot.x, -pivot.y)));
}

// A paused clip keeps its timers and frame, so a frame clip continues exactly where it stopped.
void MeshEffect::Advance(float seconds, float time)
{
    if (!playing || paused)
        return;
    if (Mode() == MeshEffectMode::Frames)
        AdvanceFrames(seconds);
    else
        AdvanceMatrices(seconds, time);
}

void MeshEffect::AdvanceFrames(float seconds)
{
    const Ref<EffectController> owner = Controller();
    // The clip is between two loops, with its last frame still showing. The wait counts plain
    // seconds; the controller's speed does not shorten it.
    if (!running)
    {
        if (Loop() != MeshEffectLoop::Loop)
            return;
        delayTimer += seconds;
        if (delayTimer >= nextDelay)
        {
            running = true;
            currentFrame = firstFrame;
            frameTimer = 0.0f;
            ShowCurrentFrame();
        }
        return;
    }
    // At speed 2 a 15 fps clip steps about every 0.033 seconds, as long as updates come that
    // often.
    frameTimer += seconds * (owner ? owner->speed : 1.0f);
    if (frameTimer >= frameDuration)
    {
        // At most one frame per update: the rest of a long frame is dropped.
        frameTimer = 0.0f;
        ++currentFrame;
    }
    const int32_t frameCount = frameTextures ? frameTextures->GetLength() : 0;
    // A texture list ends by its length and ignores lastFrame: 8 textures end when currentFrame
    // reaches 8, and the last is 7. Atlas and sprite clips include lastFrame and end one past it.
    const bool ended = Source() == MeshEffectSource::TextureList ? currentFrame >= frameCount : currentFrame > lastFrame;
    const int32_t last = Source() == MeshEffectSource::TextureList ? frameCount - 1 : lastFrame;
    if (!ended)
    {
        ShowCurrentFrame();
        return;
    }
    delayTimer = 0.0f;
    // The frame is shown before the controller hears of the end: a clip it starts then draws last.
    if (Loop() == MeshEffectLoop::Loop)
    {
        // With a positive maximum delay the last frame is held until nextDelay has passed;
        // otherwise the clip wraps to firstFrame at once. Either way the loop is reported now, at
        // the end of the pass, not when the next one begins.
        if (randomDelayMax > 0.0f)
        {
            nextDelay = VelmoEngine::Random::Range(randomDelayMin, randomDelayMax);
            currentFrame = last;
            running = false;
        }
        else
            currentFrame = firstFrame;
        ShowCurrentFrame();
        if (owner)
            owner->RaiseLooped();
        return;
    }
    // A clip that plays once comes to rest on its static frame if it has one, else on its last
    // frame; -1 means none.
    currentFrame = staticFrame != -1 ? staticFrame : last;
    playing = false;
    ShowCurrentFrame();
    // Kept last, after playing is cleared, so that a subscriber who starts this clip again does
    // not have its new state overwritten.
    if (owner)
        owner->RaiseFinished();
}

void MeshEffect::AdvanceMatrices(float seconds, float time)
{
    const Ref<VelmoEngine::Renderer> renderer = ClipRenderer();
    const Ref<VelmoEngine::Renderer::MaterialArray> materials =
        VelmoEngine::IsSome(renderer) ? renderer->get_materials() : nullptr;
    // materialCount limits how many materials move and defaults to 0, so a matrix clip needs it
    // set to show any motion.
    const int32_t count = std::min(materials ? materials->GetLength() : 0, materialCount);
    const Ref<managed::String> property = managed::String::FromUtf8(CS::kMeshTextureMatrix);
    const Matrix4x4 fromPivot = MeshEffectTranslation(Vector2(-pivot.x, -pivot.y));
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<VelmoEngine::Material>& material = (*materials)[i];
        if (!VelmoEngine::IsSome(material))
            continue;
        const float turn = rotationSpeeds && i < rotationSpeeds->GetLength() ? (*rotationSpeeds)[i] : 0.0f;
        const Vector2 scroll = scrollSpeeds && i < scrollSpeeds->GetLength() ? (*scrollSpeeds)[i] : Vector2();
        if (Mode() == MeshEffectMode::Rotate)
        {
            if (turn == 0.0f)
                continue;
            // The angle follows the game time, not the time since Play: at 45 degrees a second and
            // time 2 it is 90. After a pause the picture therefore jumps to where it would have
            // been, and the controller's speed has no effect.
            material->SetMatrix(property, PivotRotation(pivot, time * turn));
        }
        else if (Mode() == MeshEffectMode::RotateAndScroll)
        {
            const Matrix4x4 rotation =
                Matrix4x4::TRS(Vector3(), Quaternion::Euler(0.0f, 0.0f, time * turn), Vector3(1.0f, 1.0f, 1.0f));
            const Matrix4x4 moved = MeshEffectTranslation(Vector2(time * scroll.x, time * scroll.y));
            material->SetMatrix(property, Matrix4x4::op_Multiply(Matrix4x4::op_Multiply(moved, rotation), fromPivot));
        }
        else if (Mode() == MeshEffectMode::Scroll && i < scrollTimes->GetCount() && i < scrollDelayTimers->GetCount())
        {
            // One cycle moves the texture by its full width: x speed 0.5 takes 2 seconds, and 2 x
            // 0.5 = 1. With no x speed there is no cycle, and a purely vertical scroll runs on
            // without end.
            const float cycle = scroll.x != 0.0f ? 1.0f / scroll.x : 0.0f;
            const bool endless = scroll.x == 0.0f;
            // Reached only by a clip that plays once, since looping sets the time back below. The
            // last matrix stays on the material, and playing remains set until the clip is
            // stopped.
            if (!endless && (*scrollTimes)[i] >= cycle)
                continue;
            (*scrollDelayTimers)[i] += seconds;
            const float wait = scrollDelays && i < scrollDelays->GetLength() ? (*scrollDelays)[i] : 0.0f;
            if ((*scrollDelayTimers)[i] < wait || (scroll.x == 0.0f && scroll.y == 0.0f))
                continue;
            (*scrollTimes)[i] += seconds;
            const Vector2 start = scrollOffsets && i < scrollOffsets->GetLength() ? (*scrollOffsets)[i] : Vector2();
            const float moved = (*scrollTimes)[i];
            // The offset is worked out from the start each time, not added to the previous one:
            // start 0.25, speed 0.5 and 2 seconds give 1.25.
            material->SetMatrix(property,
                                MeshEffectTranslation(Vector2(start.x + moved * scroll.x, start.y + moved * scroll.y)));
            // Clearing the delay timer as well makes each further cycle wait out its scroll delay
            // again.
            if (!endless && (*scrollTimes)[i] >= cycle && Loop() == MeshEffectLoop::Loop)
            {
                (*scrollTimes)[i] = 0.0f;
                (*scrollDelayTimers)[i] = 0.0f;
            }
        }
    }
}

// Passing -1 removes the static frame and leaves the picture as it is.
void MeshEffect::SetStaticFrame(int32_t frame)
{
    staticFrame = frame;
    ShowStaticFrame();
}

// Playback flags stay untouched. Since currentFrame is also the playback position, a clip that is
// playing goes on from the static frame.
void MeshEffect::ShowStaticFrame()
{
    if (staticFrame == -1)
        return;
    ScaleOnStart();
    SetAtlasTexture();
    currentFrame = staticFrame;
    ShowCurrentFrame();
}

// Ends the clip without telling the controller and without changing currentFrame. The matrix is a
// pure shift at full scale, set on the renderer's main material in every mode.
void MeshEffect::StopAt(Vector2 offset)
{
    running = false;
    playing = false;
    if (const Ref<VelmoEngine::Renderer> renderer = ClipRenderer(); VelmoEngine::IsSome(renderer))
        if (const Ref<VelmoEngine::Material> material = renderer->get_material(); VelmoEngine::IsSome(material))
            material->SetMatrix(managed::String::FromUtf8(CS::kMeshTextureMatrix), MeshEffectTranslation(offset));
}

void MeshEffect::SetMirror(bool mirrored, Ref<Vector2Array> coordinates)
{
    if (mirrorDisabled)
        return;
    if (Source() == MeshEffectSource::Sprite)
    {
        // A sprite handles its own coordinates; passing nullptr withdraws the mirrored set.
        if (VelmoEngine::IsSome(sprite))
            sprite->SetBaseUVs(mirrored ? coordinates : nullptr);
        return;
    }
    const Ref<VelmoEngine::MeshFilter> filter = get_gameObject()->GetComponent<VelmoEngine::MeshFilter>();
    const Ref<VelmoEngine::Mesh> shown = VelmoEngine::IsSome(filter) ? filter->get_mesh() : nullptr;
    // unmirroredUVs is null until Reset has found a mesh, and switching mirroring off then changes
    // nothing.
    const Ref<Vector2Array> uvs = mirrored ? coordinates : unmirroredUVs;
    // A set that does not fit the mesh would be refused by the engine: the picture stays.
    if (!VelmoEngine::IsSome(shown) || !uvs || uvs->GetLength() != shown->get_vertexCount())
        return;
    shown->set_uv(uvs);
}

} // namespace Game
