#pragma once
// The navigation module's classes in content descriptions (README.md, "Navigation"): NavMesh,
// NavMeshSettings, NavMeshAgent, NavMeshObstacle and OffMeshLink by their field lists (NavMeshLayers
// is with the engine classes). A NavMesh's "m_MeshData" is hex text, a described tile set
// ({"setup": .., "tiles": [..]}) or a grid ({"grid": {..}}), the last two made by the tile writer;
// dump shows the bytes as hex, which builds back to the same file.
#include <cstdint>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class ContentReferenceTable;
class Object;


// The tile set a described "m_MeshData" value stands for (hex, tiles or grid). False with the problems
// in errors, each starting with where; out is then empty.
bool BuildContentNavMeshData(const rapidjson::Value& value, ContentReferenceTable& references,
                             const EngineString& where, std::vector<EngineString>& errors,
                             std::vector<uint8_t>& out);

// Before a NavMesh's fields are read: when "m_MeshData" is hex or described, copy holds the fields with
// its bytes as the array the field list reads and fields points at the copy (problems go to errors).
// Other classes and a plain byte array leave fields alone.
void PrepareContentNavMeshFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                 ContentReferenceTable& references, const EngineString& where,
                                 std::vector<EngineString>& errors);

// Dump: a NavMesh's "m_MeshData" array becomes hex text (fields of the object's dump).
void FinishContentNavMeshDump(Object& object, rapidjson::Value& fields, rapidjson::Document::AllocatorType& allocator);
