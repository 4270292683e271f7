/*
 * Turns an index into a list of atlas frame entries into a visible quad. SetFrame is the centre:
 * it picks the entry's atlas and material, has the mesh component resolve the frame name to an
 * index, then derives scale, position and tint from the frame's data. Initialise resolves the
 * indices ahead in play mode, and SetFrame resolves those still open. Results are cached on the
 * entries and on the sprite, so that stepping through frames repeats little work. With a frame
 * animation on the parent the material comes from MaterialFor; without one the mesh component
 * switches atlas, and only when atlasPerFrame is set.
 */
#include "Game/Sprites/Atlas/TPSprite.h"

#include "Game/Core/Quality.h"
#include "Game/Sprites/Atlas/TPAtlas.h"
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPBaseAnimation.h"
#include "Game/Sprites/Atlas/TPFrameVariants.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPUtils.h"
#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::Debug;
using VelmoEngine::Material;
using VelmoEngine::Vector3;

namespace {

// Comparing the references first makes two nulls equal and spares the text comparison for a shared
// string; a null and a text are different.
bool SpriteSameText(const Ref<String>& a, const Ref<String>& b)
{
    if (a.Get() == b.Get())
        return true;
    return a && b && a->GetChars() == b->GetChars();
}

bool SpriteIsText(const Ref<String>& a, std::u16string_view text)
{
    return a && std::u16string_view(a->GetChars()) == text;
}

// The file name without its folders and its extension, as the class library's path helper gives it on the device
// (folders split at '/').
Ref<String> SpriteFileNameWithoutExtension(const Ref<String>& path)
{
    if (!path)
        return path;
    std::u16string_view chars(path->GetChars());
    if (const size_t slash = chars.rfind(u'/'); slash != std::u16string_view::npos)
        chars.remove_prefix(slash + 1);
    // Searched after the folders are gone, so a dot in a folder name cuts nothing: "a.b/hero.png"
    // gives "hero", and "a.b/hero" gives "hero" too.
    if (const size_t dot = chars.rfind(u'.'); dot != std::u16string_view::npos)
        chars = chars.substr(0, dot);
    // Nothing was cut, so the caller gets its own string back and no new one is built.
    if (chars.size() == path->GetLength())
        return path;
    return Str(chars);
}

Ref<VelmoEngine::Renderer> SpriteRendererOf(VelmoEngine::Component& component)
{
    return VelmoEngine::As<VelmoEngine::Renderer>(component.get_renderer());
}

// The holder is made at the first call and never deleted, so the returned reference stays valid
// for the rest of the run.
const Ref<String>& SpriteColorProperty()
{
    static const Ref<String>* const s_Name = new Ref<String>(Str(SpriteStrings::kMainColorProperty));
    return *s_Name;
}

const Ref<String>& SpriteTintProperty()
{
    static const Ref<String>* const s_Name = new Ref<String>(Str(SpriteStrings::kTintColorProperty));
    return *s_Name;
}

// Marked noreturn: callers dereference the tested reference right after the check, without an else
// branch.
[[noreturn]] void SpriteThrowNull(const char* what)
{
    managed::Throw(managed::New<managed::NullReferenceException>(std::string("TPSprite: ") + what));
}

} // namespace

// TPSpriteFrame.

TPSpriteFrame::TPSpriteFrame() : frameName(""_s), atlasName(""_s) {}

// The new entry keeps frameIndex 0 and an empty resolvedZero, which SetFrame reads as "not looked
// up yet".
Ref<TPSpriteFrame> TPSpriteFrame::Create(Ref<String> frameName, Ref<String> atlasName)
{
    Ref<TPSpriteFrame> frame = managed::New<TPSpriteFrame>();
    frame->frameName = std::move(frameName);
    frame->atlasName = std::move(atlasName);
    return frame;
}

// TPSprite.

