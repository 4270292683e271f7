// libFuzzer target: the occlusion data reader on any bytes. Whatever loads as
// usable data must write back to the same bytes and answer a query over its
// boxes; outdated data only validates. A crash, a sanitizer report or a
// refused round trip is a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/Occlusion/Occlusion.h"

using namespace occlusion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // Every return path after a successful load calls ReleaseData, so repeated runs in one process
    // do not pile up memory.
    Data* data = LoadData(bytes, size);
    if (!data)
        return 0;
    if (DataValidate(data) != 0)
    {
        // LoadData keeps nothing but the outdated flag for another version, so any size or object
        // count here means its body was read.
        if (DataSize(data) != 0 || DataObjectCount(data) != 0)
            abort();
        ReleaseData(data);
        return 0;
    }
    const int objectCount = DataObjectCount(data);
    const int gateCount = DataGateCount(data);
    std::vector<ObjectRecord> objects(static_cast<size_t>(objectCount));
    for (int i = 0; i < objectCount; ++i)
    {
        objects[size_t(i)].userId = DataObjectUserId(data, i);
        if (!DataObjectBox(data, i, &objects[size_t(i)].box))
            abort();
    }
    std::vector<int32_t> gates(static_cast<size_t>(gateCount));
    for (int i = 0; i < gateCount; ++i)
        gates[size_t(i)] = DataGateUserId(data, i);
    const std::vector<uint8_t> written = WriteData(objects.data(), objectCount, gates.data(), gateCount);
    if (written.size() != size || DataSize(data) != size || std::memcmp(written.data(), bytes, size) != 0 ||
        std::memcmp(DataBytes(data), bytes, size) != 0)
        abort();

    // Static keeps the 100 KB off the stack. Each run builds a new Query in it, so no camera or
    // gate pointer carries over.
    alignas(16) static unsigned char storage[kQueryStorageSize];
    Query* query = QueryCreate(storage, sizeof(storage), data);
    // Bytes to words, plus one spare so the buffer exists even without gates: 33 gates give 8
    // bytes, 2 words, 3 with the spare.
    std::vector<uint32_t> gateWords(DataGateStateSize(data) / 4 + 1);
    GateStateVector gateStates(gateWords.data(), gateCount);
    for (int i = 0; i < gateCount; i += 2)
        gateStates.SetState(i, true);
    QuerySetGateStates(query, &gateStates);
    const float matrix[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.1f, -1, 0, 0, -0.2f, 0};
    const float position[3] = {0, 0, 0};
    QueryCamera camera;
    camera.SetViewProjection(matrix, position);
    std::vector<int> indices(static_cast<size_t>(objectCount) + 1);
    // The capacity equals the object count, so the list has room even if every box is visible and
    // a full-list refusal cannot happen.
    IndexList out{indices.data(), objectCount, 0};
    if (QueryVisibility(query, kQueryFlagNoHiddenTest, &gateStates, &camera, 0.0f, &out) != kQueryOk ||
        out.count > objectCount)
        abort();
    // The answers are ignored. The boxes come from raw input and may hold NaN or a min above max,
    // and the calls only have to return.
    for (int i = 0; i < objectCount; ++i)
        QueryIsBoxVisible(query, objects[size_t(i)].box.min, objects[size_t(i)].box.max);
    QueryDestroy(query);
    ReleaseData(data);
    return 0;
}
