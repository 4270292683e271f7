/*
 * Drives a sprite drawn as a mesh of quads: it finds the texture, material, mesh, camera and touch
 * picker, uploads the geometry and answers the engine's messages. Most of it splits on whether the
 * application is playing. In play, material and mesh come from the object's renderer and mesh
 * filter; otherwise they are resources loaded by the object's name, cached in fields and assigned
 * as the shared ones. Enabling commits the fitted vertices, Start picks the texture for the
 * quality level and lays out again if the camera's aspect asks for it, and destruction drops the
 * texture. The full mesh upload saves normals that the lighter vertex upload puts back.
 */
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "Game/Core/Quality.h"
#include "Game/Sprites/MeshSprites/MeshImage.h"
#include "Game/Sprites/MeshSprites/MeshSprite.h"
#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"

#include <cmath>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace {

// The object's name as text for a log line ("" without one).
std::string MeshSpriteObjectName(VelmoEngine::Component& component)
{
    Ref<VelmoEngine::GameObject> go = component.get_gameObject();
    if (!go)
        return {};
    return Utf8(go->get_name());
}

// Null and empty count as the same text, so a missing name can be compared without a check at the
// caller.
bool MeshSpriteSameText(const Ref<String>& a, const Ref<String>& b)
{
    const std::u16string empty;
    return (a ? a->GetChars() : empty) == (b ? b->GetChars() : empty);
}

// Uses the engine's inequality operator instead of comparing pointers, so the setters and the
// shared assignments below judge by one rule.
bool MeshSpriteDiffers(VelmoEngine::Object* a, VelmoEngine::Object* b)
{
    return VelmoEngine::Object::op_Inequality(a, b);
}

} // namespace

// ----- ScreenSizeTable

ScreenSizeTable::ScreenSizeTable()
    : phoneSize(320.0f, 480.0f),
      phoneRetinaSize(640.0f, 960.0f),
      phoneTallSize(640.0f, 1136.0f),
      tabletSize(768.0f, 1024.0f),
      tabletRetinaSize(1536.0f, 2048.0f)
{
}

// Resets only the kind; size and extra keep their last values. The result is 0 in every case.
int32_t ScreenSizeTable::Clear()
{
    kind = 0;
    return 0;
}

// Kind 0 zeroes both vectors, while kinds 1 to 5 set size and leave extra as it was. The kinds do
// not follow size order: with the constructor's values 1 gives 640 by 960 and 2 gives 320 by 480.
void ScreenSizeTable::Select(int32_t newKind)
{
    switch (newKind)
    {
    case 0:
        size = Vector2(0.0f, 0.0f);
        extra = Vector2(0.0f, 0.0f);
        break;
    case 1:
        size = phoneRetinaSize;
        break;
    case 2:
        size = phoneSize;
        break;
    case 3:
        size = phoneTallSize;
        break;
    case 4:
        size = tabletSize;
        break;
    case 5:
        size = tabletRetinaSize;
        break;
    default:
        // Returns before kind is stored, so an unknown kind leaves the previous selection whole.
        VelmoEngine::Debug::LogError(std::string(SpriteStrings::kBadScreenKindError) + std::to_string(newKind));
        return;
    }
    kind = newKind;
}

// ----- MeshSpriteBase

MeshSpriteBase::MeshSpriteBase()
    : screenSizes(managed::New<ScreenSizeTable>()), referenceResolution(640.0f, 960.0f)
{
}

MeshSpriteBase::~MeshSpriteBase() = default;

bool MeshSpriteBase::HasRenderer()
{
    Ref<VelmoEngine::Component> renderer = get_renderer();
    return IsSome(renderer);
}

// Looks the filter up anew on each call. One that counts as none comes back as a plain null
// reference, which lets callers test it with a simple !.
Ref<VelmoEngine::MeshFilter> MeshSpriteBase::FindMeshFilter()
{
    Ref<VelmoEngine::MeshFilter> filter =
        VelmoEngine::As<VelmoEngine::MeshFilter>(GetComponent(Str(SpriteStrings::kMeshFilterClassName)));
    return IsNone(filter) ? Ref<VelmoEngine::MeshFilter>() : filter;
}

// ----- Virtual operations

void MeshSpriteBase::CommitLayout()
{
    AdoptVertices(fittedVertices);
    // Lowered after the vertices are adopted, so an exception in between leaves the layout
    // pending.
    layoutPending = false;
}

