#pragma once

// The renderer that deforms its mesh by bones and blend shapes each frame: bones, root bone, quality, mesh,
// off-screen updates, local bounds, baking and blend-shape weights, all the engine's (SkinnedMeshRendererCalls.h).
// Made through GameObject.AddComponent (its constructor does nothing).

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// Bones per vertex the renderer skins with (0: the quality settings decide).
enum class SkinQuality : int32_t
{
    Auto = 0,
    Bone1 = 1,
    Bone2 = 2,
    Bone4 = 4,
};

class SkinnedMeshRenderer : public Renderer
{
    VELMO_MEMBERS(SkinnedMeshRenderer)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_PROPERTIES(bones, rootBone, quality, localBounds, sharedMesh, updateWhenOffscreen, skinNormals)
    VELMO_METHODS(BakeMesh, GetBlendShapeWeight, SetBlendShapeWeight)

public:
    using TransformArray = managed::Array<managed::Ref<Transform>>;

    void Ctor() {}

    // One transform per bind pose; an element that is gone reads as null.
    managed::Ref<TransformArray> get_bones();
    // A null array clears the bones.
    void set_bones(managed::Ref<TransformArray> value);
    managed::Ref<Transform> get_rootBone();
    void set_rootBone(managed::Ref<Transform> value);
    SkinQuality get_quality();
    void set_quality(SkinQuality value);
    managed::Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(managed::Ref<Mesh> value);
    bool get_updateWhenOffscreen();
    void set_updateWhenOffscreen(bool value);
    // Kept for old scripts: always true, setting changes nothing.
    bool get_skinNormals() { return true; }
    void set_skinNormals(bool) {}
    Bounds get_localBounds();
    void set_localBounds(Bounds value);
    // Writes the current deformed mesh into mesh (NullReferenceException for null).
    void BakeMesh(managed::Ref<Mesh> mesh);
    float GetBlendShapeWeight(int32_t index);
    void SetBlendShapeWeight(int32_t index, float value);
};

} // namespace VelmoEngine
