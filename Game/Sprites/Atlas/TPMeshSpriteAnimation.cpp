#include "Game/Sprites/Atlas/TPMeshSpriteAnimation.h"

#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/Atlas/TPUtils.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/ClassBuilder.h"

namespace Game {

using managed::Ref;

TPMeshSpriteAnimation::TPMeshSpriteAnimation() : frames(managed::New<FrameList>()) {}

TPMeshSpriteAnimation::~TPMeshSpriteAnimation() = default;

void TPMeshSpriteAnimation::AddFrame(Ref<TPSpriteFrame> frame)
{
    if (!frames)
        frames = managed::New<FrameList>();
    frames->Add(std::move(frame));
}

int32_t TPMeshSpriteAnimation::LastFrameIndex()
{
    return (frames ? frames->GetCount() : 0) - 1;
}

void TPMeshSpriteAnimation::ClearFrames()
{
    frames = managed::New<FrameList>();
}

void TPMeshSpriteAnimation::ShowFrame(int32_t i)
{
    Ref<VelmoEngine::Renderer> renderer = GetComponent<VelmoEngine::Renderer>();
    if (!frames || frames->GetCount() == 0)
    {
        if (renderer)
            renderer->set_material(nullptr);
        return;
    }
    const Ref<TPSpriteFrame> entry = (*frames)[i];
    if (!entry)
        managed::RaiseNullReference();
    Ref<TPMeshTexture> mesh = GetMeshTexture();
    if (!mesh)
        managed::RaiseNullReference();
    // Written directly: the atlas bound in play stays (the material follows the entry).
    mesh->atlasName = entry->atlasName;
    mesh->frameName = entry->frameName;
    if (renderer)
        renderer->set_material(TPUtils::LoadMaterial(entry->atlasName));
    mesh->ShowNamedFrame();
}

Ref<TPMeshTexture> TPMeshSpriteAnimation::GetMeshTexture()
{
    if (!meshTexture)
    {
        meshTexture = GetComponent<TPMeshTexture>();
        if (!meshTexture)
            if (Ref<VelmoEngine::GameObject> object = get_gameObject())
                meshTexture = object->AddComponent<TPMeshTexture>();
    }
    return meshTexture;
}

} // namespace Game