void MeshSpriteBase::LoadMaterialByName()
{
    const std::string name = MeshSpriteObjectName(*this);
    Ref<String> objectName = get_gameObject() ? get_gameObject()->get_name() : Ref<String>();
    // The field is overwritten even when nothing is found. It is then none, so the next read of
    // the material outside play searches and logs again.
    material = VelmoEngine::As<VelmoEngine::Material>(VelmoEngine::Resources::Load(
        SpriteStrings::kSpriteMaterialPrefix + objectName, managed::TypeOf<VelmoEngine::Material>()));
    if (IsNone(material))
        VelmoEngine::Debug::Log(std::string(SpriteStrings::kNoSpriteMaterialLog) + name);
}

void MeshSpriteBase::ClearDirty()
{
    dirty = false;
}

// Takes the first vertex as a corner of a rectangle centred on the origin and doubles its
// distances: (-50, 30, 0) gives (100, 60, 0). Other vertices are not looked at, so an off-centre
// mesh would give a wrong size.
Vector3 MeshSpriteBase::ComputeSize(ArrayOf<Vector3> source)
{
    if (!source || source->GetLength() == 0)
        return Vector3();
    const Vector3& first = (*source)[0];
    return Vector3(2.0f * std::fabs(first.x), 2.0f * std::fabs(first.y), 0.0f);
}

void MeshSpriteBase::ApplyTexture()
{
    if (!HasRenderer())
        return;
    Ref<VelmoEngine::Material> target = get_Material();
    if (IsNone(target))
        return;
    // Reading the texture may load the default one, so a sprite without a texture gets that
    // instead of none.
    target->set_mainTexture(get_Texture());
    AssignSharedMaterial();
}

void MeshSpriteBase::Activate()
{
    CommitLayout();
    ClearDirty();
}

// Empty hook, called from Update.
void MeshSpriteBase::Tick()
{
}

void MeshSpriteBase::Relayout()
{
    UpdateLayout();
}

// In play this first settles the texture, then the layout; outside play just the material read at
// the end has work to do.
void MeshSpriteBase::Initialize()
{
    const bool playing = VelmoEngine::Application::get_isPlaying();
    if (HasRenderer() && playing)
    {
        // The quality suffix is part of the resource name, so each quality level can have its own
        // texture.
        Ref<String> wanted = textureName + Quality::GetAssetSuffix();
        Ref<VelmoEngine::Texture> current = get_Texture();
        // A texture that already bears the wanted name is kept and nothing is loaded. If the load
        // below fails, the current one stays.
        if (IsNone(current) || !MeshSpriteSameText(wanted, current->get_name()))
        {
            Ref<VelmoEngine::Texture> loaded =
                VelmoEngine::As<VelmoEngine::Texture>(VelmoEngine::Resources::Load(wanted));
            if (IsSome(loaded))
            {
                // While this flag is up, get_Texture also applies a default texture that it loads
                // lazily; it is lowered right after the write.
                applyTextureOnLoad = true;
                set_Texture(loaded);
                applyTextureOnLoad = false;
            }
        }
        // Read after the possible swap, so it records the texture really in use.
        normalTexture = get_Texture();
    }
    if (playing)
    {
        Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main();
        if (IsSome(main))
        {
            const float aspect = main->get_aspect();
            // Both comparisons are strict: with a design aspect of 1.5, a camera at 1.33 triggers
            // WhenNarrower, 1.6 triggers WhenWider, and exactly 1.5 triggers neither.
            const bool relayout = aspectMode == AspectMode::Always ||
                                  (aspectMode == AspectMode::WhenNarrower && aspect < designAspect) ||
                                  (aspectMode == AspectMode::WhenWider && designAspect < aspect);
            if (relayout)
                Relayout();
        }
    }
    if (HasRenderer())
        (void)get_Material();
}

// Uploads other positions without recalculating normals. Triangles and texture coordinates still
// come from the fields, and BuildTriangles measures the vertices field, so source must have as
// many entries as that field.
void MeshSpriteBase::UploadVertices(ArrayOf<Vector3> source)
{
    if (!FindMeshFilter())
        return;
    BuildTriangles();
    Ref<VelmoEngine::Mesh> target = get_Mesh();
    if (IsNone(target))
        return;
    // Positions go first because the triangles index into them.
    target->set_vertices(source);
    target->set_triangles(triangles);
    target->set_uv(uvs);
    // The normals of the last full upload fit only the same vertex count; without them the mesh keeps its own.
    if (normals && source && normals->GetLength() == source->GetLength())
        target->set_normals(normals);
    target->RecalculateBounds();
    AssignSharedMesh();
}

