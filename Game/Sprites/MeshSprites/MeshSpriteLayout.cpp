// The mesh sprites' screen layout: design state, the re-layout for the actual screen, the edge pin, the
// screen-fraction stretch and the pivot moves. Every projection goes through the sprite camera; without one a step
// that needs it logs one error and leaves the sprite as it is.
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "Game/Core/MathUtil.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include <algorithm>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::Vector3;

namespace {

Vector3 MeshLayoutSub(const Vector3& a, const Vector3& b)
{
    return Vector3::op_Subtraction(a, b);
}

Vector3 MeshLayoutAdd(const Vector3& a, const Vector3& b)
{
    return Vector3::op_Addition(a, b);
}

// Counts an absent array as empty, so loops bounded by it do nothing instead of reading through
// null.
int32_t MeshLayoutLength(const MeshSpriteBase::ArrayOf<Vector3>& array)
{
    return array ? array->GetLength() : 0;
}

} // namespace

// Takes the sprite's present place as its design state, which PlaceOnScreen and UpdateLayout later
// reproduce on the actual screen. Without a sprite camera the position and world vertices are
// still renewed, but edgeMargin and viewportVertices keep their earlier values.
void MeshSpriteBase::CaptureDesign()
{
    Ref<VelmoEngine::Transform> self = get_transform();
    designPosition = self->get_position();
    Ref<VelmoEngine::Camera> camera = SpriteCamera();
    if (camera)
    {
        Vector3 screen = camera->WorldToScreenPoint(designPosition);
        // Only x is replaced; screen y and depth stay the sprite's own, so the margin is measured
        // at its depth. The side follows the sign of the world x, and exactly 0 counts as left.
        // PlaceOnScreen must choose the side by the same test.
        screen.x = designPosition.x > 0.0f ? static_cast<float>(VelmoEngine::Screen::get_width()) : 0.0f;
        const Vector3 edge = camera->ScreenToWorldPoint(screen);
        edgeMargin = Vector3::Distance(designPosition, edge);
    }
    Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main();
    if (IsSome(main))
        designAspect = main->get_aspect();
    // This replaces worldVertices, which the viewport step below reads, so the order of the two
    // matters.
    ComputeWorldVertices(vertices);
    if (camera)
        ComputeViewportVertices(worldVertices);
}

// With six own vertices and a source of four, the first four are overwritten and the last two
// stay. The design state is captured even when nothing was copied.
void MeshSpriteBase::AdoptVertices(ArrayOf<Vector3> source)
{
    if (source && vertices)
    {
        const int32_t count = std::min(source->GetLength(), vertices->GetLength());
        for (int32_t i = 0; i < count; ++i)
            (*vertices)[i] = (*source)[i];
    }
    CaptureDesign();
}

// Stores a new array each time; a null source leaves an empty array there, not null.
void MeshSpriteBase::ComputeWorldVertices(ArrayOf<Vector3> source)
{
    const int32_t count = MeshLayoutLength(source);
    ArrayOf<Vector3> world = managed::Array<Vector3>::Create(count);
    Ref<VelmoEngine::Transform> self = get_transform();
    for (int32_t i = 0; i < count; ++i)
        (*world)[i] = self->TransformPoint((*source)[i]);
    worldVertices = world;
}

void MeshSpriteBase::ComputeViewportVertices(ArrayOf<Vector3> world)
{
    const int32_t length = MeshLayoutLength(world);
    Ref<VelmoEngine::Camera> camera = SpriteCamera();
    if (!camera)
        return;
    // Made only once a camera is known, so a failed search keeps the previous viewportVertices.
    // The array is as long as world, but only entries that also have an own vertex are projected.
    ArrayOf<Vector3> viewport = managed::Array<Vector3>::Create(length);
    const int32_t count = std::min(length, MeshLayoutLength(vertices));
    for (int32_t i = 0; i < count; ++i)
        (*viewport)[i] = camera->WorldToViewportPoint((*world)[i]);
    viewportVertices = viewport;
}

