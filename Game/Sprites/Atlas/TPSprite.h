#pragma once
// The quad sprite: one frame out of a list of atlas frames on a quad. It drives the TPMeshTexture of its object for
// the UVs and the texture, scales the transform so that one unit of the quad is one point of the frame, places the
// quad for trimmed frames and pivots, and tints the material. A frame animation on the parent lends it its pivot,
// shader and material policy. TPStaticSprite keeps a single frame.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class TPAtlasTexture;
class TPBaseAnimation;
class TPMeshTexture;
class TPMeshTextureVariantA;

// One frame of a frame list, stored with the scene.
class TPSpriteFrame final : public managed::Object
{
    VELMO_MEMBERS(TPSpriteFrame)
    VELMO_FIELDS(managed::kFieldPublic, frameName, atlasName, frameIndex)
    VELMO_FIELDS(managed::kFieldNotSerialized, derivedAtlasName, derivedFrom, resolvedZero)

public:
    TPSpriteFrame();
    static managed::Ref<TPSpriteFrame> Create(managed::Ref<managed::String> frameName,
                                              managed::Ref<managed::String> atlasName);

    managed::Ref<managed::String> frameName;  // the frame's key in its atlas
    managed::Ref<managed::String> atlasName;  // the atlas's name in the registry
    int32_t frameIndex = 0;                   // in the mesh component's atlas; 0 and -1: not looked up yet

    // Run time only. The name the sprite derived from atlasName (quality suffix stripped), and the text it was
    // derived from, so a frame change builds no string.
    managed::Ref<managed::String> derivedAtlasName;
    managed::Ref<managed::String> derivedFrom;
    // The frame name whose lookup gave index 0: a real 0 is not looked up again.
    managed::Ref<managed::String> resolvedZero;
};

// Whatever takes frames one by one.
class ITPFrameTarget
{
    VELMO_MEMBERS(ITPFrameTarget)
    VELMO_METHODS(AddFrame)

public:
    virtual ~ITPFrameTarget() = default;
    virtual void AddFrame(managed::Ref<TPSpriteFrame> frame) = 0;
};

class TPSprite : public VelmoEngine::MonoBehaviour, public ITPFrameTarget
{
    VELMO_SCRIPT("Game", TPSprite, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(ITPFrameTarget)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, preferredMeshTexture, meshTexture,
        parentAnimation, spriteName)
    VELMO_FIELDS(managed::kFieldPublic, frames)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, materials)
    VELMO_FIELDS(managed::kFieldPublic, pivotCenterX, pivotCenter, keepWidth, keepPosition, atlasPerFrame,
        followCollider, startFrame)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, parentSearched, colliderHalfHeight, alpha,
        tint)
    VELMO_FIELDS(0, lastMaterialName, lastMaterial, checkedSourceMesh, centredQuad)
    VELMO_METHODS(AddFrame, SetFrame, SetBaseUVs, Rebuild, Initialise, StoreColliderHeight, RefreshColor, SetColor,
        ColorOf, GetMeshTexture, GetParentAnimation, MaterialFor, GetShader, GetSpriteName, StripQualitySuffix,
        GetFrameTexture)

    using FrameList = managed::List<managed::Ref<TPSpriteFrame>>;
    using MaterialMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<VelmoEngine::Material>>;

    TPSprite();

    // Appends (the static sprite replaces entry 0).
    void AddFrame(managed::Ref<TPSpriteFrame> frame) override;
    // Shows frame index: UVs and texture through the mesh component, scale, position, name, tint. An index at or
    // beyond the count logs two errors and changes nothing; a negative one raises ArgumentOutOfRangeException.
    void SetFrame(int32_t index);
    void SetBaseUVs(managed::Ref<managed::Array<VelmoEngine::Vector2>> uvs);
    // The mesh made ready again, base UVs dropped, startFrame shown.
    void Rebuild();
    // Start-up: the preferred mesh component, and in play mode each entry's atlas and frame index.
    void Initialise();
    void StoreColliderHeight();
    void RefreshColor();
    void SetColor(VelmoEngine::Color color);
    // A component's material colour (main colour, else tint colour, else white).
    static VelmoEngine::Color ColorOf(managed::Ref<VelmoEngine::Component> component);

    managed::Ref<TPMeshTexture> GetMeshTexture();
    managed::Ref<TPBaseAnimation> GetParentAnimation();
    managed::Ref<VelmoEngine::Material> MaterialFor(managed::Ref<managed::String> atlasName);
    managed::Ref<VelmoEngine::Shader> GetShader();
    managed::Ref<managed::String> GetSpriteName() const { return spriteName; }
    // The text without a trailing high-quality suffix (a text of 4 characters or more).
    static managed::Ref<managed::String> StripQualitySuffix(managed::Ref<managed::String> text);
    // The frame of entry index in the mesh component's atlas (by index), or by name in the entry's atlas without
    // a mesh component.
    managed::Ref<TPAtlasTexture> GetFrameTexture(int32_t index);

    // Engine message: runs Initialise.
    void Start();

    // Fields, in declaration order.
    managed::Ref<TPMeshTextureVariantA> preferredMeshTexture;
    managed::Ref<TPMeshTexture> meshTexture;
    managed::Ref<TPBaseAnimation> parentAnimation;
    managed::Ref<managed::String> spriteName;
    managed::Ref<FrameList> frames;
    managed::Ref<MaterialMap> materials;
    bool pivotCenterX = false;
    bool pivotCenter = false;
    bool keepWidth = false;
    bool keepPosition = false;
    bool atlasPerFrame = false;
    bool followCollider = false;
    int32_t startFrame = 0;
    bool parentSearched = false;
    float colliderHalfHeight = 0.0f;
    float alpha = 1.0f;
    VelmoEngine::Color tint = VelmoEngine::Color::get_white();

private:
    // The atlas name of an entry as Initialise and SetFrame switch to it (quality suffix stripped when the mesh
    // component uses quality names); built once per entry text.
    managed::Ref<managed::String> EntryAtlasName(TPSpriteFrame& entry, TPMeshTexture& mesh);
    bool IsCentredQuad(TPMeshTexture& mesh);
    // GetParentAnimation with the sprite's transform at hand.
    managed::Ref<TPBaseAnimation> ParentAnimationOf(VelmoEngine::Transform& transform);
    void LogOutOfRange(int32_t index);

    // The last material asset loaded for an atlas name, so a frame change does not load it again.
    managed::Ref<managed::String> lastMaterialName;
    managed::Ref<VelmoEngine::Material> lastMaterial;
    // The source mesh whose name was last compared with the centred quad's, and the answer.
    managed::Ref<VelmoEngine::Object> checkedSourceMesh;
    bool centredQuad = false;
};

class TPStaticSprite : public TPSprite
{
    VELMO_SCRIPT("Game", TPStaticSprite, TPSprite)

    // Keeps one frame: replaces entry 0 when there is one.
    void AddFrame(managed::Ref<TPSpriteFrame> frame) override;
};

} // namespace Game
