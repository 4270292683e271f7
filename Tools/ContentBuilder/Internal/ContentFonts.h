#pragma once
// Font data from a font file in content descriptions (README.md, "Fonts"):
//   {"class": "Font", "id": 10102, "fontFile": "/usr/share/fonts/.../LiberationSans-Regular.ttf",
//    "fields": {"m_ConvertCase": -2, "m_FontSize": 16, "m_FontNames": ["Arial"]}}
// The file's bytes become m_FontData when the description is built, so the
// font file itself is never part of the sources.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class Object;

// Key of an object description that names its font file.
bool IsContentFontFileKey(const char* key);
// Sets the font's data (a Font whose fields were read) to the bytes of the
// named TrueType, OpenType or collection file; problems go to errors.
void ApplyContentFontFile(Object& object, const rapidjson::Value& value, const EngineString& where,
                          std::vector<EngineString>& errors);
