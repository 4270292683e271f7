#include "Game/Sprites/Atlas/TPMeshTextureSwitcher.h"

#include "Game/Sprites/Atlas/TPUtils.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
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

// TPFrameNameTable.

const Ref<TPFrameNameTable::Table>& TPFrameNameTable::GetTable()
{
    if (!table)
    {
        table = managed::New<Table>();
        // Kept past static destruction: nothing is released while the process ends.
        static Ref<Table>* const s_KeptTable = new Ref<Table>(table);
        (void)s_KeptTable;
    }
    return table;
}

void TPFrameNameTable::Set(Ref<String> key, Ref<String> atlasName)
{
    if (!key)
        managed::Raise(managed::New<managed::ArgumentNullException>("TPFrameNameTable.Set: the key is null"));
    GetTable()->Set(std::move(key), atlasName ? std::move(atlasName) : ""_s);
}

Ref<String> TPFrameNameTable::Get(Ref<String> key)
{
    Ref<String> name;
    if (key && GetTable()->TryGetValue(key, name) && name)
        return name;
    return ""_s;
}

// TPMeshTextureSwitcher.

Ref<TPMeshTexture> TPMeshTextureSwitcher::GetMeshTexture()
{
    if (!meshTexture)
        meshTexture = get_gameObject()->GetComponent<TPMeshTexture>();
    return meshTexture;
}

TPMeshTexture& TPMeshTextureSwitcher::RequireMeshTexture(const char* caller)
{
    Ref<TPMeshTexture> mesh = GetMeshTexture();
    if (!mesh)
        managed::Raise(managed::New<managed::NullReferenceException>(std::string("TPMeshTextureSwitcher.") + caller +
                                                                     ": the object has no TPMeshTexture"));
    return *mesh;
}

void TPMeshTextureSwitcher::SelectAtlasByKey(Ref<String> key)
{
    TPMeshTexture& mesh = RequireMeshTexture("SelectAtlasByKey");
    Ref<String> name = TPFrameNameTable::Get(std::move(key));
    mesh.atlasName = name;
    if (!loadMaterial)
        return;
    Ref<VelmoEngine::Material> material = TPUtils::LoadMaterial(name);
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(get_renderer());
    if (!renderer)
    {
        VelmoEngine::Debug::LogError("TPMeshTextureSwitcher.SelectAtlasByKey: the object has no renderer for the "
                                     "atlas's material");
        return;
    }
    if (renderer->get_sharedMaterial() != material)
        renderer->set_sharedMaterial(material);
}

void TPMeshTextureSwitcher::SelectFrame(Ref<String> frameName)
{
    TPMeshTexture& mesh = RequireMeshTexture("SelectFrame");
    mesh.frameName = std::move(frameName);
    mesh.Refresh();
}

void DeclareFrameSwitching(managed::Image& image)
{
    TPFrameNameTable::GetTable();
    using N = TPFrameNameTable;
    managed::ClassBuilder<N>(image, kSpritesNamespace, "TPFrameNameTable", managed::kClassSealed).Members();
    managed::DeclareScriptClasses<TPMeshTextureSwitcher>(image);
}

} // namespace Game
