/*
 * Maps a (name, class ID) pair to an object of the built-in resource file.
 * RegisterBuiltinResources turns the fixed rows into a sorted table with instance IDs and then
 * installs a hook, through which other modules reach GetResource. GetResource does a binary search
 * and dereferences the instance ID found. The single manager is created on first need and deleted
 * at clean-up, after the hook has been taken out. BuiltinResourceFileDescription works from the
 * fixed rows alone and needs no manager.
 */
#include "Runtime/Player/BuiltinResources.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// The engine's fixed class IDs: the table names classes that may not be built.
constexpr int kMaterial = 21;
constexpr int kTexture2D = 28;
constexpr int kMesh = 43;
constexpr int kShader = 48;
constexpr int kMonoBehaviour = 114;
constexpr int kMonoScript = 115;

struct BuiltinResourceRow
{
    // Not unique on its own: Arial.ttf stands for a material, a font and a texture, so a look-up
    // needs the class ID as well.
    const char* name;
    int classID;
    SInt32 localIdentifier;
};

// In registration order; the table sorts them.
constexpr BuiltinResourceRow kBuiltinResourceRows[] = {
    {"Internal-ErrorShader.shader", kShader, 17},
    {"Shadow-ScreenBlur.shader", kShader, 60},
    {"Camera-DepthTexture.shader", kShader, 61},
    {"Camera-DepthNormalTexture.shader", kShader, 62},
    {"Internal-PrePassLighting.shader", kShader, 63},
    {"Internal-PrePassCollectShadows.shader", kShader, 64},
    {"Internal-CombineDepthNormals.shader", kShader, 65},
    {"Internal-BlitCopy.shader", kShader, 66},
    {"Shadow-ScreenBlurRotated.shader", kShader, 67},
    {"Internal-Clear.shader", kShader, 68},
    {"Internal-Flare.shader", kShader, 102},
    {"Internal-Halo.shader", kShader, 105},
    {"Soft.psd", kTexture2D, 10001},
    {"Internal-GUITextureClip.shader", kShader, 9000},
    {"Internal-GUITextureClipText.shader", kShader, 9001},
    {"Internal-GUITexture.shader", kShader, 9002},
    {"Internal-GUITextureBlit.shader", kShader, 9003},
    {"Arial.ttf", kMaterial, 10100},
    {"Font.shader", kShader, 10101},
    {"Arial.ttf", kFontClassID, 10102},
    {"Arial.ttf", kTexture2D, 10103},
    {"Cube.fbx", kMesh, 10202},
    {"New-Cylinder.fbx", kMesh, 10206},
    {"New-Sphere.fbx", kMesh, 10207},
    {"New-Capsule.fbx", kMesh, 10208},
    {"New-Plane.fbx", kMesh, 10209},
    {"Quad.fbx", kMesh, 10210},
    {"icosphere.fbx", kMesh, 10211},
    {"icosahedron.fbx", kMesh, 10212},
    {"pyramid.fbx", kMesh, 10213},
    {"Sphere.fbx", kMesh, 10200},
    {"Cylinder.fbx", kMesh, 10203},
    {"Plane.fbx", kMesh, 10204},
    {"Capsule.fbx", kMesh, 10205},
    {"EscToExit_back.png", kTexture2D, 10401},
    {"EscToExit_text.png", kTexture2D, 10402},
    {"WarningSign.psd", kTexture2D, 10411},
    {"Sprites-Default.shader", kShader, 10753},
    {"Sprites-Default.mat", kMaterial, 10754},
    {"GameSkin/GameSkin.guiskin", kMonoBehaviour, 11000},
    {"GameSkin/box.png", kTexture2D, 11001},
    {"GameSkin/button active.png", kTexture2D, 11002},
    {"GameSkin/button hover.png", kTexture2D, 11003},
    {"GameSkin/button on hover.png", kTexture2D, 11004},
    {"GameSkin/button on.png", kTexture2D, 11005},
    {"GameSkin/button.png", kTexture2D, 11006},
    {"GameSkin/horizontal scrollbar thumb.png", kTexture2D, 11007},
    {"GameSkin/horizontal scrollbar.png", kTexture2D, 11008},
    {"GameSkin/horizontalslider.png", kTexture2D, 11009},
    {"GameSkin/slider thumb active.png", kTexture2D, 11010},
    {"GameSkin/slider thumb.png", kTexture2D, 11011},
    {"GameSkin/slidert humb hover.png", kTexture2D, 11012},
    {"GameSkin/toggle active.png", kTexture2D, 11013},
    {"GameSkin/toggle hover.png", kTexture2D, 11014},
    {"GameSkin/toggle on hover.png", kTexture2D, 11015},
    {"GameSkin/toggle on.png", kTexture2D, 11016},
    {"GameSkin/toggle on active.png", kTexture2D, 11017},
    {"GameSkin/toggle.png", kTexture2D, 11018},
    {"GameSkin/vertical scrollbar thumb.png", kTexture2D, 11019},
    {"GameSkin/vertical scrollbar.png", kTexture2D, 11020},
    {"GameSkin/verticalslider.png", kTexture2D, 11021},
    {"GameSkin/window on.png", kTexture2D, 11022},
    {"GameSkin/window.png", kTexture2D, 11023},
    {"GameSkin/textfield.png", kTexture2D, 11024},
    {"GameSkin/textfield on.png", kTexture2D, 11025},
    {"GameSkin/textfield hover.png", kTexture2D, 11026},
    {"DeveloperConsole", kMonoScript, 11998},
    {"UserAuthorizationDialog", kMonoScript, 11999},
    {"Terrain", kMonoScript, 12000},
    {"GUISkin", kMonoScript, 12001},
};

bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    // The class ID breaks ties between rows of one name. Registration and look-up must use this
    // same order, or the binary search misses rows.
    const int byName = std::strcmp(a.name, b.name);
    return byName != 0 ? byName < 0 : a.classID < b.classID;
}

// Looked up before the table is complete (graphics start-up asks for them early).
bool IsAvailableEarly(const char* name)
{
    return std::strcmp(name, "Internal-Halo.shader") == 0 || std::strcmp(name, "Internal-GUITexture.shader") == 0 ||
           std::strcmp(name, "Normal-Diffuse.shader") == 0;
}

BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

void CreateBuiltinResourceManager()
{
    // GetBuiltinResourceManager calls this as well, so whichever call comes first makes the
    // manager and later ones change nothing.
    if (s_BuiltinResourceManager == nullptr)
        s_BuiltinResourceManager = new BuiltinResourceManager();
}

void DestroyBuiltinResourceManager()
{
    // The hook has to go first. A look-up through it after the delete would call
    // GetBuiltinResourceManager and create a manager again after clean-up.
    UnregisterBuiltinResources();
    delete s_BuiltinResourceManager;
    s_BuiltinResourceManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegisterBuiltinResources(CreateBuiltinResourceManager, DestroyBuiltinResourceManager, 0);

class BuiltinResourceTableHooks final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        // The manager is fetched on each call, so this static object holds no pointer that could
        // outlive it.
        return GetBuiltinResourceManager().GetResource(classID, fileName);
    }
};
BuiltinResourceTableHooks s_BuiltinResourceHooks;
} // namespace

void BuiltinResourceManager::RegisterResources()
{
    m_ResourcePath = "Library/velmo default resources";
    m_AllResourcesAvailable = true;
    // Starting empty lets a repeated call rebuild the table instead of adding each row twice.
    m_Resources.clear();
    m_Resources.reserve(std::size(kBuiltinResourceRows));
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
    {
        // Only the ID is obtained here; the object is dereferenced later, in GetResource. Without
        // a persistent manager the ID is 0, yet the row stays in the table.
        const SInt32 instanceID =
            persistentManager != nullptr ? persistentManager->GetInstanceIDFromPathAndFileID(m_ResourcePath, row.localIdentifier) : 0;
        m_Resources.push_back(Resource{row.name, row.classID, row.localIdentifier, instanceID});
    }
    // GetResource relies on this order, so no look-up may come between filling and sorting.
    std::sort(m_Resources.begin(), m_Resources.end(), &ResourceLess);
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    if (name == nullptr || (!m_AllResourcesAvailable && !IsAvailableEarly(name)))
        return nullptr;
    // ResourceLess compares name and class ID only, so the two zeros have no effect on the search.
    const Resource key{name, classID, 0, 0};
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, &ResourceLess);
    // The search gives the first row not less than the key, which can be another row. Asking for
    // Quad.fbx as a shader (48) passes its mesh row (43) and lands on Shadow-ScreenBlur.shader, so
    // the name test turns it into null.
    if (found == m_Resources.end() || found->classID != classID || std::strcmp(found->name, name) != 0)
        return nullptr;
    Object* object = PPtr<Object>::Dereference(found->instanceID);
    // The row only says which class is expected; the object that was really loaded is checked too,
    // since callers may cast it to that class.
    if (object != nullptr && IsDerivedFromClassID(object->GetCachedClassID(), classID))
        return object;
    ErrorString(("The resource " + EngineString(name) + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

void BuiltinResourceManager::Clear()
{
    m_Resources.clear();
    m_ResourcePath.clear();
    // With the flag down, GetResource turns away most names until RegisterResources runs again.
    m_AllResourcesAvailable = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    CreateBuiltinResourceManager();
    return *s_BuiltinResourceManager;
}

void RegisterBuiltinResources()
{
    // Filled before the hook is installed, so a look-up through the hook finds the table complete.
    GetBuiltinResourceManager().RegisterResources();
    SetBuiltinResourceHooks(&s_BuiltinResourceHooks);
}

void UnregisterBuiltinResources()
{
    SetBuiltinResourceHooks(nullptr);
    // Tested directly, because GetBuiltinResourceManager would create a manager just to clear it.
    if (s_BuiltinResourceManager != nullptr)
        s_BuiltinResourceManager->Clear();
}

EngineString BuiltinResourceFileDescription()
{
    EngineString text = "{\"objects\": [";
    // Empty for the first object and a comma from then on, so the list has no trailing comma.
    const char* separator = "";
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
    {
        // Four rows pass: DeveloperConsole, UserAuthorizationDialog, Terrain and GUISkin.
        if (row.classID != kMonoScript)
            continue;
        // Names go into the JSON unescaped, so a script row's name must not contain quotes or
        // backslashes.
        text += FormatString("%s\n  {\"class\": \"MonoScript\", \"id\": %d, \"fields\": {\"m_Name\": \"%s\", "
                             "\"m_ClassName\": \"%s\", \"m_Namespace\": \"VelmoEngine\", "
                             "\"m_AssemblyName\": \"VelmoEngine.dll\"}}",
                             separator, row.localIdentifier, row.name, row.name);
        separator = ",";
    }
    return text + "]}\n";
}
