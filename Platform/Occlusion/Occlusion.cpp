/*
 * Turns a byte blob into object boxes and gate IDs, writes such a blob back, and answers
 * visibility queries over the boxes. LoadData checks the header and the exact size before it
 * decodes anything, and the Data it returns is then only read. A Query sits in the caller's
 * storage and borrows that Data, so it has to be destroyed before the Data is released.
 * QueryVisibility tests the boxes one by one against the camera's planes and a distance limit, and
 * stores both in the query. QueryIsBoxVisible later applies the same two tests to a loose box, so
 * both give the same answer for the same box.
 */
#include "Platform/Occlusion/Occlusion.h"

#include <cmath>
#include <cstring>
#include <new>

namespace occlusion
{
// The blob in two forms: the exact bytes, handed back by DataBytes, and the decoded records used
// by the queries. LoadData fills both together. Outdated data leaves all three vectors empty, so
// the counts read 0.
struct Data
{
    bool outdated = false;
    std::vector<uint8_t> bytes;
    std::vector<ObjectRecord> objects;
    std::vector<int32_t> gates;
};

// Built by placement new in the caller's storage. The data and gates pointers are borrowed and
// must stay valid while the query uses them. The camera is a copy, so the caller's own camera may
// go away after QueryVisibility.
struct Query
{
    const Data* data = nullptr;
    const GateStateVector* gates = nullptr;
    uint32_t flags = 0;
    // Stays false until QueryVisibility gets a camera. Until then QueryIsBoxVisible answers true
    // for any box.
    bool hasCamera = false;
    QueryCamera camera;
    float distanceLimit = 0.0f;
};
static_assert(sizeof(Query) <= kQueryStorageSize, "the query fits the caller's storage");

namespace
{
const uint8_t kOcclusionMagic[4] = {'V', 'O', 'C', 'C'};

// Builds the value byte by byte, so the result does not depend on the host's byte order and p
// needs no alignment.
uint32_t OcclusionReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float OcclusionReadF32(const uint8_t* p)
{
    const uint32_t bits = OcclusionReadU32(p);
    float value;
    // Copies the bit pattern; reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&value, &bits, 4);
    return value;
}

// Lowest byte first, the mirror of OcclusionReadU32: 0x40000001 is written as 01 00 00 40.
void OcclusionWriteU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void OcclusionWriteF32(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    OcclusionWriteU32(out, bits);
}

// The centre's signed distance plus the half-size projected on the normal is the distance of the
// box's farthest corner on the kept side. Only if that is negative is the whole box outside. A box
// with x from 1 to 2 against normal (-1, 0, 0), distance 1 gives -1.5 + 1 + 0.5 = 0, so a touching
// box is kept. A NaN makes the comparison false and keeps the box too.
bool OcclusionBoxOutsidePlane(const Box& box, const Plane& p)
{
    // Centre-extent form, summed in the engine's plane-culling order so both agree to the bit.
    float c[3], e[3];
    for (int k = 0; k < 3; ++k)
    {
        c[k] = (box.min[k] + box.max[k]) * 0.5f;
        e[k] = (box.max[k] - box.min[k]) * 0.5f;
    }
    const float* n = p.normal;
    const float dot = n[0] * c[0] + n[1] * c[1] + n[2] * c[2];
    return dot + p.distance + std::fabs(n[0]) * e[0] + std::fabs(n[1]) * e[1] + std::fabs(n[2]) * e[2] < 0.0f;
}

bool OcclusionBoxBeyondDistance(const Box& box, const float position[3], float limit)
{
    // Written as a negation so that a NaN limit also means no limit, like zero and negative ones.
    if (!(limit > 0.0f))
        return false;
    float sq = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        float d = 0.0f;
        if (position[k] < box.min[k])
            d = box.min[k] - position[k];
        else if (position[k] > box.max[k])
            d = position[k] - box.max[k];
        sq += d * d;
    }
    return sq > limit * limit;
}
} // namespace

