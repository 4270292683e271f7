/*
 * Moves a sprite through its frames and keeps the animation's own object in step with it. Frame
 * numbers go through currentFrame into the sprite's SetFrame, whose scale and position the
 * collider code then reads back, so a refresh must show the frame before it fits the box. Opacity
 * is stored here and on the sprite, which applies it when it next shows a frame. Operations that
 * need the sprite raise a null reference error without one, while the first-frame queries, the
 * renaming and the gizmo quietly do nothing or give 0.
 */
#include "Game/Sprites/Atlas/TPSpriteAnimation.h"

#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Gizmos.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"

namespace Game {

using managed::Ref;
using managed::String;
using VelmoEngine::Vector3;

namespace {

TPSprite& SpriteAnimationNeed(const Ref<TPSprite>& sprite)
{
    if (!sprite)
        managed::RaiseNullReference();
    return *sprite;
}

// The frame entry 0 names, found by name in its atlas; none when any part is missing.
Ref<TPAtlasTexture> SpriteAnimationFirstFrame(const Ref<TPSprite>& sprite)
{
    if (!sprite || !sprite->frames || sprite->frames->GetCount() == 0)
        return nullptr;
    const Ref<TPSpriteFrame>& entry = (*sprite->frames)[0];
    if (!entry)
        return nullptr;
    // Looked up by name in the registry and not through the mesh component, so it works before the
    // sprite has resolved any index.
    Ref<TPAtlas> atlas = TPAtlasLoader::GetAtlas(entry->atlasName);
    return atlas ? atlas->GetFrame(entry->frameName) : nullptr;
}

} // namespace

TPSpriteAnimation::TPSpriteAnimation() : gizmoColor(VelmoEngine::Color::get_green()) {}

TPSpriteAnimation::~TPSpriteAnimation() = default;

// A missing or empty list gives -1; eight frames give 7.
int32_t TPSpriteAnimation::LastFrameIndex()
{
    TPSprite& target = SpriteAnimationNeed(sprite);
    return (target.frames ? target.frames->GetCount() : 0) - 1;
}

void TPSpriteAnimation::ShowFrame(int32_t i)
{
    // Stored before the sprite is asked, so currentFrame keeps i even when SetFrame rejects it.
    currentFrame = i;
    SpriteAnimationNeed(sprite).SetFrame(currentFrame);
}

// A new list is put in place and the old one is not emptied, so anyone else holding the old list
// keeps its entries. currentFrame is left as it is.
void TPSpriteAnimation::ClearFrames()
{
    SpriteAnimationNeed(sprite).frames = managed::New<TPSprite::FrameList>();
}

void TPSpriteAnimation::RenameObject()
{
    if (!renameObject || !sprite)
        return;
    Ref<String> name = sprite->spriteName;
    if (!name || name->GetLength() == 0)
        return;
    if (Ref<VelmoEngine::GameObject> object = get_gameObject())
        object->set_name(name);
}

void TPSpriteAnimation::Refresh()
{
    SpriteAnimationNeed(sprite).SetFrame(currentFrame);
    SetupCollider();
    RenameObject();
}

void TPSpriteAnimation::SetupCollider()
{
    Ref<VelmoEngine::BoxCollider> box = GetComponent<VelmoEngine::BoxCollider>();
    if (useCollider)
    {
        if (!box)
            if (Ref<VelmoEngine::GameObject> object = get_gameObject())
                box = object->AddComponent<VelmoEngine::BoxCollider>();
        if (box)
            FitCollider();
        return;
    }
    // The box is removed at once, so a component search right after this no longer finds it.
    if (box)
        VelmoEngine::Object::DestroyImmediate(box);
}

// The box sits on this object but takes the sprite's local scale and position, figures that match
// as they stand when the sprite is a direct, unrotated child.
void TPSpriteAnimation::FitCollider()
{
    Ref<VelmoEngine::BoxCollider> box = GetComponent<VelmoEngine::BoxCollider>();
    TPSprite& target = SpriteAnimationNeed(sprite);
    if (!box)
        return;
    Ref<VelmoEngine::Transform> transform = target.get_transform();
    const Vector3 scale = transform->get_localScale();
    box->set_size(Vector3(scale.x, scale.y, 1.0f));
    Vector3 centre = transform->get_localPosition();
    // A quad with its origin at the top-left corner has its middle half a side right and down.
    Ref<TPMeshTexture> mesh = target.GetMeshTexture();
    Ref<VelmoEngine::Mesh> source = mesh ? mesh->GetSourceMesh() : Ref<VelmoEngine::Mesh>();
    Ref<String> sourceName = source ? source->get_name() : Ref<String>();
    // A missing mesh or name counts as a top-left quad. Position (-20, 17.5) with scale 30 x 20
    // gives the centre (-5, 7.5); a centred quad's position already is its middle.
    if (!sourceName || sourceName->GetChars() != SpriteStrings::kCentredQuadMeshName)
    {
        centre.x = static_cast<float>(static_cast<double>(centre.x) + static_cast<double>(scale.x) / 2.0);
        centre.y = static_cast<float>(static_cast<double>(centre.y) - static_cast<double>(scale.y) / 2.0);
    }
    box->set_center(centre);
}

float TPSpriteAnimation::FirstFrameWidth()
{
    Ref<TPAtlasTexture> frame = SpriteAnimationFirstFrame(sprite);
    return frame ? frame->get_width() : 0.0f;
}

float TPSpriteAnimation::FirstFrameHeight()
{
    Ref<TPAtlasTexture> frame = SpriteAnimationFirstFrame(sprite);
    return frame ? frame->get_height() : 0.0f;
}

float TPSpriteAnimation::GetAlpha()
{
    return SpriteAnimationNeed(sprite).alpha;
}

void TPSpriteAnimation::SetAlpha(float value)
{
    alpha = value;
    TPSprite& target = SpriteAnimationNeed(sprite);
    target.alpha = value;
    // Takes the material's present colour into tint, so the sprite's next SetFrame replaces only
    // the alpha.
    target.RefreshColor();
}

void TPSpriteAnimation::OnDrawGizmos()
{
    if (!sprite || !sprite->frames || sprite->frames->GetCount() == 0)
        return;
    const float w = FirstFrameWidth();
    const float h = FirstFrameHeight();
    Ref<VelmoEngine::Transform> transform = get_transform();
    VelmoEngine::Gizmos::set_color(gizmoColor);
    VelmoEngine::Gizmos::set_matrix(
        VelmoEngine::Matrix4x4::TRS(transform->get_position(), transform->get_rotation(), GetLossyScale()));
    // The outline hangs right and down from the pivot: a 100 x 80 frame has its centre at (50,
    // -40) for pivot 0, 0 and at (0, 0) for pivot 0.5, 0.5.
    VelmoEngine::Gizmos::DrawWireCube(Vector3(w / 2.0f - w * pivotX, -h / 2.0f + h * pivotY, 0.0f),
                                      Vector3(w, h, 0.01f));
}

// Ignores currentFrame. SetAlpha follows SetFrame because it reads the colour from the material
// that SetFrame left on the renderer.
void TPSpriteTexture::Refresh()
{
    SpriteAnimationNeed(sprite).SetFrame(0);
    SetupCollider();
    SetAlpha(alpha);
    RenameObject();
}

} // namespace Game
