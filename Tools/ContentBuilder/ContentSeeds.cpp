// The fuzzer's seed corpus: small valid files that reach every part of the
// reader (header, table, externals, object streams, references).
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Internal/ContentAnimation.h"
#include "Tools/ContentBuilder/Internal/ContentAnimatorClips.h"
#include "Tools/ContentBuilder/Internal/ContentMeshes.h"
#include "Tools/ContentBuilder/Internal/ContentTextures.h"

namespace
{
bool WriteSeed(const EngineString& folder, const char* name, const std::vector<UInt8>& bytes, int& count)
{
    if (bytes.empty())
        return false;
    if (!WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), AppendPathName(folder, name)))
        return false;
    ++count;
    return true;
}
} // namespace

int WriteSerializedFileSeeds(const EngineString& folder)
{
    if (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
        return 0;
    int count = 0;
    std::vector<UInt8> bytes;

    BuildSerializedFileInMemory("{\"objects\": []}", bytes);
    WriteSeed(folder, "empty.assets", bytes, count);

    // Raw objects of several classes, a destroyed entry and externals.
    BuildSerializedFileInMemory(R"({
        "externals": ["sharedassets0.assets", {"path": "level1", "type": 3, "guid": "00112233445566778899aabbccddeeff"}],
        "objects": [
            {"class": 1, "id": 1, "data": "00000000 00000000 03000000 41626300 0000 01"},
            {"class": 2, "id": 2, "data": "00000000 01000000"},
            {"class": 1012, "id": 5, "data": "01000000 02000000"},
            {"class": 2, "id": 9, "destroyed": true, "data": "00000000 00000000"}
        ]})",
                                bytes);
    WriteSeed(folder, "raw-objects.assets", bytes, count);

    // Live game objects with components referring to each other.
    if (FindClassInfo(GameObject::kClassID) != nullptr && FindClassInfo(Component::kClassID) != nullptr)
    {
        GameObject* gameObject = static_cast<GameObject*>(ProduceObject(GameObject::kClassID, 0, kMemBaseObject, 0));
        Component* first = static_cast<Component*>(ProduceObject(Component::kClassID, 0, kMemBaseObject, 0));
        Component* second = static_cast<Component*>(ProduceObject(Component::kClassID, 0, kMemBaseObject, 0));
        if (gameObject != nullptr && first != nullptr && second != nullptr)
        {
            gameObject->Reset();
            gameObject->SetName("Seed");
            gameObject->AttachComponentQuiet(*first);
            gameObject->AttachComponentQuiet(*second);
            BuildSerializedFileFromObjects({{1, gameObject}, {2, first}, {4, second}}, {"other.assets"}, bytes);
            WriteSeed(folder, "game-object.assets", bytes, count);
        }
        // Components first: they leave the game object's list without it.
        DeleteObject(first);
        DeleteObject(second);
        DeleteObject(gameObject);
    }
    // Textures and the lightmap settings that name them.
    for (const ContentSeedFile& seed : MakeTextureSeedFiles())
        WriteSeed(folder, seed.name, seed.bytes, count);
    // Meshes, plain and compressed.
    for (const ContentSeedFile& seed : MakeMeshSeedFiles())
        WriteSeed(folder, seed.name, seed.bytes, count);
    // Scene settings with occlusion data over two objects, one naming a renderer of another file.
    if (HasContentClassFunctions(kSceneSettingsClassID) && BuildSerializedFileInMemory(R"({
        "externals": ["level0"],
        "objects": [{"class": "SceneSettings", "id": 1, "occlusion": {"objects": [
            {"renderer": {"file": 1, "id": 4}, "min": {"x": -1, "y": -1, "z": -1}, "max": {"x": 1, "y": 1, "z": 1}},
            {"renderer": null, "min": {"x": 2, "y": 0, "z": 0}, "max": {"x": 3, "y": 1, "z": 1}}]}}]})",
                                                                                       bytes))
        WriteSeed(folder, "scene-settings.assets", bytes, count);
    // Audio: a clip over a few bytes and a game object with a listener, a source of it behind a low-pass filter
    // (curves of one and two keys) and a reverb zone.
    if (HasContentClassFunctions(kAudioClipClassID) && BuildSerializedFileInMemory(R"({"objects": [
        {"class": "AudioClip", "id": 1, "fields": {"m_Name": "tone", "m_Type": 20, "m_3D": false,
          "m_AudioData": [82, 73, 70, 70, 4, 0, 0, 0, 87, 65, 86, 69]}},
        {"class": "GameObject", "id": 2, "fields": {"m_Name": "Speaker", "m_Component": [[4, 3], [81, 4], [82, 5],
          [169, 6], [167, 7]]}},
        {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
        {"class": "AudioListener", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1}},
        {"class": "AudioSource", "id": 5, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_audioClip": 1,
          "rolloffMode": 2}},
        {"class": "AudioLowPassFilter", "id": 6, "fields": {"m_GameObject": 2, "m_Enabled": 1,
          "lowpassLevelCustomCurve": {"m_Curve": [{"time": 0, "value": 1}, {"time": 1, "value": 0.5}]}}},
        {"class": "AudioReverbZone", "id": 7, "fields": {"m_GameObject": 2, "m_Enabled": 1}}]})",
                                                                                      bytes))
        WriteSeed(folder, "audio.assets", bytes, count);
    // Animation: a game object with an Animation over two clips, one plain (position, scale, float and
    // object-reference curves, events) and one whose rotation curves are stored compressed.
    if (HasContentClassFunctions(kAnimationClipClassID) && HasContentClassFunctions(kAnimationClassID))
    {
        if (BuildSerializedFileInMemory(ContentAnimationSeedDescription(), bytes))
            WriteSeed(folder, "animation.assets", bytes, count);
    }
    // Animator: a controller of three layers (every parameter type, a clip state, a 1D tree holding a simple
    // directional one, a freeform tree, every condition mode, exit times, an any-state transition), the Animator
    // clips it plays and an Animator on a game object.
    if (HasContentClassFunctions(kAnimatorControllerClassID) && HasContentClassFunctions(kAnimatorClassID) &&
        BuildSerializedFileInMemory(ContentAnimatorSeedDescription(), bytes))
        WriteSeed(folder, "animator.assets", bytes, count);
    // Particles: a looping fountain (rate and a burst, a cone, colour and size over lifetime, world collision with
    // messages) whose sub-emitter is a second system, and its renderer.
    if (HasContentClassFunctions(kParticleSystemClassID) && BuildSerializedFileInMemory(R"({"objects": [
        {"class": "GameObject", "id": 1, "fields": {"m_Name": "Fountain", "m_Component": [[4, 2], [198, 3], [199, 4]]}},
        {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}},
        {"class": "ParticleSystem", "id": 3, "fields": {"m_GameObject": 1, "randomSeed": 42,
          "InitialModule": {"gravityModifier": 1, "startSize": {"minMaxState": 3, "scalar": 0.5}},
          "ShapeModule": {"type": 4, "angle": 15},
          "EmissionModule": {"rate": {"scalar": 30}, "m_BurstCount": 2, "time0": 0, "cnt0": 40, "time1": 1},
          "ColorModule": {"enabled": true, "gradient": {"minMaxState": 1}},
          "SizeModule": {"enabled": true, "curve": {"minMaxState": 1, "maxCurve": {"m_Curve": [
            {"time": 0, "value": 0.5}, {"time": 0.5, "value": 2}, {"time": 1, "value": 1}]}}},
          "UVModule": {"enabled": true, "tilesX": 4, "tilesY": 2},
          "CollisionModule": {"enabled": true, "type": 1, "quality": 1, "collisionMessages": true},
          "SubModule": {"enabled": true, "subEmitterDeath": 7}}},
        {"class": "ParticleSystemRenderer", "id": 4, "fields": {"m_GameObject": 1, "m_Enabled": true}},
        {"class": "GameObject", "id": 5, "fields": {"m_Name": "Spark", "m_Component": [[4, 6], [198, 7]]}},
        {"class": "Transform", "id": 6, "fields": {"m_GameObject": 5, "m_Father": 2}},
        {"class": "ParticleSystem", "id": 7, "fields": {"m_GameObject": 5, "looping": false}}]})",
                                                                                              bytes))
        WriteSeed(folder, "particles.assets", bytes, count);
    // Navigation: settings naming a two-tile grid mesh, and a game object with an agent, an obstacle and an
    // off-mesh link between two child transforms.
    if (HasContentClassFunctions(kNavMeshClassID) && HasContentClassFunctions(kOffMeshLinkClassID) &&
        BuildSerializedFileInMemory(R"({"objects": [
        {"class": "NavMeshSettings", "id": 1, "fields": {"m_NavMesh": 2}},
        {"class": "NavMesh", "id": 2, "fields": {"m_Name": "Seed", "m_MeshData": {"grid": {"cells": [4, 2],
          "cellsPerTile": 2, "blocked": [{"x": 1, "z": 1}]}}}},
        {"class": "GameObject", "id": 3, "fields": {"m_Name": "Walker", "m_Component": [[4, 4], [195, 5], [208, 6],
          [191, 7]]}},
        {"class": "Transform", "id": 4, "fields": {"m_GameObject": 3, "m_Children": [9, 11]}},
        {"class": "NavMeshAgent", "id": 5, "fields": {"m_GameObject": 3, "m_Enabled": 1}},
        {"class": "NavMeshObstacle", "id": 6, "fields": {"m_GameObject": 3, "m_Enabled": 1, "m_Carve": true}},
        {"class": "OffMeshLink", "id": 7, "fields": {"m_GameObject": 3, "m_Enabled": 1, "m_Start": 9, "m_End": 11}},
        {"class": "GameObject", "id": 8, "fields": {"m_Name": "Start", "m_Component": [[4, 9]]}},
        {"class": "Transform", "id": 9, "fields": {"m_GameObject": 8, "m_Father": 4}},
        {"class": "GameObject", "id": 10, "fields": {"m_Name": "End", "m_Component": [[4, 11]]}},
        {"class": "Transform", "id": 11, "fields": {"m_GameObject": 10, "m_Father": 4}}]})",
                                    bytes))
        WriteSeed(folder, "navigation.assets", bytes, count);
    return count;
}
