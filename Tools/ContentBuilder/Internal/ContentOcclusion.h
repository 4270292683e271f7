#pragma once
// Baked occlusion data of a scene in content descriptions (README.md,
// "Occlusion data"):
//   {"class": "SceneSettings", "id": 2, "occlusion": {"objects": [
//     {"renderer": 5, "min": {"x": -1, "y": 0, "z": -1}, "max": {"x": 1, "y": 2, "z": 1}}]}}
// Object i of the list gets user ID i: its renderer becomes entry i of
// m_PVSObjectsArray and its box object i of the occlusion blob (no gates).
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class ContentReferenceTable;
class Object;

// Key of an object description that gives occlusion data.
bool IsContentOcclusionKey(const char* key);
// Fills the scene settings (whose fields were read) from the entry; problems go to errors.
void ApplyContentOcclusion(Object& object, const rapidjson::Value& value, ContentReferenceTable& references,
                           const EngineString& where, std::vector<EngineString>& errors);