TPSprite::TPSprite()
    : spriteName(""_s), frames(managed::New<FrameList>()), materials(managed::New<MaterialMap>())
{
}

void TPSprite::AddFrame(Ref<TPSpriteFrame> frame)
{
    if (!frames)
        frames = managed::New<FrameList>();
    frames->Add(std::move(frame));
}

// Only entry 0 is replaced; further entries that a stored list may hold stay as they are.
void TPStaticSprite::AddFrame(Ref<TPSpriteFrame> frame)
{
    if (!frames)
        frames = managed::New<FrameList>();
    if (frames->GetCount() > 0)
        frames->SetItem(0, std::move(frame));
    else
        frames->Add(std::move(frame));
}

void TPSprite::Start()
{
    Initialise();
}

// The preferred variant wins over the plain component. The plain one is searched on the object
// once and added when absent, so this getter can change the object.
Ref<TPMeshTexture> TPSprite::GetMeshTexture()
{
    if (preferredMeshTexture)
        return preferredMeshTexture;
    if (!meshTexture)
    {
        Ref<VelmoEngine::GameObject> object = get_gameObject();
        meshTexture = object->GetComponent<TPMeshTexture>();
        if (!meshTexture)
            meshTexture = object->AddComponent<TPMeshTexture>();
    }
    return meshTexture;
}

// The transform is fetched only while the search is still open; afterwards the cached answer is
// returned, null included.
Ref<TPBaseAnimation> TPSprite::GetParentAnimation()
{
    if (!parentAnimation && !parentSearched)
        return ParentAnimationOf(*get_transform());
    return parentAnimation;
}

// The answer is kept for good, so a later change of parent is not noticed once a search has ended.
Ref<TPBaseAnimation> TPSprite::ParentAnimationOf(VelmoEngine::Transform& transform)
{
    if (!parentAnimation && !parentSearched)
    {
        if (Ref<VelmoEngine::Transform> parent = transform.get_parent())
        {
            parentAnimation = parent->GetComponent<TPBaseAnimation>();
            // Set only when a parent exists and has no animation. A sprite without a parent
            // searches again at the next call, and so finds one it is attached to later.
            if (!parentAnimation)
                parentSearched = true;
        }
    }
    return parentAnimation;
}

Ref<VelmoEngine::Shader> TPSprite::GetShader()
{
    Ref<TPBaseAnimation> parent = GetParentAnimation();
    if (!parent)
        SpriteThrowNull("GetShader needs a frame animation on the parent");
    Ref<TPShaders::ShaderArray> shaders = TPShaders::GetShaders();
    return (*shaders)[parent->shaderIndex];
}

// Two policies: under a parent animation with copyMaterials the sprite keeps its own copy per
// atlas name, carrying the parent's shader; otherwise it hands out the loaded asset itself.
Ref<Material> TPSprite::MaterialFor(Ref<String> atlasName)
{
    Ref<TPBaseAnimation> parent = GetParentAnimation();
    if (parent && parent->copyMaterials)
    {
        // Null is replaced before the lookup, so the map never sees a null key.
        const Ref<String> key = atlasName ? atlasName : ""_s;
        Ref<Material> held;
        // A copy the engine has destroyed since is made again.
        if (materials->TryGetValue(key, held) && held)
        {
            Ref<VelmoEngine::Shader> shader = GetShader();
            // The parent's shaderIndex may have changed since the copy was made; the held copy
            // follows it here and is not built anew.
            if (held->get_shader() != shader)
                held->set_shader(shader);
            return held;
        }
        Ref<VelmoEngine::Shader> shader = GetShader();
        Ref<Material> source = TPUtils::LoadMaterial(key);
        // Without the atlas's material asset the copy starts from the shader alone: the frame's texture is put on
        // the renderer's own material when the frame is shown. Without either there is nothing to copy.
        if (!source && !shader)
            return nullptr;
        Ref<Material> copy = source ? Material::Create(source) : Material::Create(shader);
        copy->set_shader(shader);
        materials->Set(key, copy);
        return copy;
    }
    // The asset is the same for every frame of an atlas: loaded again only for another name.
    if (!(lastMaterial && SpriteSameText(lastMaterialName, atlasName)))
    {
        // A failed load is not remembered: lastMaterial is then null, and the next call for the
        // same name tries again.
        lastMaterial = TPUtils::LoadMaterial(atlasName);
        lastMaterialName = atlasName;
    }
    return lastMaterial;
}

