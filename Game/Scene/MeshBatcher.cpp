/*
 * Merges the geometry of many mesh filters into one combined mesh, with vertices in world space.
 * MeshBatchMember calls Add at start-up; Add counts the geometry, replaces the shared buffers and
 * sets dirty. LateUpdate then fills the buffers through RebuildSimple, which re-reads the filters,
 * or through UpdateSorted, which walks entryOrder and has Write place the entries at running
 * vertex and index offsets. Sorted mode writes positions each frame but indices, uv and normals
 * only while dirty is set, so whatever changes the order or the buffers has to set it. LateUpdate
 * clears the flag at its end.
 */
#include "Game/Scene/MeshBatcher.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/VectorUtil.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"

#include <cmath>
#include <string>
#include <vector>

namespace Game {

using namespace VelmoEngine::prelude;
using VelmoEngine::Matrix4x4;
using VelmoEngine::MeshFilter;
using VelmoEngine::Transform;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace GS = GameStrings;

namespace {

using EntryList = MeshBatcher::EntryList;

// The entry's world height; a removed object's does not compare.
float HeightOf(const MeshBatchEntry& entry)
{
    return IsSome(entry.transform) ? entry.transform->get_position().y : std::nanf("");
}

// Before the first entry that is not higher than height (so lists run highest first, and of equal heights the
// later one comes first), else at the end.
void InsertByHeight(EntryList& list, const Ref<MeshBatchEntry>& entry, float height)
{
    // A comparison with NaN is false, so removed entries are passed over, and a new entry whose
    // own height is NaN ends up last. Heights 5, 3, 1 with a new 3 give index 1, ahead of the 3
    // already there.
    const int32_t count = list.GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (height >= HeightOf(*list[i]))
        {
            list.Insert(i, entry);
            return;
        }
    list.Add(entry);
}

Ref<MeshBatchEntry::EntryArray> ArrayOrNone(const EntryList& list)
{
    // An empty list becomes null, which Lists and UpdateSorted skip with a single test.
    return list.GetCount() > 0 ? list.ToArray() : nullptr;
}

bool Lists(const Ref<MeshBatchEntry::EntryArray>& list, const Transform* transform)
{
    if (list)
        for (const Ref<MeshBatchEntry>& entry : *list)
            if (entry->transform.Get() == transform)
                return true;
    return false;
}

// Keeps the first count elements of an array and makes room for length.
template <class T>
void Grow(Ref<managed::Array<T>>& array, int32_t length, int32_t keep)
{
    // An array that is long enough stays as it is, leftovers beyond keep included; otherwise the
    // new one has exactly length elements.
    if (array && array->GetLength() >= length)
        return;
    Ref<managed::Array<T>> grown = managed::Array<T>::Create(length);
    for (int32_t i = 0; array && i < keep && i < array->GetLength(); ++i)
        (*grown)[i] = (*array)[i];
    array = grown;
}

Vector3 Apply(const Matrix4x4& m, const Vector3& p)
{
    // Treats p as a point: the fourth column is added as the translation and the bottom row is
    // left out, which is enough for an affine matrix such as local-to-world.
    return {m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03, m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13,
            m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23};
}

} // namespace

// ---- MeshBatchEntry -----------------------------------------------------------------------------------------

Ref<MeshBatchEntry> MeshBatchEntry::For(const Ref<MeshFilter>& filter)
{
    Ref<MeshBatchEntry> entry = New<MeshBatchEntry>();
    entry->transform = filter->get_transform();
    // Without a mesh the arrays stay null and both counts are 0, so Write passes the entry over.
    if (const Ref<VelmoEngine::Mesh> mesh = filter->get_mesh(); IsSome(mesh))
    {
        entry->vertices = mesh->get_vertices();
        entry->triangles = mesh->get_triangles();
        entry->uv = mesh->get_uv();
        entry->normals = mesh->get_normals();
    }
    return entry;
}

float MeshBatchEntry::Height() const
{
    return HeightOf(*this);
}

int32_t MeshBatchEntry::CompareTo(Ref<managed::Object> other)
{
    if (!other)
        return 1;
    const Ref<MeshBatchEntry> entry = managed::As<MeshBatchEntry>(other);
    if (!entry)
        managed::Throw(New<managed::ArgumentException>("Object must be of type MeshBatchEntry."));
    const float own = Height();
    const float theirs = entry->Height();
    // Own height 2 against 5 gives 1, and 5 against 2 gives -1, so ascending order by this result
    // puts higher entries first. NaN needs its own tests because own < theirs would be false for
    // it and give -1.
    return own < theirs || std::isnan(own) || std::isnan(theirs) ? 1 : -1;
}

// ---- MeshBatcher --------------------------------------------------------------------------------------------

MeshBatcher::MeshBatcher()
{
    // The lists exist from construction on, so a member's Start may call Add before the batcher's
    // own Start has run.
    entries = New<EntryList>();
    filters = New<FilterList>();
}

bool MeshBatcher::Holds(const Ref<MeshFilter>& filter) const
{
    // Simple mode can compare filters; an entry keeps no filter, so sorted mode compares
    // transforms, and it also looks through the siblings drawn with each member.
    if (simpleMode)
        return filters->Contains(filter);
    const Transform* transform = filter->get_transform().Get();
    for (const Ref<MeshBatchEntry>& entry : *entries)
        if (entry->transform.Get() == transform || Lists(entry->above, transform) || Lists(entry->below, transform))
            return true;
    return false;
}

void MeshBatcher::Add(Ref<MeshFilter> filter)
{
    if (IsNone(filter))
        return;
    if (Holds(filter))
    {
        Debug::LogError(std::string(GS::kBatchJoinedTwice) + filter->get_gameObject()->get_name()->ToUtf8());
        return;
    }
    // AddSorted copies the geometry, so it has to run before the member's mesh is cleared at the
    // end.
    if (simpleMode)
        filters->Add(filter);
    else
        AddSorted(filter);

    // The last member's material decides; the shared one, so no member's material is copied.
    const Ref<VelmoEngine::Renderer> own = managed::As<VelmoEngine::Renderer>(get_renderer());
    const Ref<VelmoEngine::Renderer> theirs = managed::As<VelmoEngine::Renderer>(filter->get_renderer());
    if (own && theirs)
    {
        const Ref<VelmoEngine::Material> material = theirs->get_sharedMaterial();
        const Ref<VelmoEngine::Material> current = own->get_sharedMaterial();
        // Materials are compared by their text, so another material object with the same text does
        // not replace the current one.
        if (IsSome(material) && (IsNone(current) || current->ToString()->ToUtf8() != material->ToString()->ToUtf8()))
            own->set_sharedMaterial(material);
    }
    if (theirs)
        theirs->set_enabled(false);
    dirty = true;

    const Ref<VelmoEngine::Mesh> mesh = filter->get_mesh();
    if (IsSome(mesh))
    {
        // Counted before the clear below, which would leave nothing to count. Siblings taken along
        // in sorted mode were added to the totals by AddSorted already.
        vertexCount += mesh->get_vertexCount();
        const auto indices = mesh->get_triangles();
        indexCount += indices ? indices->GetLength() : 0;
    }
    // The new buffers start out empty and drop what earlier members had written; dirty, set above,
    // makes sorted mode fill in indices, uv and normals again as well as positions.
    Allocate(vertexCount, indexCount);
    // From here on sorted mode draws from the entry's copies, while simple mode draws whatever is
    // put into the member's mesh after this.
    if (IsSome(mesh))
        mesh->Clear();
}

void MeshBatcher::Allocate(int32_t vertexTotal, int32_t indexTotal)
{
    vertices = managed::Array<Vector3>::Create(vertexTotal);
    triangles = managed::Array<int32_t>::Create(indexTotal);
    uv = managed::Array<Vector2>::Create(vertexTotal);
    normals = managed::Array<Vector3>::Create(vertexTotal);
}

void MeshBatcher::AddSorted(const Ref<MeshFilter>& filter)
{
    const Ref<MeshBatchEntry> entry = MeshBatchEntry::For(filter);
    const float height = entry->Height();
    const Ref<Transform> parent = entry->transform->get_parent();
    // Without a parent there are no siblings to take along, and the entry is drawn alone.
    if (IsSome(parent))
    {
        const Ref<VelmoEngine::ObjectArray> found = parent->get_gameObject()->GetComponentsInChildren<MeshFilter>();
        const Ref<EntryList> above = New<EntryList>();
        const Ref<EntryList> below = New<EntryList>();
        const int32_t count = found ? found->GetLength() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const Ref<MeshFilter> sibling = managed::As<MeshFilter>(found->GetObjectAt(i));
            // A member among them joins as its own entry; one drawn already is not written twice.
            if (IsNone(sibling) || sibling.Get() == filter.Get() ||
                IsSome(sibling->get_gameObject()->GetComponent<MeshBatchMember>()) || Holds(sibling))
                continue;
            const Ref<MeshBatchEntry> drawn = MeshBatchEntry::For(sibling);
            // Add counts just the member's own mesh, so the siblings' share has to be added here,
            // before Add sizes the buffers.
            vertexCount += drawn->VertexCount();
            indexCount += drawn->IndexCount();
            if (const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(sibling->get_renderer()))
                renderer->set_enabled(false);
            const float siblingHeight = drawn->Height();
            // With the member at height 2 and siblings at 3, 2 and 1, above gets 3 and 2 and below
            // gets 1; an equal height counts as above.
            InsertByHeight(siblingHeight < height ? *below : *above, drawn, siblingHeight);
        }
        entry->above = ArrayOrNone(*above);
        entry->below = ArrayOrNone(*below);
    }
    InsertByHeight(*entries, entry, height);
    // SortEntryOrder rearranges this array and leaves the list alone; the next member to join
    // replaces the array with the list's order.
    entryOrder = entries->ToArray();
}

