#include "Platform/Physics3D/Physics3DCloth.h"

namespace physics3d
{
namespace
{
const std::vector<Cloth*> kNoCloths;
}
Cloth* createCloth(Scene&, const ClothDesc&) { return nullptr; }
void releaseCloth(Scene&, Cloth*) {}
const std::vector<Cloth*>& getCloths(const Scene&) { return kNoCloths; }
void stepCloths(Scene&, float) {}
void setClothSceneGravity(Scene&, const Vec3&) {}
Vec3 getClothSceneGravity(const Scene&) { return Vec3{0, -9.81f, 0}; }
void releaseSceneCloths(Scene&) {}
bool cookClothMesh(const ClothMeshDesc&, std::vector<uint8_t>&) { return false; }
ClothMesh* createClothMesh(SDK&, const uint8_t*, size_t) { return nullptr; }
bool releaseClothMesh(SDK&, ClothMesh*) { return false; }
}  // namespace physics3d
