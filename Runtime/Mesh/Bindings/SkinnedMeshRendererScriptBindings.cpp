// The "VelmoEngine.SkinnedMeshRenderer::..." calls: bones, root bone,
// quality, mesh, off-screen updates, local bounds, baking and blend-shape
// weights.
#include "Runtime/Mesh/Bindings/Internal/MeshBindingsSupport.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/SkinnedMeshRendererCalls.h"

namespace
{
using managed::Ref;
using ScriptTransformArray = managed::Array<Ref<VelmoEngine::Transform>>;

// Each binding in this file takes its renderer from here, so the script object is resolved anew on
// every call and the reference serves only that call.
SkinnedMeshRenderer& SkinnedReceiver(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<SkinnedMeshRenderer>(self);
}

// One element per bone reference, each the twin of the resolved bone (null
// when it does not resolve), set through the runtime's reference slots.
Ref<managed::Object> SkinnedMeshRenderer_get_bones(managed::Object* self)
{
    const dynamic_array<PPtr<Transform>>& bones = SkinnedReceiver(self).GetBones();
    // The array is sized from the bone list before it is filled. A bone that does not resolve
    // still takes up its slot, so index i in the script array is always bone i of the renderer.
    Ref<ScriptTransformArray> out = ScriptTransformArray::Create(int32_t(bones.size()));
    for (size_t i = 0; i < bones.size(); ++i)
        out->SetObjectAt(int32_t(i), TwinResult<VelmoEngine::Transform>(static_cast<Transform*>(bones[i])));
    return out;
}

// The elements' instance identifiers (0 for null); a null array clears the list.
void SkinnedMeshRenderer_set_bones(managed::Object* self, managed::Object* bones)
{
    // Resolved before the array is looked at, so a bad receiver is reported ahead of a bad array.
    SkinnedMeshRenderer& renderer = SkinnedReceiver(self);
    dynamic_array<PPtr<Transform>> list(kMemTempAlloc);
    // The cast gives null both for a null argument and for an object that is not an array. Either
    // way the list stays empty and the call goes on.
    if (auto* array = dynamic_cast<managed::ArrayBase*>(bones))
    {
        // Checked before anything reaches the renderer, so an array of plain values raises and
        // leaves the bones as they were.
        if (!array->HoldsReferences())
            meshbindings::RaiseWrongArrayElement();
        // Sized first and then filled by index, so null elements keep their place: {A, null, B}
        // becomes three entries, the identifiers of A, 0 and B, with B still at index 2.
        list.resize_initialized(size_t(array->GetLength()));
        for (int32_t i = 0; i < array->GetLength(); ++i)
            list[size_t(i)] = PPtr<Transform>(meshbindings::ReferenceArgument(array->GetObjectAt(i).Get()));
    }
    // One call hands over the whole list, so the old bones are replaced and not merged with the
    // new ones.
    renderer.SetBones(list);
}

Ref<managed::Object> SkinnedMeshRenderer_get_rootBone(managed::Object* self)
{
    return TwinResult(static_cast<Transform*>(SkinnedReceiver(self).GetRootBone()));
}

void SkinnedMeshRenderer_set_rootBone(managed::Object* self, managed::Object* bone)
{
    SkinnedMeshRenderer& renderer = SkinnedReceiver(self);
    // This conversion lets null through, unlike the one for the receiver, so a script can assign
    // null and the renderer gets an empty reference. The bone is resolved here, while set_bones
    // stores identifiers.
    Transform* transform = ScriptingObjectToObject<Transform>(bone);
    renderer.SetRootBone(PPtr<Transform>(transform));
}

int32_t SkinnedMeshRenderer_get_quality(managed::Object* self) { return SkinnedReceiver(self).GetQuality(); }
void SkinnedMeshRenderer_set_quality(managed::Object* self, int32_t quality) { SkinnedReceiver(self).SetQuality(quality); }

Ref<managed::Object> SkinnedMeshRenderer_get_sharedMesh(managed::Object* self)
{
    return TwinResult(SkinnedReceiver(self).GetMesh());
}

void SkinnedMeshRenderer_set_sharedMesh(managed::Object* self, managed::Object* mesh)
{
    // A null script reference is allowed here and reaches SetMesh as a null pointer.
    SkinnedReceiver(self).SetMesh(ScriptingObjectToObject<Mesh>(mesh));
}

bool SkinnedMeshRenderer_get_updateWhenOffscreen(managed::Object* self)
{
    return SkinnedReceiver(self).GetUpdateWhenOffscreen();
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(managed::Object* self, bool value)
{
    SkinnedReceiver(self).SetUpdateWhenOffscreen(value);
}

void SkinnedMeshRenderer_INTERNAL_get_localBounds(managed::Object* self, VelmoEngine::Bounds* value)
{
    const AABB bounds = SkinnedReceiver(self).GetLocalAABB();
    // The receiver has been read by now, so a bad renderer is reported before a null output
    // pointer.
    VelmoEngine::Bounds& out = *CheckNotNull(value);
    // Both sides hold a centre and half sizes, so the numbers go over unscaled: an x range from 0
    // to 2 is centre 1 and extent 1, not 2.
    out.center = VelmoEngine::Vector3(bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z);
    out.extents = VelmoEngine::Vector3(bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z);
}

void SkinnedMeshRenderer_INTERNAL_set_localBounds(managed::Object* self, const VelmoEngine::Bounds* value)
{
    SkinnedMeshRenderer& renderer = SkinnedReceiver(self);
    // Both arguments are checked before SetLocalAABB, so a call that raises leaves the bounds
    // unchanged.
    const VelmoEngine::Bounds& in = *CheckNotNull(value);
    renderer.SetLocalAABB(AABB(Vector3f(in.center.x, in.center.y, in.center.z),
                               Vector3f(in.extents.x, in.extents.y, in.extents.z)));
}

void SkinnedMeshRenderer_BakeMesh(managed::Object* self, managed::Object* mesh)
{
    SkinnedMeshRenderer& renderer = SkinnedReceiver(self);
    // The checked conversion is used for the argument too: baking writes into a mesh that must
    // already exist, so null is refused here although set_sharedMesh accepts it.
    renderer.BakeMesh(ScriptingObjectToObjectChecked<Mesh>(mesh));
}

float SkinnedMeshRenderer_GetBlendShapeWeight(managed::Object* self, int32_t index)
{
    // The index goes on as it came, negative values included; what an index out of range does is
    // up to the renderer.
    return SkinnedReceiver(self).GetBlendShapeWeight(index);
}

void SkinnedMeshRenderer_SetBlendShapeWeight(managed::Object* self, int32_t index, float weight)
{
    SkinnedReceiver(self).SetBlendShapeWeight(index, weight);
}
} // namespace

namespace meshbindings
{
// The tests look up every row of kSkinnedMeshRendererCalls by name and compare its signature with
// the registered one. A new call therefore needs its row, its function and its line here together.
void RegisterSkinnedMeshRendererCalls()
{
    VELMO_BIND(SkinnedMeshRenderer, get_bones, &SkinnedMeshRenderer_get_bones);
    VELMO_BIND(SkinnedMeshRenderer, set_bones, &SkinnedMeshRenderer_set_bones);
    VELMO_BIND(SkinnedMeshRenderer, get_rootBone, &SkinnedMeshRenderer_get_rootBone);
    VELMO_BIND(SkinnedMeshRenderer, set_rootBone, &SkinnedMeshRenderer_set_rootBone);
    VELMO_BIND(SkinnedMeshRenderer, get_quality, &SkinnedMeshRenderer_get_quality);
    VELMO_BIND(SkinnedMeshRenderer, set_quality, &SkinnedMeshRenderer_set_quality);
    VELMO_BIND(SkinnedMeshRenderer, get_sharedMesh, &SkinnedMeshRenderer_get_sharedMesh);
    VELMO_BIND(SkinnedMeshRenderer, set_sharedMesh, &SkinnedMeshRenderer_set_sharedMesh);
    VELMO_BIND(SkinnedMeshRenderer, get_updateWhenOffscreen, &SkinnedMeshRenderer_get_updateWhenOffscreen);
    VELMO_BIND(SkinnedMeshRenderer, set_updateWhenOffscreen, &SkinnedMeshRenderer_set_updateWhenOffscreen);
    // The INTERNAL_ prefix is part of the registered name, so it must stay in both bounds lines.
    VELMO_BIND(SkinnedMeshRenderer, INTERNAL_get_localBounds, &SkinnedMeshRenderer_INTERNAL_get_localBounds);
    VELMO_BIND(SkinnedMeshRenderer, INTERNAL_set_localBounds, &SkinnedMeshRenderer_INTERNAL_set_localBounds);
    VELMO_BIND(SkinnedMeshRenderer, BakeMesh, &SkinnedMeshRenderer_BakeMesh);
    VELMO_BIND(SkinnedMeshRenderer, GetBlendShapeWeight, &SkinnedMeshRenderer_GetBlendShapeWeight);
    VELMO_BIND(SkinnedMeshRenderer, SetBlendShapeWeight, &SkinnedMeshRenderer_SetBlendShapeWeight);
}
} // namespace meshbindings