void MeshBatcher::Start()
{
    // The rotation and scale are not reset, so they must be neutral for world positions to appear
    // where they are written.
    get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
    const Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(get_renderer());
    if (IsNone(filter) || !renderer)
    {
        Debug::LogError(std::string(GS::kBatcherIncomplete) + get_gameObject()->get_name()->ToUtf8());
        return;
    }
    combinedMesh = filter->get_mesh();
    renderer->set_enabled(true);
}

void MeshBatcher::LateUpdate()
{
    // Nothing is built until the members have counted at least one vertex between them, nor
    // without a combined mesh from Start.
    if (vertexCount >= 1 && IsSome(combinedMesh))
    {
        if (simpleMode)
            RebuildSimple();
        else
            UpdateSorted();
    }
    dirty = false;
}

void MeshBatcher::RebuildSimple()
{
    // v and t are the vertices and indices written so far, and so the place where the next
    // member's data begins.
    int32_t v = 0;
    int32_t t = 0;
    for (const Ref<MeshFilter>& filter : *filters)
    {
        if (IsNone(filter))
            continue;
        const Ref<VelmoEngine::Mesh> mesh = filter->get_mesh();
        if (IsNone(mesh))
            continue;
        const Ref<Transform> transform = filter->get_transform();
        const Vector3 p = transform->get_position();
        const VelmoEngine::Quaternion r = transform->get_rotation();
        const Vector3 s = transform->get_lossyScale();
        const auto meshVertices = mesh->get_vertices();
        const auto meshIndices = mesh->get_triangles();
        const auto meshUv = mesh->get_uv();
        const auto meshNormals = mesh->get_normals();
        const int32_t n = meshVertices->GetLength();
        const int32_t m = meshIndices->GetLength();
        // A member's mesh written after it joined may hold more than was counted then.
        Grow(vertices, v + n, v);
        Grow(uv, v + n, v);
        Grow(normals, v + n, v);
        Grow(triangles, t + m, t);
        // Scales the local vertex, moves it to the member's position, then turns it about that
        // position.
        for (int32_t k = 0; k < n; ++k)
        {
            const Vector3 scaled = Vector3::op_Addition(p, Vector3::Scale(s, (*meshVertices)[k]));
            (*vertices)[v + k] = VectorUtil::RotateAroundPivot(scaled, p, r);
        }
        // Indices are relative to their own mesh, so they are shifted by the vertices before it:
        // after a first quad of 4 vertices, the second one's 0, 1, 2 become 4, 5, 6.
        for (int32_t k = 0; k < m; ++k)
            (*triangles)[t + k] = (*meshIndices)[k] + v;
        for (int32_t k = 0; k < n; ++k)
        {
            (*uv)[v + k] = k < meshUv->GetLength() ? (*meshUv)[k] : Vector2();
            (*normals)[v + k] = k < meshNormals->GetLength() ? (*meshNormals)[k] : Vector3();
        }
        v += n;
        t += m;
    }
    // Indices past what was written this frame would draw last frame's leftovers.
    for (int32_t k = t; k < triangles->GetLength(); ++k)
        (*triangles)[k] = 0;
    // Cleared first, so that last frame's indices are never paired with a vertex array of another
    // length.
    combinedMesh->Clear();
    combinedMesh->set_vertices(vertices);
    combinedMesh->set_triangles(triangles);
    combinedMesh->set_uv(uv);
    combinedMesh->set_normals(normals);
}