// The checks run in a fixed order: the size before any header field is read, the version before
// the counts, since another version may lay out its body differently. A non-null result belongs to
// the caller, who passes it to ReleaseData.
Data* LoadData(const void* bytes, size_t size)
{
    if (!bytes || size < kHeaderSize)
        return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (std::memcmp(p, kOcclusionMagic, 4) != 0)
        return nullptr;
    Data* data = new Data;
    if (OcclusionReadU32(p + 4) != kDataVersion)
    {
        // Another version's body is not read: the caller only warns and releases it.
        data->outdated = true;
        return data;
    }
    // Widened before the multiplication: a gate count of 0x40000001 takes 0x100000004 bytes, which
    // 32 bits would cut down to 4.
    const uint64_t objectCount = OcclusionReadU32(p + 8);
    const uint64_t gateCount = OcclusionReadU32(p + 12);
    // Counts stay in the int range (callers index with int); 64-bit sums cannot wrap.
    if (objectCount > INT32_MAX || gateCount > INT32_MAX ||
        kHeaderSize + objectCount * kObjectRecordSize + gateCount * kGateRecordSize != size)
    {
        delete data;
        return nullptr;
    }
    data->bytes.assign(p, p + size);
    data->objects.resize(size_t(objectCount));
    // The size matched the counts exactly, so after both loops q stands at p + size and no read
    // passes the end.
    const uint8_t* q = p + kHeaderSize;
    for (ObjectRecord& object : data->objects)
    {
        object.userId = int32_t(OcclusionReadU32(q));
        for (int k = 0; k < 3; ++k)
        {
            // Within a record the ID takes bytes 0 to 3, min starts at 4 and max at 16.
            object.box.min[k] = OcclusionReadF32(q + 4 + 4 * k);
            object.box.max[k] = OcclusionReadF32(q + 16 + 4 * k);
        }
        q += kObjectRecordSize;
    }
    data->gates.resize(size_t(gateCount));
    for (int32_t& gate : data->gates)
    {
        gate = int32_t(OcclusionReadU32(q));
        q += kGateRecordSize;
    }
    return data;
}

void ReleaseData(Data* data) { delete data; }

// Null counts as unusable and answers 1, the same as outdated data.
int DataValidate(const Data* data) { return !data || data->outdated ? 1 : 0; }

size_t DataSize(const Data* data) { return data && !data->outdated ? data->bytes.size() : 0; }

// Usable data holds at least the 16-byte header, so a size of 0 can only mean null or outdated.
const uint8_t* DataBytes(const Data* data) { return DataSize(data) ? data->bytes.data() : nullptr; }

// LoadData refuses counts above INT32_MAX, so the cast keeps the value.
int DataObjectCount(const Data* data) { return data ? int(data->objects.size()) : 0; }

// Null data has a count of 0, so the range check also guards the dereference. A stored ID may
// itself be -1, so that answer alone does not prove a bad index.
int32_t DataObjectUserId(const Data* data, int i)
{
    return i >= 0 && i < DataObjectCount(data) ? data->objects[size_t(i)].userId : -1;
}

bool DataObjectBox(const Data* data, int i, Box* out)
{
    if (!out || i < 0 || i >= DataObjectCount(data))
        return false;
    *out = data->objects[size_t(i)].box;
    return true;
}

int DataGateCount(const Data* data) { return data ? int(data->gates.size()) : 0; }

int32_t DataGateUserId(const Data* data, int i)
{
    return i >= 0 && i < DataGateCount(data) ? data->gates[size_t(i)] : -1;
}

// Rounds up to whole words: 0 gates need 0 bytes, 32 need 4 and 33 need 8.
size_t DataGateStateSize(const Data* data) { return (size_t(DataGateCount(data)) + 31) / 32 * 4; }

