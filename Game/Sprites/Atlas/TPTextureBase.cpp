/*
 * Maps a mesh onto one atlas frame by rewriting its texture coordinates. PrepareMesh settles which
 * mesh may be written: usually a marked copy of the source, or in shared mode during play the
 * source itself. ApplyFrame turns the frame's rectangle into a scale and an offset, and SetUVs
 * applies them to the base coordinates and stores the result. Frame lookups go through GetAtlas,
 * which during play remembers a loader slot until the loader's generation changes. Components in
 * shared mode coordinate through one class-wide list of meshes already written, which OnDestroy
 * empties once the saved coordinates are restored.
 */
#include "Game/Sprites/Atlas/TPTextureBase.h"

#include "Game/Core/Quality.h"
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Mesh;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<TPTextureBase::MeshList> TPTextureBase::sharedMeshes;

namespace {

// The rotation of Euler angles (0, 0, -90): (x, y) to (y, -x).
Quaternion TextureBaseUvRotation()
{
    // A quaternion stores half the angle, here -45 degrees: z is sin(-45) = -0.7071 and w is
    // cos(-45) = 0.7071.
    constexpr float kHalf = 0.70710677f;
    return Quaternion{0.0f, 0.0f, -kHalf, kHalf};
}

template <class T>
T& TextureBaseNeed(const Ref<T>& ref)
{
    if (!ref.Get())
        managed::RaiseNullReference();
    return *ref;
}

bool TextureBaseAbsent(const Ref<Mesh>& mesh)
{
    return IsNone(mesh);
}

// An absent string reads as empty here, so a caller that must tell the two apart has to compare
// presence as well, as SetAtlasName does.
std::u16string TextureBaseChars(const Ref<String>& text)
{
    return text ? text->GetChars() : std::u16string();
}

} // namespace

TPTextureBase::TPTextureBase()
    : atlasName(""_s), hdPrefix(""_s), sdPrefix(""_s), uvRotation(TextureBaseUvRotation())
{
}

TPTextureBase::MeshList& TPTextureBase::GetSharedMeshes()
{
    if (!sharedMeshes)
        sharedMeshes = managed::New<MeshList>();
    return *sharedMeshes;
}

bool TPTextureBase::IsPlaying() const
{
    return VelmoEngine::Application::get_isPlaying();
}

void TPTextureBase::SetMesh(Ref<Mesh> mesh)
{
    if (!meshFilter)
        return;
    // This condition must stay the same as the one in GetMesh, or a mesh set through one property
    // would be read back through the other.
    if (IsPlaying() && !shareMesh)
        meshFilter->set_mesh(std::move(mesh));
    else
        meshFilter->set_sharedMesh(std::move(mesh));
}

Ref<Mesh> TPTextureBase::GetMesh()
{
    if (!meshFilter)
        return nullptr;
    // The filter's own mesh copies any mesh the filter does not own, so shared mode, which writes the source mesh
    // itself, reads and writes the shared one.
    return IsPlaying() && !shareMesh ? meshFilter->get_mesh() : meshFilter->get_sharedMesh();
}

Ref<Mesh> TPTextureBase::GetSourceMesh()
{
    return sourceMesh;
}

Ref<String> TPTextureBase::ResolveAtlasName()
{
    if (!useQualityNames)
        return atlasName;
    // The prefix goes in front of the name and the quality suffix behind it, so all three parts
    // must together spell a name the loader knows.
    return (Quality::IsHighEndDevice() ? hdPrefix : sdPrefix) + atlasName + Quality::GetAssetSuffix();
}

void TPTextureBase::Awake()
{
    if (IsPlaying())
    {
        meshFilter = GetComponent<VelmoEngine::MeshFilter>();
        resolvedAtlasName = ResolveAtlasName();
    }
    uvRotation = TextureBaseUvRotation();
    PrepareMesh();
}

void TPTextureBase::SetAtlasName(Ref<String> name)
{
    if (TextureBaseChars(name) == TextureBaseChars(atlasName) && static_cast<bool>(name) == static_cast<bool>(atlasName))
        return;
    atlasName = std::move(name);
    // -1 means unbound: the next GetAtlas in play looks the new name up instead of using the old
    // slot.
    atlasSlot = -1;
    resolvedAtlasName = ResolveAtlasName();
}

Ref<String> TPTextureBase::GetAtlasName()
{
    // In play this is the name resolved by Awake or by the last effective SetAtlasName, so writing
    // the prefixes or useQualityNames directly does not change it.
    return IsPlaying() ? resolvedAtlasName : ResolveAtlasName();
}