void MeshBatcher::SortEntryOrder()
{
    // Higher first; stable, so equal heights keep their order from frame to frame; heights that do not compare
    // go last.
    const int32_t count = entryOrder ? entryOrder->GetLength() : 0;
    // Heights are read once and moved along with the entries, so the sort does not ask the
    // transforms again at each comparison.
    std::vector<float> heights(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const float h = (*entryOrder)[i]->Height();
        heights[static_cast<size_t>(i)] = std::isnan(h) ? -INFINITY : h;
    }
    // Insertion sort, cheap when the order has hardly changed since the last frame. Heights 1, 3,
    // 2 become 3, 1, 2 and then 3, 2, 1. The strict < below is what keeps equal heights in place.
    // Siblings travel with their entry and are not sorted again.
    for (int32_t i = 1; i < count; ++i)
    {
        const Ref<MeshBatchEntry> moving = (*entryOrder)[i];
        const float h = heights[static_cast<size_t>(i)];
        int32_t j = i;
        for (; j > 0 && heights[static_cast<size_t>(j - 1)] < h; --j)
        {
            (*entryOrder)[j] = (*entryOrder)[j - 1];
            heights[static_cast<size_t>(j)] = heights[static_cast<size_t>(j - 1)];
        }
        (*entryOrder)[j] = moving;
        heights[static_cast<size_t>(j)] = h;
    }
}