Ref<String> TPSprite::StripQualitySuffix(Ref<String> text)
{
    if (!text)
        return text;
    constexpr std::u16string_view suffix = Quality::kAssetSuffix;
    const std::u16string_view chars(text->GetChars());
    // The length is tested first because the subtraction is unsigned: for a text shorter than the
    // suffix it would wrap round and substr would throw.
    if (chars.size() >= 4 && chars.substr(chars.size() - suffix.size()) == suffix)
        return Str(chars.substr(0, chars.size() - suffix.size()));
    return text;
}

Ref<String> TPSprite::EntryAtlasName(TPSpriteFrame& entry, TPMeshTexture& mesh)
{
    if (!mesh.useQualityNames)
        return entry.atlasName;
    // Compared by reference, not by text: assigning another string to atlasName makes the name
    // derived anew, even if the characters are equal.
    if (!entry.derivedAtlasName || entry.derivedFrom.Get() != entry.atlasName.Get())
    {
        entry.derivedAtlasName = StripQualitySuffix(SpriteFileNameWithoutExtension(entry.atlasName));
        entry.derivedFrom = entry.atlasName;
    }
    return entry.derivedAtlasName;
}

// Reads the mesh fields directly instead of calling GetMeshTexture, so asking for a frame never
// adds a component. With a mesh component the result rests on the entry's frameIndex, so
// Initialise or SetFrame must have resolved it before.
Ref<TPAtlasTexture> TPSprite::GetFrameTexture(int32_t index)
{
    Ref<TPSpriteFrame> entry = (*frames)[index];
    if (!entry)
        SpriteThrowNull("the frame entry is null");
    Ref<TPMeshTexture> mesh = preferredMeshTexture ? Ref<TPMeshTexture>(preferredMeshTexture) : meshTexture;
    if (mesh)
    {
        Ref<TPAtlas> atlas = mesh->GetAtlas();
        return atlas ? atlas->GetFrame(entry->frameIndex) : Ref<TPAtlasTexture>();
    }
    Ref<TPAtlas> atlas = TPAtlasLoader::GetAtlas(entry->atlasName);
    return atlas ? atlas->GetFrame(entry->frameName) : Ref<TPAtlasTexture>();
}

void TPSprite::Initialise()
{
    // Has to come before GetMeshTexture, which would otherwise settle on the plain component or
    // add one. It also runs outside play mode, unlike the rest.
    if (!preferredMeshTexture)
        preferredMeshTexture = get_gameObject()->GetComponent<TPMeshTextureVariantA>();
    if (!VelmoEngine::Application::get_isPlaying() || !frames)
        return;
    Ref<TPMeshTexture> mesh = GetMeshTexture();
    Ref<TPBaseAnimation> parent = GetParentAnimation();
    Ref<VelmoEngine::Renderer> renderer = parent ? SpriteRendererOf(*this) : Ref<VelmoEngine::Renderer>();
    // The mesh component is pointed at one entry after another and is left on the last one;
    // SetFrame is what selects the frame to show.
    for (int32_t i = 0; i < frames->GetCount(); ++i)
    {
        Ref<TPSpriteFrame> entry = (*frames)[i];
        if (!entry)
            SpriteThrowNull("the frame entry is null");
        if (parent)
        {
            mesh->atlasName = entry->atlasName;
            Ref<Material> material = MaterialFor(entry->atlasName);
            if (renderer)
                renderer->set_material(material);
        }
        else if (atlasPerFrame)
            mesh->SetAtlasName(EntryAtlasName(*entry, *mesh));
        // The atlas is switched above before this lookup, since the index only has a meaning
        // within the atlas that gave it. Without a parent and without atlasPerFrame, the entries
        // are looked up in whatever atlas the mesh component already has.
        entry->frameIndex = mesh->SetFrameName(entry->frameName);
        entry->resolvedZero = entry->frameIndex == 0 ? entry->frameName : Ref<String>();
    }
}

