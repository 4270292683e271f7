#pragma once
// The fixed-function program key: the part of the fixed-function state that
// decides the generated GLSL, and the three orderings by which the program,
// vertex-shader and fragment-shader caches compare keys.
#include "Runtime/Core/Misc/BaseTypes.h"

enum
{
    kFixedFunctionMaxUnits = 8,
    kFixedFunctionMaxLights = 8,
};

// Key flags (FixedFunctionKey::flags).
enum FixedFunctionFlags : UInt8
{
    kFFLighting = 1 << 0,
    kFFSeparateSpecular = 1 << 1,
    kFFAllLightsDirectional = 1 << 2,
    kFFPoints = 1 << 3,
    kFFNoVertexColor = 1 << 4,
    kFFAmbientDiffuseFromColor = 1 << 5,
    kFFEmissionFromColor = 1 << 6,
};

// Light types as the device records them.
enum { kFFLightSpot = 0, kFFLightDirectional = 1, kFFLightPoint = 2 };
// Texture dimension of a cube map; texgen modes with their own coordinate code.
enum { kFFDimensionCube = 4, kFFTexGenObjectLinear = 2, kFFTexGenCubeReflect = 4 };

struct FixedFunctionKey
{
    UInt32 colorCombiner[kFixedFunctionMaxUnits];
    UInt32 alphaCombiner[kFixedFunctionMaxUnits];
    SInt32 texGen[kFixedFunctionMaxUnits];
    UInt32 lightTypes;    // a nibble per light, light i in bits 4i..4i+3
    UInt32 texCoordFlags; // per unit: bit 2i through its matrix, bit 2i+1 projective
    UInt8 cubeMask;
    UInt8 unitCount;
    UInt8 lightCount;
    UInt8 fogMode;
    UInt8 alphaTest; // CompareFunction of the test in the fragment program, 0 none
    UInt8 flags;     // FixedFunctionFlags
    UInt8 unused[2];

    bool IsCube(int unit) const { return (cubeMask >> unit) & 1; }
    bool UsesMatrix(int unit) const { return (texCoordFlags >> (2 * unit)) & 1; }
    bool IsProjective(int unit) const { return (texCoordFlags >> (2 * unit + 1)) & 1; }
    int LightType(int light) const { return (lightTypes >> (4 * light)) & 0xF; }
};

// What the key builder reads of one texture unit (the device's unit record).
struct FixedFunctionUnitStateGLES
{
    UInt32 colorCombiner = 0xFFFFFFFFu;
    UInt32 alphaCombiner = 0xFFFFFFFFu;
    int dimension = 0;
    int texGen = -1;
    bool identityMatrix = true;
    bool projectiveMatrix = false;
};

// What the key builder reads of the device state; the device fills it from
// its cached state before a fixed-function draw. Defaults are the device's
// reset values.
struct FixedFunctionStateGLES
{
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterial = 255; // 0 none, 1 emission, 2 ambient and diffuse follow the vertex colour
    int lightCount = 0;
    int lightTypes[kFixedFunctionMaxLights] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool vertexColorPresent = true;
    int primitiveType = 0; // 5 = points
    int activeTextureUnits = 0;
    FixedFunctionUnitStateGLES units[kFixedFunctionMaxUnits];
    UInt8 alphaTestFunction = 255; // CompareFunction, 255 = not yet set
};

// Fills key from the device state and the base fog record's mode (-1 =
// unset). With the capability flag hasAlphaTestQCOM GL does the alpha test.
void BuildFixedFunctionKey(FixedFunctionKey& key, const FixedFunctionStateGLES& state, int fogMode);

// Strict orderings over the fields each cached object depends on.
struct FixedFunctionProgramLess { bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const; };
struct FixedFunctionVertexLess { bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const; };
struct FixedFunctionFragmentLess { bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const; };
