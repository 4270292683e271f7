#pragma once
// The parsed text description of one serialized file (see README.md for the
// format). The JSON document is kept: objects point into it for their fields.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Tools/ContentBuilder/SerializedFileWriter.h"

struct ContentObjectDescription
{
    EngineString className;              // empty when only a class ID was given
    SInt32 classID = -1;                 // -1 until resolved from the name
    SInt32 localIdentifier = 0;
    bool destroyed = false;
    const rapidjson::Value* fields = nullptr; // a JSON object, or null for none
    bool hasRawData = false;             // "data" given: these bytes replace the fields
    std::vector<UInt8> rawData;
    const rapidjson::Value* imageSource = nullptr; // the object itself when it names "png" (ContentTextures.h)
    const rapidjson::Value* shaderSource = nullptr; // its "source" (ContentShaders.h)
    const rapidjson::Value* primitive = nullptr;    // its "primitive" (ContentPrimitives.h)
    const rapidjson::Value* occlusion = nullptr;    // its "occlusion" (ContentOcclusion.h)
    const rapidjson::Value* fontFile = nullptr;     // its "fontFile" (ContentFonts.h)
    const rapidjson::Value* textFile = nullptr;     // its "textFile" (ContentTextAssets.h)
    const rapidjson::Value* audioFile = nullptr;    // its "audioFile" (ContentAudio.h)
};

struct ContentDescription
{
    rapidjson::Document document;
    std::vector<SerializedExternalReference> externals;
    std::vector<ContentObjectDescription> objects; // in the order given
};

// Parses and checks the structure (not the classes or fields). Appends one
// message per problem to errors and returns false when there is any.
bool ParseContentDescription(const char* text, size_t length, ContentDescription& out,
                             std::vector<EngineString>& errors);

// "object 3 (GameObject)": how messages name an object.
// Hex text, blanks allowed between bytes, into bytes: null, or what is wrong.
const char* ParseHexText(const char* text, size_t length, std::vector<UInt8>& out);

EngineString DescribeContentObject(const ContentObjectDescription& object);