// Needs a list with at least one entry, because the second message names the atlas of entry 0;
// SetFrame leaves earlier for an empty list.
void TPSprite::LogOutOfRange(int32_t index)
{
    Ref<VelmoEngine::GameObject> object = get_gameObject();
    Debug::LogError(Str(SpriteStrings::kSpriteFrameOutOfRangeStart) + index +
                    SpriteStrings::kSpriteFrameOutOfRangeMiddle + frames->GetCount() +
                    SpriteStrings::kSpriteFrameOutOfRangeObject + object->get_name() +
                    SpriteStrings::kSpriteFrameOutOfRangeEnd);
    Ref<TPSpriteFrame> first = (*frames)[0];
    Ref<String> atlas = first ? first->atlasName : Ref<String>();
    Ref<TPMeshTexture> mesh = GetMeshTexture();
    if (first && mesh && mesh->useQualityNames)
        atlas = StripQualitySuffix(SpriteFileNameWithoutExtension(atlas));
    Debug::LogError(SpriteStrings::kSpriteAtlasOfFramesStart + atlas + SpriteStrings::kSpriteAtlasOfFramesEnd);
}

// Tells SetFrame whether the quad's origin is its middle, in which case the position needs half a
// side added. Without a source mesh the quad counts as not centred.
bool TPSprite::IsCentredQuad(TPMeshTexture& mesh)
{
    Ref<VelmoEngine::Mesh> source = mesh.GetSourceMesh();
    if (!source)
        return false;
    // The name is read once per source mesh: a frame change builds no string.
    if (checkedSourceMesh.Get() != source.Get())
    {
        centredQuad = SpriteIsText(source->get_name(), SpriteStrings::kCentredQuadMeshName);
        checkedSourceMesh = source;
    }
    return centredQuad;
}

