#pragma once
// The builder's side of PNG-sourced textures (ContentTextures.h).
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class Object;

// Keys of an object description that belong to its image source.
bool IsContentImageSourceKey(const char* key);
// Fills the texture from the source keys of objectDescription (after its
// fields were read): decodes the PNGs, converts them to the format, builds
// the mip chain. Problems go to errors, prefixed with where.
void ApplyContentImageSource(Object& texture, const rapidjson::Value& objectDescription, const EngineString& where,
                             std::vector<EngineString>& errors);

// Seed files of the texture classes for the fuzzer (name, bytes): 2D
// textures of several formats with and without mips, a cube map, a volume
// and a render texture, lightmap settings naming textures of their file.
// Classes not registered are left out.
struct ContentSeedFile
{
    const char* name;
    std::vector<UInt8> bytes;
};
std::vector<ContentSeedFile> MakeTextureSeedFiles();
