#pragma once
// Animator clips in content descriptions (README.md, "Animator"): an AnimationClip of animation type 2 or 3
// gets its muscle clip from its curves (the varying curves as a stream of cubic key blocks, the unchanging
// ones as constants), and dump shows such a clip by its curves again. The builder's two hooks.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Tools/ContentBuilder/ContentAnimator.h"

class ContentReferenceTable;

// Before an Animator clip's fields are read: when they do not give the muscle clip whole (an "m_MuscleClip"
// with "m_Clip"), copy holds the fields with the built muscle clip, its size and its binding table (options
// the fields' "m_MuscleClip" names laid over the built ones) and fields points at the copy. Problems are
// appended to errors, named by where.
void PrepareContentAnimatorClipFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                      ContentReferenceTable& references, const EngineString& where,
                                      std::vector<EngineString>& errors);

// Dump: an Animator clip whose muscle clip and binding table are what its curves build loses them from its
// fields, all but the options that differ from the built ones.
void FinishContentAnimatorClipDump(Object& object, rapidjson::Value& fields, ContentReferenceTable& references,
                                   rapidjson::Document::AllocatorType& allocator);
