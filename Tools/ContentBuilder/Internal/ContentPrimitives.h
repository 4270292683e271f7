#pragma once
// The builder's primitive meshes (README.md, "Primitive meshes"):
//   {"class": "Mesh", "id": 10202, "primitive": "Cube"}
// The mesh's channels and triangles are generated for the named shape
// (Sphere, Capsule, Cylinder, Cube, Plane, Quad, and the light volumes
// Icosphere, Icosahedron, Pyramid), after its fields were read,
// and its bounds recalculated. Front faces wind clockwise seen from outside.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

struct ContentPrimitiveGeometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<UInt32> triangles; // one sub-mesh
};

// Key of an object description that names its primitive.
bool IsContentPrimitiveKey(const char* key);
// The geometry of the named shape; false for a name that is none of them.
// Sizes: sphere radius 0.5; capsule and cylinder radius 0.5, height 2 along y;
// cube side 1; plane 10 x 10 on xz facing up; quad 1 x 1 on xy facing -z;
// icosphere and icosahedron just enclosing the unit sphere; pyramid with its
// apex at the origin and its square base at z = 1, corners x, y = -1 and 1.
bool MakeContentPrimitiveGeometry(const char* name, ContentPrimitiveGeometry& out);
// Fills the mesh (a Mesh whose fields were read) with the primitive that
// value names; problems go to errors.
void ApplyContentPrimitive(Object& mesh, const rapidjson::Value& value, const EngineString& where,
                           std::vector<EngineString>& errors);
