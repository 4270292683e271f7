#include "Game/Sprites/Atlas/TPMeshTexture.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/SkinnedMeshRenderer.h"

#include "Platform/Managed/ClassBuilder.h"

namespace Game {

using managed::Ref;
using managed::String;
using VelmoEngine::Mesh;

namespace {

bool MeshTextureHasText(const Ref<String>& text)
{
    return text && text->GetLength() != 0;
}

} // namespace

// ---- TPMeshTexture

void TPMeshTexture::Awake()
{
    TPTextureBase::Awake();
    if (MeshTextureHasText(frameName))
        ShowNamedFrame();
}

void TPMeshTexture::ShowNamedFrame()
{
    Ref<TPAtlasTexture> frame = GetFrame(frameName);
    if (frame)
        SetTexture(frame->get_atlas() ? frame->get_atlas()->get_texture() : Ref<VelmoEngine::Texture>());
    ApplyFrame(frame);
}

void TPMeshTexture::EditorUpdate()
{
    if (IsPlaying())
        return;
    if (IsNone(GetMesh()))
        ShowNamedFrame();
}

void TPMeshTexture::ShowFrameAt(int32_t index)
{
    Ref<TPAtlasTexture> frame = GetFrame(index);
    if (frame)
        SetTexture(frame->get_atlas() ? frame->get_atlas()->get_texture() : Ref<VelmoEngine::Texture>());
    ApplyFrame(frame);
}

int32_t TPMeshTexture::SetFrameName(Ref<String> name)
{
    frameName = name;
    frameIndex = GetFrameIndex(std::move(name));
    return frameIndex;
}

void TPMeshTexture::SetTexture(Ref<VelmoEngine::Texture> texture)
{
    if (!IsPlaying() || IsNone(texture))
        return;
    Ref<VelmoEngine::Renderer> renderer = GetComponent<VelmoEngine::Renderer>();
    if (!renderer)
        return;
    Ref<VelmoEngine::Material> material = renderer->get_material();
    if (material)
        material->set_mainTexture(std::move(texture));
}

// ---- TPSkinnedMeshTexture

void TPSkinnedMeshTexture::SetMesh(Ref<Mesh> mesh)
{
    if (Ref<VelmoEngine::SkinnedMeshRenderer> skinned = GetComponent<VelmoEngine::SkinnedMeshRenderer>())
        skinned->set_sharedMesh(std::move(mesh));
}

Ref<Mesh> TPSkinnedMeshTexture::GetMesh()
{
    Ref<VelmoEngine::SkinnedMeshRenderer> skinned = GetComponent<VelmoEngine::SkinnedMeshRenderer>();
    return skinned ? skinned->get_sharedMesh() : nullptr;
}

Ref<Mesh> TPSkinnedMeshTexture::GetSourceMesh()
{
    if (IsNone(sourceMesh))
        if (Ref<VelmoEngine::SkinnedMeshRenderer> skinned = GetComponent<VelmoEngine::SkinnedMeshRenderer>())
            sourceMesh = skinned->get_sharedMesh();
    return sourceMesh;
}

void TPSkinnedMeshTexture::Awake()
{
    TPMeshTexture::Awake();
}

void TPSkinnedMeshTexture::ShowNamedFrame()
{
    TPMeshTexture::ShowNamedFrame();
}

} // namespace Game
