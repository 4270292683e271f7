// Registration stubs until the cloth classes land.
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/SkinnedCloth.h"

void RegisterClothClass() {}
void RegisterInteractiveClothClass() {}
void RegisterSkinnedClothClass() {}
void ClothSceneWriteBack(physics3d::Scene&) {}