std::vector<uint8_t> WriteData(const ObjectRecord* objects, int objectCount, const int32_t* gateUserIds,
                               int gateCount)
{
    // A missing array is treated as empty, so the count in the header agrees with the records that
    // follow and LoadData accepts the result.
    if (objectCount < 0 || !objects)
        objectCount = 0;
    if (gateCount < 0 || !gateUserIds)
        gateCount = 0;
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + size_t(objectCount) * kObjectRecordSize + size_t(gateCount) * kGateRecordSize);
    out.insert(out.end(), kOcclusionMagic, kOcclusionMagic + 4);
    OcclusionWriteU32(out, kDataVersion);
    OcclusionWriteU32(out, uint32_t(objectCount));
    OcclusionWriteU32(out, uint32_t(gateCount));
    for (int i = 0; i < objectCount; ++i)
    {
        OcclusionWriteU32(out, uint32_t(objects[i].userId));
        for (int k = 0; k < 3; ++k)
            OcclusionWriteF32(out, objects[i].box.min[k]);
        for (int k = 0; k < 3; ++k)
            OcclusionWriteF32(out, objects[i].box.max[k]);
    }
    for (int i = 0; i < gateCount; ++i)
        OcclusionWriteU32(out, uint32_t(gateUserIds[i]));
    return out;
}

// The upper bits of the index pick the word and the low five the bit: gate 33 is bit 1 of word 1.
// An index out of range is ignored, so the buffer is not overrun.
void GateStateVector::SetState(int gate, bool open)
{
    if (!m_Words || gate < 0 || gate >= m_Count)
        return;
    const uint32_t bit = 1u << (gate & 31);
    if (open)
        m_Words[gate >> 5] |= bit;
    else
        m_Words[gate >> 5] &= ~bit;
}

bool GateStateVector::GetState(int gate) const
{
    if (!m_Words || gate < 0 || gate >= m_Count)
        return false;
    return (m_Words[gate >> 5] >> (gate & 31)) & 1u;
}

// A point is inside when -w <= x <= w, and likewise for y and z, so each row gives two planes: w +
// row >= 0 and w - row >= 0. With the identity matrix, i = 1 takes row 0 with sign -1 and gives
// (-1, 0, 0) with distance 1, that is x <= 1.
void FrustumPlanesFromMatrix(const float m[16], Plane out[6])
{
    // Row r of a column-major matrix: m[r], m[r + 4], m[r + 8], m[r + 12].
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 2;
        const float sign = (i & 1) ? -1.0f : 1.0f;
        float v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = m[3 + 4 * c] + sign * m[row + 4 * c];
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float scale = length > 0.0f ? 1.0f / length : 1.0f;
        // The distance is scaled with the normal, so the plane stays in place: (0, 0, 2) with 4
        // becomes (0, 0, 1) with 2.
        out[i] = Plane{{v[0] * scale, v[1] * scale, v[2] * scale}, v[3] * scale};
    }
}

// Replaces the first six planes only; extra planes set earlier stay. A null position counts as the
// origin.
void QueryCamera::SetViewProjection(const float matrix[16], const float position[3])
{
    FrustumPlanesFromMatrix(matrix, m_Planes);
    for (int k = 0; k < 3; ++k)
        m_Position[k] = position ? position[k] : 0.0f;
}

void QueryCamera::SetExtraPlanes(const Plane* planes, int count)
{
    if (!planes || count < 0)
        count = 0;
    if (count > kMaxExtraPlanes)
        count = kMaxExtraPlanes;
    // Extra planes follow the six frustum planes directly, so IsBoxVisible walks one array. Each
    // call replaces the earlier extras, and a count of 0 drops them.
    for (int i = 0; i < count; ++i)
        m_Planes[6 + i] = planes[i];
    m_ExtraCount = count;
}

// Stops at the first plane that has the whole box outside. A box beyond a corner of the frustum,
// yet not fully outside any single plane, still counts as visible.
bool QueryCamera::IsBoxVisible(const Box& box) const
{
    for (int i = 0; i < GetPlaneCount(); ++i)
        if (OcclusionBoxOutsidePlane(box, m_Planes[i]))
            return false;
    return true;
}

Query* QueryCreate(void* storage, size_t storageSize, const Data* data)
{
    // Placement new needs room and alignment for Query, so both are checked before anything is
    // written to the storage.
    if (!storage || storageSize < sizeof(Query) || reinterpret_cast<uintptr_t>(storage) % alignof(Query) != 0)
        return nullptr;
    Query* query = new (storage) Query;
    // Null data is accepted and acts as an empty object list in the queries.
    query->data = data;
    return query;
}

