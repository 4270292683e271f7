/*
 * Translates between the script types of a skinned renderer and the plainer ones its engine calls
 * take: object references become raw pointers, the quality enum an integer and the bounds a
 * pointer to a local. The script object holds no copy of these values.
 */
#include "ScriptApi/Rendering/SkinnedMeshRenderer.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/SkinnedMeshRendererCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;
using S = SkinnedMeshRenderer;

Ref<S::TransformArray> S::get_bones() { return As<TransformArray>(ec::SkinnedMeshRenderer_get_bones(this)); }
void S::set_bones(Ref<TransformArray> value) { ec::SkinnedMeshRenderer_set_bones(this, value.Get()); }
Ref<Transform> S::get_rootBone() { return As<Transform>(ec::SkinnedMeshRenderer_get_rootBone(this)); }
void S::set_rootBone(Ref<Transform> value) { ec::SkinnedMeshRenderer_set_rootBone(this, value.Get()); }
// The cast does not check the number: a value the enum doesn't name, such as 3, would come back as
// an unnamed SkinQuality.
SkinQuality S::get_quality() { return static_cast<SkinQuality>(ec::SkinnedMeshRenderer_get_quality(this)); }
void S::set_quality(SkinQuality value) { ec::SkinnedMeshRenderer_set_quality(this, static_cast<int32_t>(value)); }
Ref<Mesh> S::get_sharedMesh() { return As<Mesh>(ec::SkinnedMeshRenderer_get_sharedMesh(this)); }
void S::set_sharedMesh(Ref<Mesh> value) { ec::SkinnedMeshRenderer_set_sharedMesh(this, value.Get()); }
bool S::get_updateWhenOffscreen() { return ec::SkinnedMeshRenderer_get_updateWhenOffscreen(this); }
void S::set_updateWhenOffscreen(bool value) { ec::SkinnedMeshRenderer_set_updateWhenOffscreen(this, value); }

Bounds S::get_localBounds()
{
    // The engine writes its answer into this local, which is then returned by value.
    Bounds value;
    ec::SkinnedMeshRenderer_INTERNAL_get_localBounds(this, &value);
    return value;
}

// The address is that of the by-value parameter, so it is valid only until this call returns.
void S::set_localBounds(Bounds value) { ec::SkinnedMeshRenderer_INTERNAL_set_localBounds(this, &value); }
void S::BakeMesh(Ref<Mesh> mesh) { ec::SkinnedMeshRenderer_BakeMesh(this, mesh.Get()); }
float S::GetBlendShapeWeight(int32_t index) { return ec::SkinnedMeshRenderer_GetBlendShapeWeight(this, index); }

void S::SetBlendShapeWeight(int32_t index, float value)
{
    ec::SkinnedMeshRenderer_SetBlendShapeWeight(this, index, value);
}

void DeclareSkinnedMeshRenderer(managed::Image& image)
{
    // The enum's names are spelled out by hand, so a new SkinQuality value needs its own EnumValue
    // here.
    managed::ClassBuilder<SkinQuality>(image, kNs, "SkinQuality")
        .EnumValue("Auto", SkinQuality::Auto)
        .EnumValue("Bone1", SkinQuality::Bone1)
        .EnumValue("Bone2", SkinQuality::Bone2)
        .EnumValue("Bone4", SkinQuality::Bone4);
    managed::ClassBuilder<SkinnedMeshRenderer>(image, kNs, "SkinnedMeshRenderer", managed::kClassSealed)
        .Parent<Renderer>().Members();
}

} // namespace VelmoEngine