// The full upload from the fields, normals included. Run it before UploadVertices if that one is
// to have normals to restore.
void MeshSpriteBase::UploadMesh()
{
    if (!FindMeshFilter())
        return;
    Ref<VelmoEngine::Mesh> target = get_Mesh();
    if (IsNone(target))
        return;
    target->set_vertices(vertices);
    BuildTriangles();
    target = get_Mesh();
    target->set_triangles(triangles);
    target->set_uv(uvs);
    target->RecalculateBounds();
    target->RecalculateNormals();
    // Saved after the recalculation for UploadVertices, which reuses them while the vertex count
    // is the same.
    normals = target->get_normals();
    AssignSharedMesh();
}

void MeshSpriteBase::BuildTriangles()
{
    const int32_t n = vertices ? vertices->GetLength() : 0;
    // Needs whole quads, one texture coordinate per vertex and fewer than kMaxVertices vertices.
    // Otherwise the old triangles stay in place.
    if (n <= 0 || !uvs || uvs->GetLength() != n || n % 4 != 0 || n >= kMaxVertices)
        return;
    // Four vertices make two triangles, so six indices: 8 vertices give 8 / 2 * 3 = 12.
    ArrayOf<int32_t> built = managed::Array<int32_t>::Create(n / 2 * 3);
    int32_t* out = built->begin();
    // The first quad gives (0, 3, 1) and (2, 3, 0), the next (4, 7, 5) and (6, 7, 4). Vertices 0
    // and 3 are the shared diagonal, run through in opposite directions, so both triangles face
    // the same way when 1 and 2 lie on either side of it. Vertices must be stored in that order.
    for (int32_t q = 0; q < n; q += 4)
    {
        *out++ = q;
        *out++ = q + 3;
        *out++ = q + 1;
        *out++ = q + 2;
        *out++ = q + 3;
        *out++ = q;
    }
    triangles = built;
}

// PlaceOnScreen and UpdateLayout: MeshSpriteLayout.cpp.

// ----- Properties

Ref<VelmoEngine::Texture> MeshSpriteBase::get_Texture()
{
    // A missing texture is looked for on every read, so a failed load warns each time.
    if (IsNone(texture))
    {
        // The field is set before ApplyTexture runs. That method reads this property again, finds
        // the texture there and does not load a second time.
        texture = VelmoEngine::As<VelmoEngine::Texture>(VelmoEngine::Resources::Load(
            Str(SpriteStrings::kDefaultSpriteTexture), managed::TypeOf<VelmoEngine::Texture>()));
        if (IsNone(texture))
            VelmoEngine::Debug::LogWarning(SpriteStrings::kNoSpriteTextureWarning);
        else if (applyTextureOnLoad)
            ApplyTexture();
    }
    return IsNone(texture) ? Ref<VelmoEngine::Texture>() : texture;
}

void MeshSpriteBase::set_Texture(Ref<VelmoEngine::Texture> value)
{
    // Writing the same texture again does nothing, so the material is not touched.
    if (!MeshSpriteDiffers(value.Get(), texture.Get()))
        return;
    // Outside play the write ends with the field; the material is left alone.
    texture = value;
    if (!VelmoEngine::Application::get_isPlaying())
        return;
    if (IsSome(texture))
    {
        ApplyTexture();
        return;
    }
    // Written none: the material shows none. ApplyTexture would read Texture, whose lazy load would put the default
    // sprite texture back (and a released sprite would keep it).
    if (!HasRenderer())
        return;
    Ref<VelmoEngine::Material> target = get_Material();
    if (IsNone(target))
        return;
    target->set_mainTexture(nullptr);
    AssignSharedMaterial();
}