void MeshBatcher::Write(MeshBatchEntry& entry, int32_t& v, int32_t& t)
{
    const int32_t n = entry.VertexCount();
    const int32_t m = entry.IndexCount();
    // An entry's copies were counted into the buffers when it joined; one read without indices draws nothing.
    if (n == 0 || !entry.triangles || v + n > vertices->GetLength() || t + m > triangles->GetLength())
    {
        // The offsets move on even when nothing is written, so the entries after this one keep the
        // places their indices refer to.
        v += n;
        t += m;
        return;
    }
    Vector3* out = vertices->begin() + v;
    const Vector3* in = entry.vertices->begin();
    // Collapsing the vertices to one point leaves triangles without area, so the indices can stay
    // and no later entry has to shift.
    if (IsNone(entry.transform))
    {
        // A removed member draws nothing.
        for (int32_t k = 0; k < n; ++k)
            out[k] = Vector3();
    }
    else
    {
        const Matrix4x4 matrix = entry.transform->get_localToWorldMatrix();
        // Gives the same result as the loop below, written out for four vertices; with quadsOnly
        // set, meshes of other sizes still go through the loop.
        if (quadsOnly && n == 4)
        {
            out[0] = Apply(matrix, in[0]);
            out[1] = Apply(matrix, in[1]);
            out[2] = Apply(matrix, in[2]);
            out[3] = Apply(matrix, in[3]);
        }
        else
            for (int32_t k = 0; k < n; ++k)
                out[k] = Apply(matrix, in[k]);
    }
    // None of this depends on where the transform is, so it stays valid until the order or the
    // buffers change.
    if (dirty)
    {
        int32_t* indexOut = triangles->begin() + t;
        const int32_t* indexIn = entry.triangles->begin();
        for (int32_t k = 0; k < m; ++k)
            indexOut[k] = indexIn[k] + v;
        const int32_t uvCount = entry.uv ? entry.uv->GetLength() : 0;
        const int32_t normalCount = entry.normals ? entry.normals->GetLength() : 0;
        for (int32_t k = 0; k < n; ++k)
        {
            (*uv)[v + k] = k < uvCount ? (*entry.uv)[k] : Vector2();
            (*normals)[v + k] = k < normalCount ? (*entry.normals)[k] : Vector3();
        }
    }
    v += n;
    t += m;
}

void MeshBatcher::UpdateSorted()
{
    if (resortWhileTilesTurn && Singleton<RotatingTileManager>::get_IsAvailable())
    {
        const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
        if (tiles && tiles->IsAnyTileTurning())
        {
            // An entry's place in the buffers follows from its rank, so a new order also moves its
            // indices, uv and normals; hence dirty on each frame of the turn. Afterwards the last
            // order stays.
            SortEntryOrder();
            dirty = true;
        }
    }
    int32_t v = 0;
    int32_t t = 0;
    if (entryOrder)
        for (const Ref<MeshBatchEntry>& entry : *entryOrder)
        {
            if (entry->above)
                for (const Ref<MeshBatchEntry>& drawn : *entry->above)
                    Write(*drawn, v, t);
            Write(*entry, v, t);
            if (entry->below)
                for (const Ref<MeshBatchEntry>& drawn : *entry->below)
                    Write(*drawn, v, t);
        }
    // On other frames the vertex count and the indices are unchanged, so replacing the positions
    // alone is enough.
    if (dirty)
    {
        combinedMesh->Clear();
        combinedMesh->MarkDynamic();
    }
    combinedMesh->set_vertices(vertices);
    if (dirty)
    {
        combinedMesh->set_triangles(triangles);
        combinedMesh->set_uv(uv);
        combinedMesh->set_normals(normals);
    }
}

// ---- MeshBatchMember ----------------------------------------------------------------------------------------

void MeshBatchMember::Start()
{
    if (!batcherName)
        return;
    const Ref<GameObject> holder = GameObject::Find(batcherName);
    if (IsNone(holder))
        return;
    batcher = holder->GetComponent<MeshBatcher>();
    if (IsNone(batcher))
        return;
    const Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    // The earlier exits are silent; a missing filter is reported because the batcher was found and
    // there is nothing to hand over.
    if (IsNone(filter))
    {
        Debug::LogError(std::string(GS::kBatchMemberNoFilter) + get_gameObject()->get_name()->ToUtf8());
        return;
    }
    batcher->Add(filter);
}

} // namespace Game
