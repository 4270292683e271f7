#pragma once
// Field values taken from JSON files when a description is built (README.md, "Values from files"): anywhere in
// an object's "fields", a value {"jsonFile": "PATH"} (that key alone) stands for the JSON value the file holds,
// e.g. a bitmap font's fields written by the bmfont command. Relative paths are source paths (ContentTextures.h).
// The file's own values are taken as they are: a "jsonFile" inside it is not expanded.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

// How descriptions and the files they name are parsed: comments, trailing commas, NaN and infinities allowed.
// Normal precision: the packaged reader's full-precision path reads out of bounds on long mantissas with tiny
// exponents (found by fuzzing).
constexpr unsigned kContentJsonParseFlags =
    rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag | rapidjson::kParseNanAndInfFlag;

// Replaces every such value under the "fields" of each element of the document's "objects" with the file's
// value; a file that cannot be read or is no JSON is reported with its place (the value stays then).
void ExpandContentJsonFiles(rapidjson::Document& document, std::vector<EngineString>& errors);