// The order matters: atlas and material first, then the name's index in that atlas, then the UVs,
// and only then the frame's data for scale, position and tint.
void TPSprite::SetFrame(int32_t index)
{
    if (!frames || frames->GetCount() == 0)
    {
        // With no frames the renderer loses its material, so the last frame shown does not linger.
        if (Ref<VelmoEngine::Renderer> renderer = SpriteRendererOf(*this))
            renderer->set_material(nullptr);
        return;
    }
    if (index >= frames->GetCount())
    {
        LogOutOfRange(index);
        return;
    }
    Ref<TPSpriteFrame> entry = (*frames)[index];
    if (!entry)
        SpriteThrowNull("the frame entry is null");
    Ref<TPMeshTexture> mesh = GetMeshTexture();
    // One transform handle serves the parent search, the scale and the position.
    Ref<VelmoEngine::Transform> transform = get_transform();
    Ref<TPBaseAnimation> parent = ParentAnimationOf(*transform);
    if (parent)
    {
        mesh->atlasName = entry->atlasName;
        Ref<Material> material = MaterialFor(entry->atlasName);
        if (Ref<VelmoEngine::Renderer> renderer = SpriteRendererOf(*this))
            renderer->set_material(material);
    }
    else if (atlasPerFrame)
        mesh->SetAtlasName(EntryAtlasName(*entry, *mesh));

    // Written even when the index is already known, so that the mesh component's name agrees with
    // the frame shown below.
    mesh->frameName = entry->frameName;
    // An entry at -1 is looked up at every call, so a frame that was missing is found once its
    // atlas has it.
    if (entry->frameIndex == 0 || entry->frameIndex == -1)
    {
        // Index 0 also stands for "not looked up": one that a lookup gave for this very name stays.
        if (entry->frameIndex == 0 && entry->frameName && entry->resolvedZero.Get() == entry->frameName.Get())
            mesh->frameIndex = 0;
        else
        {
            entry->frameIndex = mesh->SetFrameName(entry->frameName);
            entry->resolvedZero = entry->frameIndex == 0 ? entry->frameName : Ref<String>();
        }
    }
    mesh->ShowFrameAt(entry->frameIndex);

    Ref<TPAtlas> atlas = mesh->GetAtlas();
    Ref<TPAtlasTexture> frame = atlas ? atlas->GetFrame(entry->frameIndex) : Ref<TPAtlasTexture>();
    // Scale, position, spriteName and tint keep their former values when the atlas has no such
    // frame; only the mesh component has been touched by then.
    if (!frame)
    {
        Debug::LogError(SpriteStrings::kSpriteNoFrameStart + entry->frameName + SpriteStrings::kSpriteNoFrameMiddle +
                        mesh->GetAtlasName() + SpriteStrings::kSpriteNoFrameEnd);
        return;
    }
    const TPIntSize src = frame->get_sourceSize();
    // A frame written without its trimmed rectangle is its whole source.
    const TPIntRect s =
        frame->get_hasSpriteSourceSize() ? frame->get_spriteSourceSize() : TPIntRect{0, 0, src.w, src.h};
    const float k = frame->get_scale();

    // Points divided by the frame's scale: a trimmed rectangle of 60 x 40 at scale 2 gives (30,
    // 20, 30), depth following the width.
    Vector3 size = Vector3::op_Division(
        Vector3(static_cast<float>(s.w), static_cast<float>(s.h), static_cast<float>(s.w)), k);
    // The transform's present width is kept and the height follows the frame's shape: at width 90
    // a 60 x 40 frame has aspect 1.5, so the size becomes (90, 60, 90).
    if (keepWidth)
    {
        const float width = transform->get_localScale().x;
        const float aspect = size.x / size.y;
        size = Vector3(width, width / aspect, width);
    }
    transform->set_localScale(size);

    // p is the trimmed rectangle's top-left corner seen from the pivot, in points. Frame data
    // counts y downwards and the transform upwards, hence the negated s.y. For a 100 x 80 source
    // trimmed at (10, 5) with pivot 0.5, 0.5, p is (10 - 50, -5 + 40) = (-40, 35).
    Vector3 p = Vector3::get_zero();
    if (parent)
    {
        p.x = static_cast<float>(s.x) - static_cast<float>(src.w) * parent->pivotX;
        p.y = static_cast<float>(-s.y) + static_cast<float>(src.h) * parent->pivotY;
    }
    else if (pivotCenterX)
        p.x = static_cast<float>(s.x) - static_cast<float>(src.w) * 0.5f;
    // Comes last because it overrides both the parent's pivot and pivotCenterX.
    if (pivotCenter)
    {
        p.x = static_cast<float>(s.x) - static_cast<float>(src.w) * 0.5f;
        p.y = static_cast<float>(-s.y) + static_cast<float>(src.h) * 0.5f;
    }

    if (!keepPosition)
    {
        Vector3 position = Vector3::op_Division(p, k);
        // From the corner to the middle, for a quad built around its centre: p (-40, 35) at scale
        // 2 is (-20, 17.5), and a size of 30 x 20 moves it to (-5, 7.5).
        if (IsCentredQuad(*mesh))
        {
            position.x += size.x / 2.0f;
            // Raised instead of lowered when only the horizontal centre is asked for: with p.y at
            // 0 the quad then stands on the origin line.
            if (pivotCenterX && !pivotCenter)
                position.y += size.y / 2.0f;
            else
                position.y -= size.y / 2.0f;
        }
        transform->set_localPosition(position);
    }
    else if (followCollider)
    {
        if (Ref<VelmoEngine::Collider> collider = VelmoEngine::As<VelmoEngine::Collider>(get_collider()))
        {
            // The collider is enabled before it is measured, and stays enabled.
            collider->set_enabled(true);
            Vector3 position = transform->get_localPosition();
            // Moves by the growth since StoreColliderHeight: stored 1.0 and now 1.5 lifts the
            // sprite by 0.5. The stored height is not renewed here, so it must be taken again
            // before each frame change.
            position.y += collider->get_bounds().extents.y - colliderHalfHeight;
            transform->set_localPosition(position);
        }
    }

    // Only frame 0 gives the name, so it stays the same while an animation steps through the
    // others.
    if (index == 0)
        spriteName = frame->shortName;
    if (alpha != 1.0f)
    {
        tint.a = alpha;
        SetColor(tint);
    }
}