// Runs the destructor only, because the memory is the caller's.
void QueryDestroy(Query* query)
{
    if (query)
        query->~Query();
}

void QuerySetGateStates(Query* query, const GateStateVector* gates)
{
    if (query)
        query->gates = gates;
}

void QuerySetFlags(Query* query, uint32_t flags)
{
    if (query)
        query->flags = flags;
}

int QueryVisibility(Query* query, uint32_t flags, const GateStateVector* gates, const QueryCamera* camera,
                    float distanceLimit, IndexList* out)
{
    // Null indices pass only with a capacity of 0, where nothing can be written.
    if (!query || !out || (out->capacity > 0 && !out->indices))
        return kQueryInvalidArgument;
    // Reset before the camera check, so a caller who gets kQueryFailed sees an empty list and not
    // an old count.
    out->count = 0;
    if (!camera)
        return kQueryFailed;
    // Gates never hide here: their states are taken and not consulted.
    query->flags = flags;
    // Null keeps the gates given earlier through QuerySetGateStates.
    if (gates)
        query->gates = gates;
    query->camera = *camera;
    query->hasCamera = true;
    query->distanceLimit = distanceLimit;
    const int count = DataObjectCount(query->data);
    for (int i = 0; i < count; ++i)
    {
        const Box& box = query->data->objects[size_t(i)].box;
        if (!camera->IsBoxVisible(box) || OcclusionBoxBeyondDistance(box, query->camera.GetPosition(), distanceLimit))
            continue;
        // Checked only when a visible object needs a slot, so a list that is exactly filled still
        // succeeds. On refusal the indices written so far and their count remain.
        if (out->count >= out->capacity)
            return kQueryInvalidArgument;
        out->indices[out->count++] = i;
    }
    return kQueryOk;
}

// With no query, camera or corners to test, the answer is true, so a box is not hidden for lack of
// information.
bool QueryIsBoxVisible(const Query* query, const float min[3], const float max[3])
{
    if (!query || !query->hasCamera || !min || !max)
        return true;
    Box box;
    for (int k = 0; k < 3; ++k)
    {
        box.min[k] = min[k];
        box.max[k] = max[k];
    }
    return query->camera.IsBoxVisible(box) &&
           !OcclusionBoxBeyondDistance(box, query->camera.GetPosition(), query->distanceLimit);
}

// Static objects are listed as 0 to count - 1, and the dynamic indices are copied as given, in
// their order. Room in both lists is checked before either is written, so a refused call changes
// neither.
int QueryShadowCasters(Query* query, const float lightDirection[3], const GateStateVector* gates, const Box* boxes,
                       const int* dynamicIndices, int dynamicCount, void* workBuffer, size_t workBufferSize,
                       IndexList* staticOut, IndexList* dynamicOut)
{
    (void)lightDirection;
    (void)gates;
    (void)boxes;
    (void)workBuffer;
    (void)workBufferSize;
    if (!query || !staticOut || !dynamicOut || dynamicCount < 0 || (dynamicCount > 0 && !dynamicIndices))
        return kQueryInvalidArgument;
    const int staticCount = DataObjectCount(query->data);
    if (staticOut->capacity < staticCount || dynamicOut->capacity < dynamicCount ||
        (staticCount > 0 && !staticOut->indices) || (dynamicCount > 0 && !dynamicOut->indices))
        return kQueryInvalidArgument;
    for (int i = 0; i < staticCount; ++i)
        staticOut->indices[i] = i;
    staticOut->count = staticCount;
    for (int i = 0; i < dynamicCount; ++i)
        dynamicOut->indices[i] = dynamicIndices[i];
    dynamicOut->count = dynamicCount;
    return kQueryOk;
}

// Lists positions in the sphere array, not sphere values. With a count of 0 the list may have null
// indices and ends up empty.
int QueryLightSpheres(Query* query, const float* spheres, int count, IndexList* out)
{
    (void)spheres;
    if (!query || !out || count < 0 || out->capacity < count || (count > 0 && !out->indices))
        return kQueryInvalidArgument;
    for (int i = 0; i < count; ++i)
        out->indices[i] = i;
    out->count = count;
    return kQueryOk;
}
} // namespace occlusion