Ref<VelmoEngine::Material> MeshSpriteBase::get_Material()
{
    // In play the renderer's own material is the answer and the material field is not consulted.
    if (VelmoEngine::Application::get_isPlaying())
    {
        Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(get_renderer());
        if (IsNone(renderer))
            return nullptr;
        Ref<VelmoEngine::Material> own = renderer->get_material();
        return IsNone(own) ? Ref<VelmoEngine::Material>() : own;
    }
    Ref<String> objectName = get_gameObject() ? get_gameObject()->get_name() : Ref<String>();
    // The name check notices a renamed or copied object, whose cached material belongs to the old
    // name, and loads the one for the current name.
    if (IsNone(material) || !MeshSpriteSameText(material->get_name(), objectName))
        LoadMaterialByName();
    AssignSharedMaterial();
    return IsNone(material) ? Ref<VelmoEngine::Material>() : material;
}

void MeshSpriteBase::set_Material(Ref<VelmoEngine::Material> value)
{
    // None is ignored, so this setter cannot clear the field. In play just the field changes,
    // since the assignment below returns at once and the getter answers from the renderer.
    if (MeshSpriteDiffers(value.Get(), material.Get()) && IsSome(value))
        material = value;
    AssignSharedMaterial();
}

Ref<VelmoEngine::Mesh> MeshSpriteBase::get_Mesh()
{
    // Same split as get_Material: the filter's own mesh in play, the cached resource of the
    // object's name otherwise.
    if (VelmoEngine::Application::get_isPlaying())
    {
        Ref<VelmoEngine::MeshFilter> filter = FindMeshFilter();
        if (!filter)
            return nullptr;
        Ref<VelmoEngine::Mesh> own = filter->get_mesh();
        return IsNone(own) ? Ref<VelmoEngine::Mesh>() : own;
    }
    Ref<String> objectName = get_gameObject() ? get_gameObject()->get_name() : Ref<String>();
    if (IsNone(mesh) || !MeshSpriteSameText(mesh->get_name(), objectName))
        LoadMeshByName();
    // Outside play each read recalculates the normals of the loaded mesh, so reading this property
    // is not free of effects.
    if (IsSome(mesh))
        mesh->RecalculateNormals();
    AssignSharedMesh();
    return IsNone(mesh) ? Ref<VelmoEngine::Mesh>() : mesh;
}

void MeshSpriteBase::set_Mesh(Ref<VelmoEngine::Mesh> value)
{
    // As with the material, none is ignored and the old mesh stays.
    if (MeshSpriteDiffers(value.Get(), mesh.Get()) && IsSome(value))
        mesh = value;
    AssignSharedMesh();
}

Ref<VelmoEngine::GameObject> MeshSpriteBase::get_CameraObject()
{
    // A found object is cached; while there is none, each call searches again.
    if (IsNone(cameraObject))
    {
        // An undefined tag raises in the engine: then there is no camera object either.
        try
        {
            cameraObject = VelmoEngine::GameObject::FindWithTag(Str(SpriteStrings::kSpriteCameraTag));
        }
        catch (const managed::ThrownException&)
        {
            cameraObject = nullptr;
        }
    }
    return IsNone(cameraObject) ? Ref<VelmoEngine::GameObject>() : cameraObject;
}

// Logs an error and returns null when the object or its camera is missing, so callers have to
// check the result.
Ref<VelmoEngine::Camera> MeshSpriteBase::SpriteCamera()
{
    Ref<VelmoEngine::GameObject> holder = get_CameraObject();
    Ref<VelmoEngine::Camera> camera =
        holder ? VelmoEngine::As<VelmoEngine::Camera>(holder->get_camera()) : Ref<VelmoEngine::Camera>();
    if (IsNone(camera))
    {
        VelmoEngine::Debug::LogError(std::string(SpriteStrings::kNoSpriteCameraError) + MeshSpriteObjectName(*this));
        return nullptr;
    }
    return camera;
}

Ref<VelmoEngine::MonoBehaviour> MeshSpriteBase::get_Picker()
{
    if (IsNone(picker))
    {
        Ref<String> className = Str(SpriteStrings::kTouchPickerClassName);
        Ref<VelmoEngine::Transform> self = get_transform();
        // Starts at the parent and climbs, so the nearest ancestor with the component wins. The
        // sprite's own object is not part of this walk.
        for (Ref<VelmoEngine::Transform> at = self ? self->get_parent() : Ref<VelmoEngine::Transform>(); at;
             at = at->get_parent())
        {
            Ref<VelmoEngine::MonoBehaviour> found =
                VelmoEngine::As<VelmoEngine::MonoBehaviour>(at->GetComponent(className));
            if (IsSome(found))
            {
                picker = found;
                break;
            }
        }
        if (IsNone(picker))
        {
            // Fallback when no ancestor has it: any object of the class in the scene. The class is
            // found by name at run time, so its type is not needed here; an undeclared image or
            // class simply gives none.
            managed::Image* image = managed::Image::Find(kSpritesImageName);
            managed::Class* klass = image ? image->FindClass(kSpritesNamespace, "TouchPicker") : nullptr;
            picker = klass ? VelmoEngine::As<VelmoEngine::MonoBehaviour>(
                                 VelmoEngine::Object::FindObjectOfType(managed::GetTypeObject(klass)))
                           : Ref<VelmoEngine::MonoBehaviour>();
        }
    }
    return IsNone(picker) ? Ref<VelmoEngine::MonoBehaviour>() : picker;
}

