#pragma once
// The animation module's classes in content descriptions (README.md, "Animation"): the Animation component,
// AnimationClip (curves, events, m_Compressed), Avatar and AnimatorOverrideController by their field lists.
// A clip described with "m_Compressed": true and plain "m_RotationCurves" (no "m_CompressedRotationCurves")
// keeps those curves and is written compressed; dump shows a compressed clip that way too (the curves as the
// player reads them back), so a dumped compressed clip builds back within one quantisation step.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class Object;

// Before a clip's fields are read: when they ask for a compressed clip from plain rotation curves, copy holds
// the fields with "m_Compressed" false, fields points at the copy and the result is true (the clip is marked
// compressed after reading, MarkContentClipCompressed).
bool PrepareContentClipFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy);
void MarkContentClipCompressed(Object& object);

// Dump: a compressed clip writes its fields as plain curves and shows "m_Compressed" true (fields of the
// object's dump, made by its write function).
void FinishContentClipDump(Object& object, rapidjson::Value& fields, rapidjson::Document::AllocatorType& allocator);
// Dump: true when a compressed clip's rewritten stream (rewritten) reads back to the same clip within one
// quantisation step of its rotation curves and exactly in everything else.
bool IsContentClipRewriteClose(Object& object, const std::vector<UInt8>& rewritten);

// The seed file's description (the fuzzer's animation seed, the builder's tests): a game object "Walker" with a
// child "Arm", an Animation over the clips "walk" (position, scale, float and object-reference curves, three
// events) and "turn" (two rotation curves, stored compressed).
const char* ContentAnimationSeedDescription();
