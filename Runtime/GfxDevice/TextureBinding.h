#pragma once
// One fixed-function texture stage as a shader pass describes it: the texture
// property it samples, the matrix property that may place it, the packed
// colour and alpha combiners and the stage's constant colour (a vector
// property, or literals each of which a float property may override). The
// pass owns its array of stages; the device's combiner handle keeps a pointer
// to that array (not a copy), so the array must outlive the handle.
#include "Runtime/Core/Misc/BaseTypes.h"

namespace ShaderKit
{
// A plain record: zeroed by `{}`. The shader build starts each stage as
// texture -1, matrix -1, combiners 0x01010000 / 0x01050004, no constant colour.
struct TextureBinding
{
    SInt32 textureName;      // the texture property it samples
    SInt32 textureDimension; // the dimension the lookup asks for (5: any)
    UInt32 colorCombiner;
    UInt32 alphaCombiner;
    SInt32 constantColorName;              // a vector property, -1 none: then the components below
    float constantColor[4];                // literals
    SInt32 constantColorComponentNames[4]; // float properties overriding the literals, -1 none
    SInt32 matrixName;                     // an array property of 16 floats placing the texture, -1 none
    bool hasConstantColor;
};
} // namespace ShaderKit