// ----- Other operations

void MeshSpriteBase::AssignSharedMaterial()
{
    // In play the getters hand out the renderer's own material, so the shared one is left alone.
    if (VelmoEngine::Application::get_isPlaying())
        return;
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(get_renderer());
    if (IsNone(renderer))
        return;
    Ref<VelmoEngine::Material> shared = renderer->get_sharedMaterial();
    // Writes just on a difference. The field is assigned as it is, so a material that failed to
    // load clears the renderer's too.
    if (IsNone(shared) || MeshSpriteDiffers(shared.Get(), material.Get()))
        renderer->set_sharedMaterial(material);
}

void MeshSpriteBase::AssignSharedMesh()
{
    if (VelmoEngine::Application::get_isPlaying())
        return;
    Ref<VelmoEngine::MeshFilter> filter = FindMeshFilter();
    if (!filter)
        return;
    Ref<VelmoEngine::Mesh> shared = filter->get_sharedMesh();
    // The same rule as for the material: the filter ends up with whatever the mesh field holds,
    // none included.
    if (IsNone(shared) || MeshSpriteDiffers(shared.Get(), mesh.Get()))
        filter->set_sharedMesh(mesh);
}

void MeshSpriteBase::LoadMeshByName()
{
    Ref<String> objectName = get_gameObject() ? get_gameObject()->get_name() : Ref<String>();
    // Counterpart of LoadMaterialByName: a failed load leaves the field none, and get_Mesh tries
    // again on its next read outside play.
    mesh = VelmoEngine::As<VelmoEngine::Mesh>(VelmoEngine::Resources::Load(
        SpriteStrings::kSpriteMeshPrefix + objectName, managed::TypeOf<VelmoEngine::Mesh>()));
    if (IsNone(mesh))
        VelmoEngine::Debug::Log(std::string(SpriteStrings::kNoSpriteMeshLog) + MeshSpriteObjectName(*this));
}

void MeshSpriteBase::ReleaseTexture()
{
    if (!VelmoEngine::Application::get_isPlaying())
        return;
    // Goes through the setter, not the field, so the material lets go of the texture as well.
    // normalTexture is a second reference and has to be dropped separately.
    set_Texture(nullptr);
    normalTexture = nullptr;
}

// ----- Engine messages

void MeshSpriteBase::OnEnable()
{
    Activate();
}

void MeshSpriteBase::Start()
{
    Initialize();
}

void MeshSpriteBase::Update()
{
    Tick();
}

void MeshSpriteBase::LateUpdate()
{
    StretchToScreen();
}

void MeshSpriteBase::OnDestroy()
{
    ReleaseTexture();
}

void MeshSpriteBase::OnValidate()
{
    // Re-points the filter at the mesh field without loading anything; in play the call returns at
    // once.
    AssignSharedMesh();
}

void MeshSpriteBase::Reset()
{
    AssignSharedMesh();
}

// ----- Declaration

void DeclareMeshSprites(managed::Image& image)
{
    using A = AspectMode;
    // The strings are the names managed code sees, so renaming a C++ enumerator does not change
    // them.
    managed::ClassBuilder<A>(image, kSpritesNamespace, "AspectMode")
        .EnumValue("None", A::None)
        .EnumValue("WhenNarrower", A::WhenNarrower)
        .EnumValue("WhenWider", A::WhenWider)
        .EnumValue("Always", A::Always);
    using S = ScreenSizeTable;
    managed::ClassBuilder<S>(image, kSpritesNamespace, "ScreenSizeTable").Members();
    managed::DeclareScriptClasses<MeshSpriteBase, MeshSprite, MeshImage>(image);
}

} // namespace Game
