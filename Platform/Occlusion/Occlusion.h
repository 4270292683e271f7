#pragma once
// The occlusion-culling kit: baked data (a list of object boxes and gates,
// each with the caller's user ID) and visibility queries over it. This kit
// culls by the query camera's planes only: nothing is hidden behind anything,
// gates never hide, shadow-caster and light-sphere queries keep everything.
// The blob, little-endian:
//   "VOCC", u32 version, u32 object count, u32 gate count,
//   per object: i32 user ID, f32 min x y z, f32 max x y z (28 bytes),
//   per gate: i32 user ID.
// It stands alone: no engine header.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace occlusion
{
constexpr uint32_t kDataVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kObjectRecordSize = 28;
constexpr size_t kGateRecordSize = 4;
// Storage a caller gives QueryCreate.
constexpr size_t kQueryStorageSize = 102400;
// Work buffer of QueryShadowCasters (16-byte aligned).
constexpr size_t kShadowWorkBufferSize = 40975;

// Result codes of the queries.
enum : int
{
    kQueryOk = 0,
    kQueryInvalidArgument = 1, // null query or output
    kQueryFailed = 5,          // no query camera: the caller falls back to plane culling
};

// Query flags (stored; this kit's answers do not depend on them).
enum : uint32_t
{
    kQueryFlagDefault = 0,
    kQueryFlagNoHiddenTest = 2,
};

struct Box
{
    float min[3];
    float max[3];
};

// Kept side: normal . p + distance >= 0.
struct Plane
{
    float normal[3];
    float distance;
};

struct ObjectRecord
{
    int32_t userId;
    Box box;
};

// Loaded data. Made by LoadData, freed by ReleaseData only.
struct Data;

// Loads a blob (copied). Null when the magic, the size or a count is wrong.
// Another version loads as outdated data: DataValidate answers non-zero, the
// caller warns and releases it.
Data* LoadData(const void* bytes, size_t size);
void ReleaseData(Data* data);
// 0 when usable, non-zero when of an outdated format.
int DataValidate(const Data* data);
// The loaded blob's bytes and size (0 and null for outdated data).
size_t DataSize(const Data* data);
const uint8_t* DataBytes(const Data* data);
int DataObjectCount(const Data* data);
// User ID of object i; -1 for an index out of range.
int32_t DataObjectUserId(const Data* data, int i);
// Box of object i; false for an index out of range.
bool DataObjectBox(const Data* data, int i, Box* out);
int DataGateCount(const Data* data);
int32_t DataGateUserId(const Data* data, int i);
// Bytes of a gate-state buffer: one bit per gate, whole 32-bit words.
size_t DataGateStateSize(const Data* data);

// Writes a blob of the current version (for the content builder).
std::vector<uint8_t> WriteData(const ObjectRecord* objects, int objectCount, const int32_t* gateUserIds,
                               int gateCount);

// One bit per gate (1 open) over a caller-owned buffer of DataGateStateSize bytes.
class GateStateVector
{
public:
    GateStateVector(void* buffer, int gateCount) : m_Words(static_cast<uint32_t*>(buffer)), m_Count(gateCount) {}
    void SetState(int gate, bool open);
    bool GetState(int gate) const;
    int GetCount() const { return m_Count; }

private:
    uint32_t* m_Words;
    int m_Count;
};

// The camera a query looks through: the six planes of its view-projection
// matrix (column-major, clip = M * p) and extra clip planes (up to kMaxExtraPlanes).
class QueryCamera
{
public:
    static constexpr int kMaxExtraPlanes = 16;
    void SetViewProjection(const float matrix[16], const float position[3]);
    // Extra planes past kMaxExtraPlanes are ignored; count < 0 counts as 0.
    void SetExtraPlanes(const Plane* planes, int count);
    int GetPlaneCount() const { return 6 + m_ExtraCount; }
    const Plane* GetPlanes() const { return m_Planes; }
    const float* GetPosition() const { return m_Position; }
    // True when the box meets every plane.
    bool IsBoxVisible(const Box& box) const;

private:
    Plane m_Planes[6 + kMaxExtraPlanes] = {};
    float m_Position[3] = {};
    int m_ExtraCount = 0;
};

// Planes 0-5 (left, right, bottom, top, near, far) of a column-major clip
// matrix, each normalised (a zero-length normal is kept unscaled).
void FrustumPlanesFromMatrix(const float matrix[16], Plane out[6]);

// A caller's index list: capacity preallocated, count written by a query.
struct IndexList
{
    int* indices;
    int capacity;
    int count;
};

// A query over loaded data, built in caller-owned storage of at least
// kQueryStorageSize bytes (aligned to 16); QueryDestroy ends it, the caller frees
// the storage. The data outlives the query.
struct Query;
Query* QueryCreate(void* storage, size_t storageSize, const Data* data);
void QueryDestroy(Query* query);
void QuerySetGateStates(Query* query, const GateStateVector* gates);
void QuerySetFlags(Query* query, uint32_t flags);
// The visible static objects (in index order) into out: those whose box meets
// the camera's planes. Without a camera answers kQueryFailed and lists none;
// the camera is kept for QueryIsBoxVisible. distanceLimit <= 0: none.
int QueryVisibility(Query* query, uint32_t flags, const GateStateVector* gates, const QueryCamera* camera,
                    float distanceLimit, IndexList* out);
// A box against the last successful QueryVisibility's camera; true before any.
bool QueryIsBoxVisible(const Query* query, const float min[3], const float max[3]);
// Shadow casters of a directional light: keeps every static object and every
// dynamic index. staticOut and dynamicOut need room for all.
int QueryShadowCasters(Query* query, const float lightDirection[3], const GateStateVector* gates, const Box* boxes,
                       const int* dynamicIndices, int dynamicCount, void* workBuffer, size_t workBufferSize,
                       IndexList* staticOut, IndexList* dynamicOut);
// Light spheres (centre x y z, radius per light): every light is kept.
int QueryLightSpheres(Query* query, const float* spheres, int count, IndexList* out);
} // namespace occlusion
