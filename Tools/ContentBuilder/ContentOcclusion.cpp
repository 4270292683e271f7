// Occlusion data in content descriptions: the entry is a small field list of
// its own, run by the JSON reader so that renderers are named like any other
// reference; the blob is written by the occlusion kit.
#include "Tools/ContentBuilder/Internal/ContentOcclusion.h"
#include <cmath>
#include <cstring>
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"

namespace
{
// One entry of the "objects" list as the JSON reader fills it. A box left out of the entry stays a
// point at the origin, which passes the checks below, since "min" may equal "max".
struct OcclusionObjectText
{
    PPtr<Renderer> renderer;
    Vector3f min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f max = Vector3f(0.0f, 0.0f, 0.0f);
    static const char* GetTypeString() { return "OcclusionObjectText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
    }
};

struct OcclusionText
{
    std::vector<OcclusionObjectText> objects;
    static const char* GetTypeString() { return "OcclusionText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(objects, "objects");
    }
};

bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

bool IsContentOcclusionKey(const char* key) { return std::strcmp(key, "occlusion") == 0; }

void ApplyContentOcclusion(Object& object, const rapidjson::Value& value, ContentReferenceTable& references,
                           const EngineString& where, std::vector<EngineString>& errors)
{
    SceneSettings* settings = dynamic_cast<SceneSettings*>(&object);
    if (settings == nullptr)
    {
        errors.push_back(where + ": \"occlusion\" belongs to a SceneSettings");
        return;
    }
    if (!value.IsObject())
    {
        errors.push_back(where + ": \"occlusion\" must be an object with \"objects\"");
        return;
    }
    // The list may already hold errors from other entries, so success is judged by whether it
    // grew, not by whether it is empty.
    const size_t before = errors.size();
    OcclusionText text;
    JsonTransferReader reader(&value, references, errors, where + " \"occlusion\"");
    text.Transfer(reader);
    reader.Finish();
    // Whatever the reader complained about ends the work here, before the settings are touched, so
    // a misread entry leaves their previous occlusion data in place.
    if (errors.size() != before)
        return;
    std::vector<occlusion::ObjectRecord> records;
    // This array and the records are filled in step: element i here is the renderer of the record
    // whose userId is i. Skipping or reordering an entry in only one of them would tie boxes to
    // the wrong renderers.
    settings->m_PVSObjectsArray.clear();
    for (size_t i = 0; i < text.objects.size(); ++i)
    {
        const OcclusionObjectText& entry = text.objects[i];
        // The finite test has to stand beside the comparisons, because a comparison with NaN is
        // false and would let such a box through. Equal bounds are accepted, so a flat box with
        // min.y = max.y = 0 is valid.
        if (!IsFinite(entry.min) || !IsFinite(entry.max) || entry.min.x > entry.max.x || entry.min.y > entry.max.y ||
            entry.min.z > entry.max.z)
        {
            errors.push_back(where + ": \"occlusion\" object " + std::to_string(i) +
                             ": \"min\" must be finite and not above \"max\"");
            return;
        }
        occlusion::ObjectRecord record;
        record.userId = static_cast<int32_t>(i);
        for (int axis = 0; axis < 3; ++axis)
        {
            record.box.min[axis] = entry.min[axis];
            record.box.max[axis] = entry.max[axis];
        }
        records.push_back(record);
        settings->m_PVSObjectsArray.push_back(entry.renderer);
    }
    // An absent or empty "objects" list still gets here and is written as a blob of zero records.
    const std::vector<uint8_t> blob = occlusion::WriteData(records.data(), static_cast<int>(records.size()), nullptr, 0);
    if (!settings->SetOcclusionBlob(blob.data(), blob.size()))
        errors.push_back(where + ": \"occlusion\": the occlusion kit refused the data");
}
