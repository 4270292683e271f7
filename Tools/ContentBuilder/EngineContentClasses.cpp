// The engine classes whose field lists the content builder runs: one line
// per class, with the header that holds its Transfer template (and the
// headers of the classes its references name, when that one does not include
// them: a reference's class name checks what it may name).
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Internal/ContentAnimation.h"
#include "Tools/ContentBuilder/Internal/ContentAudio.h"
#include "Tools/ContentBuilder/Internal/ContentCameraClasses.h"
#include "Tools/ContentBuilder/Internal/ContentMeshes.h"
#include "Tools/ContentBuilder/Internal/ContentNavigation.h"
#include "Tools/ContentBuilder/Internal/ContentRenderers.h"
#include "Tools/ContentBuilder/Internal/ContentTagManager.h"

void RegisterEngineContentClasses()
{
    RegisterContentClass<GameObject>();
    RegisterContentClass<Component>();
    RegisterContentClass<Transform>();
    RegisterContentClass<TimeManager>();
    RegisterContentClass<InputManager>();
    RegisterContentClass<DelayedCallManager>();
    RegisterContentClass<MonoManager>();
    RegisterContentClass<MonoScript>();
    RegisterContentClass<TextAsset>();
    RegisterContentClass<PlayerSettings>();
    RegisterContentClass<QualitySettings>();
    RegisterContentClass<MasterServerInterface>();
    RegisterContentClass<GraphicsSettings>();
    RegisterContentClass<HaloManager>();
    RegisterContentCameraClasses();
    RegisterContentClass<SceneSettings>();
    RegisterContentClass<AudioManager>();
    RegisterContentClass<ScriptMapper>();
    RegisterContentClass<Shader>();
    RegisterContentClass<Material>();
    RegisterContentClass<NavMeshLayers>();
    RegisterContentClass<PhysicsManager>();
    RegisterContentClass<Rigidbody>();
    RegisterContentClass<BoxCollider>();
    RegisterContentClass<Physics2DSettings>();
    RegisterContentClass<PhysicsMaterial2D>();
    RegisterContentClass<Rigidbody2D>();
    RegisterContentClass<BoxCollider2D>();
    RegisterContentClass<CircleCollider2D>();
    RegisterContentClass<EdgeCollider2D>();
    RegisterContentClass<PolygonCollider2D>();
    RegisterContentClass<BuildSettings>();
    RegisterContentClass<PreloadData>();
    RegisterContentClass<ResourceManager>();
    RegisterContentClass<AssetBundle>();
    RegisterContentClass<Texture2D>();
    RegisterContentClass<Cubemap>();
    RegisterContentClass<Texture3D>();
    RegisterContentClass<RenderTexture>();
    RegisterContentClass<LightmapSettings>();
    RegisterContentClass<Font>();
    RegisterContentClass<TextMesh>();
    // Meshes have a text form of their own, built through their setters.
    RegisterContentMeshClass();
    RegisterContentRendererClasses();
    RegisterContentTagManagerClass();
    // The audio module's classes (clips may take their bytes from a sound file).
    RegisterContentAudioClasses();
    RegisterContentAnimationClasses();
    RegisterContentNavigationClasses();
}
