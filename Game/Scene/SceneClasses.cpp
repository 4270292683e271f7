/*
 * Registers the scene scripts and the mesh batch entry in the managed image it is given.
 */
#include "Game/Level/GameImage.h"

#include "Game/Scene/MeshBatcher.h"
#include "Game/Scene/SceneComponents.h"
#include "Game/Scene/ScreenDragHelper.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

void DeclareSceneClasses(managed::Image& image)
{
    managed::DeclareScriptClasses<DestroyOnEvent, PluginMessageLogger, KeepWorldRotation, PulsingMaterial,
                                  HighResTexture>(image);
    // The entry is a plain managed object and no script component, so it is declared through its
    // own builder, as sealed.
    managed::ClassBuilder<MeshBatchEntry>(image, "Game", "MeshBatchEntry", managed::kClassSealed).Members();
    managed::DeclareScriptClasses<MeshBatcher, MeshBatchMember, ScreenDragHelper>(image);
}

} // namespace Game
