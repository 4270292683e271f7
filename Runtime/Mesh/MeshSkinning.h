#pragma once
// The mesh side of skinning: the two-bone form of an influence and the bone
// check a skinned renderer makes before it skins. The views themselves are
// Mesh members (Mesh.h's skinning block), implemented in MeshSkinning.cpp.
#include "Runtime/Mesh/Mesh.h"

class Object;

// The first two weights over their sum, the first two bones; a sum of 0
// gives the weights (1, 0).
BoneInfluence2 MakeTwoBoneInfluence(const BoneInfluence& influence);

// True when every bone index of mesh's influences lies in [0, boneCount).
// Otherwise reports "Bone influences do not match bones." (context: the
// renderer) and answers false.
bool CheckBoneInfluences(Mesh& mesh, int boneCount, const Object* context);