Ref<TPAtlas> TPTextureBase::GetAtlas()
{
    if (!IsPlaying())
        return TPAtlasLoader::GetAtlas(GetAtlasName());
    // A slot bound before an Unload or UnloadAll may name another atlas now: resolve the name again.
    if (atlasSlot != -1 && atlasGeneration != TPAtlasLoader::GetGeneration())
        atlasSlot = -1;
    if (atlasSlot == -1)
    {
        // If the loader answers -1 the slot stays unbound, and the next call looks the name up
        // again.
        atlasSlot = TPAtlasLoader::GetAtlasId(GetAtlasName());
        atlasGeneration = TPAtlasLoader::GetGeneration();
    }
    return TPAtlasLoader::GetAtlas(atlasSlot);
}

Ref<TPAtlas> TPTextureBase::GetAtlasByName()
{
    return TPAtlasLoader::GetAtlas(GetAtlasName());
}

Ref<TPAtlasTexture> TPTextureBase::GetFrame(Ref<String> name)
{
    Ref<TPAtlas> atlas = GetAtlas();
    return atlas ? atlas->GetFrame(name) : nullptr;
}

Ref<TPAtlasTexture> TPTextureBase::GetFrame(int32_t index)
{
    Ref<TPAtlas> atlas = GetAtlas();
    return atlas ? atlas->GetFrame(index) : nullptr;
}

int32_t TPTextureBase::GetFrameIndex(Ref<String> name)
{
    Ref<TPAtlas> atlas = GetAtlas();
    return atlas ? atlas->GetFrameIndex(name) : -1;
}

void TPTextureBase::SetMeshCopy(const Ref<Mesh>& source)
{
    SetMesh(CloneMesh(source));
    // The mesh is read back from the filter before it is named, so the marker lands on the mesh
    // that PrepareMesh will later examine.
    Ref<Mesh> current = GetMesh();
    if (TextureBaseAbsent(current))
        return;
    current->set_name(source->get_name() + SpriteStrings::kMeshCopyMarker);
}

void TPTextureBase::PrepareMesh()
{
    if (!meshFilter)
        meshFilter = GetComponent<VelmoEngine::MeshFilter>();
    if (TextureBaseAbsent(sourceMesh) && meshFilter)
        sourceMesh = meshFilter->get_sharedMesh();

    if (shareMesh && IsPlaying())
    {
        Ref<Mesh> source = GetSourceMesh();
        if (TextureBaseAbsent(source))
            return;
        MeshList& shared = GetSharedMeshes();
        // Only coordinates that no component has overwritten are worth saving. Once the mesh is in
        // the list they already show a frame, so later users keep savedUVs empty and OnDestroy
        // restores nothing for them.
        if (!shared.Contains(source) && !shared.Contains(GetMesh()))
            savedUVs = source->get_uv();
        SetMesh(source);
        return;
    }

    Ref<Mesh> current = GetMesh();
    Ref<Mesh> source = GetSourceMesh();
    if (!TextureBaseAbsent(current) && !TextureBaseAbsent(source))
    {
        const std::u16string name = TextureBaseChars(current->get_name());
        // A short name is used as it is; a copy already carries the marker.
        if (name.size() <= 4)
            return;
        if (std::u16string_view(name).substr(name.size() - 4) != SpriteStrings::kMeshCopyMarker)
            SetMeshCopy(source);
        return;
    }
    if (TextureBaseAbsent(current) && !TextureBaseAbsent(source))
        SetMeshCopy(source);
}

void TPTextureBase::SetBaseUVs(Ref<Vector2Array> uvs)
{
    if (!uvs)
    {
        baseUVs.Reset();
        return;
    }
    // The copy keeps later changes to the caller's array from reaching the mapping.
    baseUVs = Vector2Array::Create(uvs->AsSpan());
}

void TPTextureBase::SetUVs(float scaleX, float scaleY, float offsetX, float offsetY)
{
    Ref<Mesh> mesh = GetMesh();
    if (TextureBaseAbsent(mesh))
    {
        PrepareMesh();
        mesh = GetMesh();
        if (TextureBaseAbsent(mesh))
            return;
    }
    // The buffer is sized from the mesh on first use and reused by later calls, which avoids an
    // allocation for each frame shown.
    if (!uvBuffer)
        uvBuffer = Vector2Array::Create(TextureBaseNeed(mesh->get_uv()).GetLength());
    Vector2Array& buffer = *uvBuffer;
    if (!baseUVs)
    {
        Ref<Mesh> source = GetSourceMesh();
        if (TextureBaseAbsent(source))
            managed::RaiseNullReference();
        const Ref<Vector2Array> sourceUVs = source->get_uv();
        const Vector2Array& from = TextureBaseNeed(sourceUVs);
        for (int32_t i = 0; i < buffer.GetLength(); ++i)
            buffer[i] = Vector2(from[i].x * scaleX, from[i].y * scaleY);
    }
    else
    {
        const Vector2Array& from = *baseUVs;
        for (int32_t i = 0; i < from.GetLength(); ++i)
            buffer[i] = Vector2(from[i].x * scaleX, from[i].y * scaleY);
    }
    // The offset must be added before the turn, because ApplyFrame gives a rotated frame's
    // rectangle in unturned coordinates.
    for (int32_t i = 0; i < buffer.GetLength(); ++i)
    {
        Vector2 point(buffer[i].x + offsetX, buffer[i].y + offsetY);
        if (frameRotated)
        {
            const Vector3 turned = Quaternion::op_Multiply(uvRotation, Vector3(point.x, point.y, 0.0f));
            point = Vector2(turned.x, turned.y);
        }
        buffer[i] = point;
    }
    // Vertices 0 and 1 trade coordinates, as do 2 and 3. The result goes into a new array, so
    // uvBuffer keeps its own order; meshes without exactly four coordinates are left as they are.
    if (swapQuadUVs && buffer.GetLength() == 4)
        mesh->set_uv(Vector2Array::Create({buffer[1], buffer[0], buffer[3], buffer[2]}));
    else
        mesh->set_uv(uvBuffer);
}