// Corners (0, 4), (6, 4) and (0, 0) give x = (0 + 6) / 2 = 3 and y = (4 + 0) / 2 = 2. Further
// quads in the array do not count.
Vector3 MeshSpriteBase::ComputeCenter(ArrayOf<Vector3> source)
{
    if (MeshLayoutLength(source) < 3)
        return Vector3();
    const Vector3& c0 = (*source)[0];
    const Vector3& c1 = (*source)[1];
    const Vector3& c2 = (*source)[2];
    return Vector3((c0.x + c1.x) / 2.0f, (c0.y + c2.y) / 2.0f, 0.0f);
}

void MeshSpriteBase::RoundLocalPosition()
{
    Ref<VelmoEngine::Transform> self = get_transform();
    const Vector3 p = self->get_localPosition();
    self->set_localPosition(Vector3(MathUtil::RoundToDecimals(p.x, 6), MathUtil::RoundToDecimals(p.y, 6),
                                    MathUtil::RoundToDecimals(p.z, 6)));
}

void MeshSpriteBase::PlaceOnScreen()
{
    Ref<VelmoEngine::Camera> camera = SpriteCamera();
    if (!camera)
        return;
    const bool right = designPosition.x > 0.0f;
    Vector3 screen = camera->WorldToScreenPoint(designPosition);
    screen.x = right ? static_cast<float>(VelmoEngine::Screen::get_width()) : 0.0f;
    Vector3 world = camera->ScreenToWorldPoint(screen);
    // Undoes the measurement of CaptureDesign: if the right edge lies at world x 5 and the margin
    // is 0.5, the sprite goes to 4.5. It starts from designPosition, not the current position, so
    // repeated calls do not drift.
    world.x = right ? world.x - edgeMargin : world.x + edgeMargin;
    get_transform()->set_position(world);
}

void MeshSpriteBase::UpdateLayout()
{
    // A pinned sprite is only moved; its quads keep their size and the rest of the layout is
    // skipped.
    if (pinToScreenEdge)
    {
        if (MeshLayoutLength(vertices) > 0)
            PlaceOnScreen();
        return;
    }
    if (!viewportVertices || !vertices)
        return;
    Ref<VelmoEngine::Camera> camera = SpriteCamera();
    if (!camera)
        return;
    Ref<VelmoEngine::Transform> self = get_transform();
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    ArrayOf<Vector3> fitted = managed::Array<Vector3>::Create(vertices->GetLength());
    const int32_t count = std::min(vertices->GetLength(), viewportVertices->GetLength());
    for (int32_t i = 0; i < count; ++i)
    {
        // Only the depth of this projection is used. ScreenToWorldPoint needs one, and the
        // vertex's current depth keeps it at its distance from the camera.
        const Vector3 now = camera->WorldToScreenPoint(self->TransformPoint((*vertices)[i]));
        const Vector3& design = (*viewportVertices)[i];
        // A design viewport place of (0.25, 0.5) on an 800 by 600 screen becomes pixel (200, 300).
        const Vector3 screen(design.x * width, design.y * height, now.z);
        (*fitted)[i] = self->InverseTransformPoint(camera->ScreenToWorldPoint(screen));
    }
    // The field and the local name share one array, so the recentring below also changes
    // fittedVertices. CommitLayout later adopts those recentred values; vertices itself is not
    // touched here.
    fittedVertices = fitted;
    self->set_position(designPosition);
    RecenterVertices(Vector3(), fitted);
    UploadVertices(fitted);
    // Comes last because RecenterVertices has just moved the transform.
    RoundLocalPosition();
}

