#pragma once
// Avatars in content descriptions (README.md, "Animator"): an Avatar given by its skeleton nodes (names,
// parents, reference pose, joint axes) and, for a humanoid, its human description (the human bone map by node
// name, the hands' finger bones, masses, twist and stretch factors, scale, feet spacing) is compiled into the
// avatar constant, which the Avatar's own field list then reads as it reads a file. An Avatar given by its
// stored fields ("m_Avatar") or by nothing but its name is read as it stands; dump shows the stored fields.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class ContentReferenceTable;

// Before an Avatar's fields are read: when they describe the avatar ("nodes"), copy holds "m_Name" with the
// built "m_AvatarSize", "m_Avatar" and "m_TOS" and fields points at the copy. Problems are appended to errors,
// each starting with where and the avatar's name; fields is then left alone.
void PrepareContentAvatarFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                ContentReferenceTable& references, const EngineString& where,
                                std::vector<EngineString>& errors);
