#pragma once
// The texture half of "VelmoEngine.WWW::GetTexture": the texture module
// installs a maker of a new Texture2D from the downloaded bytes (null data:
// the download is not done; the texture keeps its placeholder image). When
// access is not allowed the maker clears the texture's read flag and the
// process's screen-read permission. Without a maker GetTexture logs an error
// and answers null.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

typedef Object* WWWTextureMaker(const UInt8* data, size_t size, bool markNonReadable, bool accessAllowed);
// Null: none.
void SetWWWTextureMaker(WWWTextureMaker* maker);