// Takes the offset out of the vertices and gives it to the transform, so the two cancel out on
// screen. The offset is found from the first quad alone but applied to the whole array.
void MeshSpriteBase::RecenterVertices(Vector3 pivot, ArrayOf<Vector3> target)
{
    Ref<VelmoEngine::Transform> self = get_transform();
    const Vector3 centre = ComputeCenter(target);
    const Vector3 delta = MeshLayoutSub(centre, pivot);
    // The same offset as a world vector, so the transform's rotation and scale are included. With
    // no rotation and a scale of 3, a centre of (2, 1) and a zero pivot take (2, 1) off the
    // vertices but move the transform by (6, 3).
    const Vector3 shift = MeshLayoutSub(self->TransformPoint(centre), self->TransformPoint(pivot));
    for (int32_t i = 0; i < MeshLayoutLength(target); ++i)
        (*target)[i] = MeshLayoutSub((*target)[i], delta);
    self->set_position(MeshLayoutAdd(self->get_position(), shift));
    if (!fitCollider)
        return;
    Ref<VelmoEngine::BoxCollider> box = VelmoEngine::As<VelmoEngine::BoxCollider>(
        GetComponent(Str(SpriteStrings::kBoxColliderClassName)));
    // No collider to fit: nothing to size.
    if (IsSome(box))
        box->set_size(ComputeSize(target));
}

void MeshSpriteBase::SetPivot(Vector3 pivot)
{
    // RecenterVertices on the own vertices fits the collider to them when fitCollider is set.
    RecenterVertices(pivot, vertices);
}

void MeshSpriteBase::StretchToScreen()
{
    // A zero fraction, like a missing camera below, returns with the request still set, so a later
    // call tries again.
    if (!stretchToScreen || screenHeightFraction == 0.0f || screenWidthFraction == 0.0f)
        return;
    Ref<VelmoEngine::Camera> camera = SpriteCamera();
    if (!camera)
        return;
    Ref<VelmoEngine::Transform> self = get_transform();
    const Vector3 angles = self->get_localEulerAngles();
    // The roll is taken off so that the screen's corners, brought into local space, differ by
    // plain width and height. It is put back once the vertices are written.
    self->set_localEulerAngles(Vector3(angles.x, angles.y, 0.0f));

    const float depth = camera->WorldToScreenPoint(self->get_position()).z;
    const float width = static_cast<float>(VelmoEngine::Screen::get_width());
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    const Vector3 bl = self->InverseTransformPoint(camera->ScreenToWorldPoint(Vector3(0.0f, 0.0f, depth)));
    const Vector3 tr = self->InverseTransformPoint(camera->ScreenToWorldPoint(Vector3(width, height, depth)));
    const float sx = screenWidthFraction * (tr.x - bl.x);
    // This comes out negative when local y points up the screen, which makes corner 0 the bottom
    // left. With screen corners at (-4, -3) and (4, 3) and fractions 0.5 and 1, sx is 4 and sy is
    // -6, so corner 0 is (-2, -3) and corner 3 is (2, 3).
    const float sy = screenHeightFraction * (bl.y - tr.y);

    // The first quad is rewritten; a shorter array grows to one quad, keeping what it held.
    if (MeshLayoutLength(vertices) < 4)
    {
        ArrayOf<Vector3> grown = managed::Array<Vector3>::Create(4);
        for (int32_t i = 0; i < MeshLayoutLength(vertices); ++i)
            (*grown)[i] = (*vertices)[i];
        vertices = grown;
    }
    (*vertices)[0] = Vector3(-sx / 2.0f, sy / 2.0f, 0.0f);
    (*vertices)[1] = Vector3(sx / 2.0f, sy / 2.0f, 0.0f);
    (*vertices)[2] = Vector3(-sx / 2.0f, -sy / 2.0f, 0.0f);
    (*vertices)[3] = Vector3(sx / 2.0f, -sy / 2.0f, 0.0f);

    const Vector3 now = self->get_localEulerAngles();
    self->set_localEulerAngles(Vector3(now.x, now.y, angles.z));
    // The new quad is already centred on the origin, so nothing moves; the call is needed for the
    // collider, which takes the new size.
    SetPivot(Vector3());
    UploadMesh();
    stretchToScreen = false;
}

} // namespace Game