void TPSprite::SetBaseUVs(Ref<managed::Array<VelmoEngine::Vector2>> uvs)
{
    GetMeshTexture()->SetBaseUVs(std::move(uvs));
}

// The base UVs are dropped before SetFrame so that startFrame is shown without them.
void TPSprite::Rebuild()
{
    Ref<TPMeshTexture> mesh = GetMeshTexture();
    mesh->PrepareMesh();
    mesh->SetBaseUVs(nullptr);
    SetFrame(startFrame);
}

// The counterpart of followCollider in SetFrame: call it while the old frame is still showing.
void TPSprite::StoreColliderHeight()
{
    if (Ref<VelmoEngine::Collider> collider = VelmoEngine::As<VelmoEngine::Collider>(get_collider()))
    {
        collider->set_enabled(true);
        colliderHalfHeight = collider->get_bounds().extents.y;
    }
}

void TPSprite::RefreshColor()
{
    tint = ColorOf(Ref<VelmoEngine::Component>(this));
}

// Any missing link, be it component, renderer, material or property, ends in white, so callers
// need no check of their own.
Color TPSprite::ColorOf(Ref<VelmoEngine::Component> component)
{
    if (!component)
        return Color::get_white();
    Ref<VelmoEngine::Renderer> renderer = SpriteRendererOf(*component);
    Ref<Material> material = renderer ? renderer->get_sharedMaterial() : Ref<Material>();
    if (!material)
        return Color::get_white();
    if (material->HasProperty(SpriteColorProperty()))
        return material->get_color();
    if (material->HasProperty(SpriteTintProperty()))
        return material->GetColor(SpriteTintProperty());
    return Color::get_white();
}

// Writes to the same shared material that ColorOf reads, but leaves tint alone. While alpha is not
// 1, the next SetFrame writes tint over this colour unless RefreshColor has been called in
// between.
void TPSprite::SetColor(Color color)
{
    Ref<VelmoEngine::Renderer> renderer = SpriteRendererOf(*this);
    Ref<Material> material = renderer ? renderer->get_sharedMaterial() : Ref<Material>();
    if (!material)
        return;
    if (material->HasProperty(SpriteColorProperty()))
        material->set_color(color);
    else if (material->HasProperty(SpriteTintProperty()))
        material->SetColor(SpriteTintProperty(), color);
}

void DeclareSprites(managed::Image& image)
{
    using F = TPSpriteFrame;
    // Declared serializable because the entries are stored inside the sprite's public frames list.
    managed::ClassBuilder<F>(image, kSpritesNamespace, "TPSpriteFrame", managed::kClassSerializable).Members();
    managed::ClassBuilder<ITPFrameTarget>(image, kSpritesNamespace, "ITPFrameTarget").Members();
    managed::DeclareScriptClasses<TPSprite, TPStaticSprite>(image);
}

} // namespace Game