void TPTextureBase::ApplyFrame(Ref<TPAtlasTexture> frame)
{
    VelmoEngine::Rect r(0.0f, 0.0f, 1.0f, 1.0f);
    frameRotated = false;
    if (frame)
    {
        const VelmoEngine::Rect uv = frame->get_uv();
        if (frame->get_rotated())
        {
            // The rectangle is turned in advance so that SetUVs' rotation brings it back. For uv
            // (0.25, 0.5) sized 0.125 x 0.25 this gives (-0.75, 0.25) sized 0.25 x 0.125. Base (0,
            // 0) becomes (-0.75, 0.25) and turns to (0.25, 0.75); base (1, 1) becomes (-0.5,
            // 0.375) and turns to (0.375, 0.5), so both land on corners of the frame.
            r = VelmoEngine::Rect(-uv.y - uv.height, uv.x, uv.height, uv.width);
            frameRotated = true;
        }
        else
            r = uv;
    }
    if (shareMesh && IsPlaying())
    {
        MeshList& shared = GetSharedMeshes();
        const Ref<Mesh> source = GetSourceMesh();
        // The shared mesh keeps the first frame written to it.
        if (shared.Contains(source) || shared.Contains(GetMesh()))
            return;
        // The source is listed before SetUVs writes it, so every later ApplyFrame on it returns
        // above.
        shared.Add(source);
    }
    SetUVs(r.width, r.height, r.x, r.y);
}

Ref<Mesh> TPTextureBase::CloneMesh(Ref<Mesh> source)
{
    Mesh& from = TextureBaseNeed(source);
    Ref<Mesh> mesh = Mesh::Create();
    // Triangles are indices into the vertices, so the vertices go in first.
    mesh->set_vertices(from.get_vertices());
    mesh->set_triangles(from.get_triangles());
    mesh->set_uv(from.get_uv());
    mesh->set_normals(from.get_normals());
    mesh->set_colors(from.get_colors());
    mesh->set_tangents(from.get_tangents());
    mesh->set_name(from.get_name());
    mesh->set_boneWeights(from.get_boneWeights());
    mesh->set_bindposes(from.get_bindposes());
    return mesh;
}

Ref<String> TPTextureBase::LastFourChars(Ref<String> text)
{
    const String& value = TextureBaseNeed(text);
    const int32_t length = static_cast<int32_t>(value.GetLength());
    // "hero.png" has 8 characters, so the copy starts at 4 and gives ".png". A text shorter than
    // four makes the start negative, and the outcome is then up to Substring.
    return value.Substring(length - 4, 4);
}

void TPTextureBase::OnDestroy()
{
    if (!IsPlaying())
        return;
    // Only a component that reached the mesh before any frame was written holds savedUVs, so it
    // alone restores the mesh and resets the list.
    if (shareMesh && savedUVs)
    {
        Ref<Mesh> current = GetMesh();
        if (!TextureBaseAbsent(current))
            current->set_uv(savedUVs);
        if (!TextureBaseAbsent(sourceMesh))
            sourceMesh->set_uv(savedUVs);
        // With the list empty, the next shared component can save coordinates and write its frame
        // again.
        GetSharedMeshes().Clear();
    }
    Ref<VelmoEngine::Renderer> renderer = GetComponent<VelmoEngine::Renderer>();
    if (renderer)
    {
        Ref<VelmoEngine::Material> material = renderer->get_material();
        if (material)
            material->set_mainTexture(nullptr);
    }
    // This drops the atlases of all components, not just this one's; those still alive find their
    // slot out of date in GetAtlas and bind again by name.
    TPAtlasLoader::UnloadAll();
}

} // namespace Game
