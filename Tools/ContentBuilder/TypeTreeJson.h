#pragma once
// Serialized object bytes <-> the JSON of their fields, walked by the
// object's type tree: the content builder's form for objects whose field
// list is known only at run time (a script component's fields are its
// script class's, which the engine describes as a type tree). The JSON forms
// are those of the text backends: plain values, strings, arrays for arrays
// and "vector" nodes, objects of fields for compound nodes, references as
// null, a local identifier, {"id": n} or {"file": .., "id": n}, pairs also as
// [a, b], hex text for typeless data. With the managed class of the tree's
// root given, enumeration fields also take (and dump as) their value names
// and script booleans are true/false.
// Alignment follows the tree's align-after flags, counted from the object's
// first byte.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class TypeTree;
class ContentReferenceTable;
namespace managed
{
class Class;
}

// The JSON object of the root's children read from data. False with what is
// wrong (field path and problem) when the data does not follow the tree
// (ends early, a bad count); consumed is the bytes read either way.
bool TypeTreeBytesToJson(const TypeTree& root, const UInt8* data, size_t size, const managed::Class* rootClass,
                         const ContentReferenceTable& references, rapidjson::Value& out,
                         rapidjson::Document::AllocatorType& allocator, size_t& consumed, EngineString& problem);

// The bytes of the root's children from fields (the object's JSON object).
// A field fields does not name takes its value in defaults (the same form,
// e.g. TypeTreeBytesToJson of the object's default bytes); without one, zero,
// "" or an empty array (so do the members an array element leaves out).
// Problems go to errors, prefixed with context ("object 4 (MonoBehaviour)"):
// unknown fields, wrong JSON types, values out of range, bad references;
// false when there was any (out is then incomplete).
bool TypeTreeJsonToBytes(const TypeTree& root, const rapidjson::Value* fields, const rapidjson::Value* defaults,
                         const managed::Class* rootClass, const ContentReferenceTable& references,
                         std::vector<UInt8>& out, std::vector<EngineString>& errors, const EngineString& context);
