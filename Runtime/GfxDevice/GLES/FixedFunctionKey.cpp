/*
 * Condenses the device's fixed-function state into a compact key and orders such keys for the
 * program, vertex-shader and fragment-shader caches. BuildFixedFunctionKey normalises as it goes:
 * settings that need no code of their own collapse to one value, so equivalent states give equal
 * keys. The three orderings share the comparison helpers and differ in the fields they look at. A
 * field added to the key has to be filled in the builder and compared in each ordering whose text
 * depends on it.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionKey.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
enum { kKeyCompareDisabled = 0, kKeyCompareAlways = 8, kKeyCompareUnset = 255 };
enum { kKeyPrimitivePoints = 5 };

// Three-way comparison of two field values as numbers.
template <typename T>
int CompareKeyField(T a, T b)
{
    // Compares instead of subtracting, because an unsigned difference wraps: 0 - 1 in UInt32 is
    // 0xFFFFFFFF, which would read as greater.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Which per-unit fields an ordering compares after its common fields.
enum KeyUnitFields { kUnitTexGen = 1, kUnitCombiners = 2 };

// The lowest unit that differs decides, with texgen ahead of the combiners inside a unit. Slots at
// or above unitCount are not looked at.
int CompareKeyUnits(const FixedFunctionKey& a, const FixedFunctionKey& b, int fields)
{
    // Only called once unitCount compared equal.
    const int units = std::min<int>(a.unitCount, kFixedFunctionMaxUnits);
    for (int i = 0; i < units; ++i)
    {
        int c = 0;
        if ((fields & kUnitTexGen) && (c = CompareKeyField(a.texGen[i], b.texGen[i])) != 0)
            return c;
        if ((fields & kUnitCombiners) && ((c = CompareKeyField(a.colorCombiner[i], b.colorCombiner[i])) != 0 ||
                                          (c = CompareKeyField(a.alphaCombiner[i], b.alphaCombiner[i])) != 0))
            return c;
    }
    return 0;
}

// The first nonzero of a list of three-way comparisons.
int FirstKeyDifference(std::initializer_list<int> comparisons)
{
    // The list order is the sort priority. All comparisons are already evaluated when the loop
    // starts, so they must be valid whatever the earlier ones gave.
    for (int c : comparisons)
        if (c != 0)
            return c;
    return 0;
}
} // namespace

void BuildFixedFunctionKey(FixedFunctionKey& key, const FixedFunctionStateGLES& state, int fogMode)
{
    // Gives the slots of unused units and lights a fixed content, so nothing left over from an
    // earlier use of key remains. The fields built up with |= below need zero instead, hence the
    // clears that follow; lightTypes stays all ones and is cleared a nibble at a time.
    std::memset(&key, 0xFF, sizeof(key));
    std::memset(key.texGen, 0, sizeof(key.texGen));
    key.texCoordFlags = 0;
    key.cubeMask = 0;
    key.flags = 0;

    const int lightCount = state.lighting ? std::clamp(state.lightCount, 0, int(kFixedFunctionMaxLights)) : 0;
    key.lightCount = static_cast<UInt8>(lightCount);
    if (state.lighting)
    {
        key.flags |= kFFLighting;
        // Stays true with no lights at all, so lighting with a light count of 0 also sets
        // kFFAllLightsDirectional.
        bool allDirectional = true;
        for (int i = 0; i < lightCount; ++i)
        {
            // The nibble starts as 0xF, so it must be emptied before the type is or-ed in. Light 0
            // spot (0) and light 1 directional (1) give 0xFFFFFF10.
            key.lightTypes &= ~(0xFu << (4 * i));
            key.lightTypes |= (static_cast<UInt32>(state.lightTypes[i]) & 0xFu) << (4 * i);
            allDirectional = allDirectional && state.lightTypes[i] == kFFLightDirectional;
        }
        if (allDirectional)
            key.flags |= kFFAllLightsDirectional;
        if (state.separateSpecular)
            key.flags |= kFFSeparateSpecular;
        // Any other nonzero mode, including the default 255, is reported and sets neither flag.
        if (state.colorMaterial == 1)
            key.flags |= kFFEmissionFromColor;
        else if (state.colorMaterial == 2)
            key.flags |= kFFAmbientDiffuseFromColor;
        else if (state.colorMaterial != 0)
            ErrorString("Unsupported color material mode");
    }

    if (!state.vertexColorPresent)
        key.flags |= kFFNoVertexColor;

    // The clamp keeps the loop inside the eight-entry arrays of both state and key.
    const int units = std::clamp(state.activeTextureUnits, 0, int(kFixedFunctionMaxUnits));
    key.unitCount = static_cast<UInt8>(units);
    for (int i = 0; i < units; ++i)
    {
        const FixedFunctionUnitStateGLES& unit = state.units[i];
        if (unit.dimension == kFFDimensionCube)
            key.cubeMask |= static_cast<UInt8>(1u << i);
        key.colorCombiner[i] = unit.colorCombiner;
        key.alphaCombiner[i] = unit.alphaCombiner;
        key.texGen[i] = unit.texGen;
        // A generated coordinate goes through the matrix even if that is identity; modes -1 and 0
        // do not count as generated. Unit 1 with a projective, non-identity matrix sets bits 2 and
        // 3, that is 0xC.
        if (!unit.identityMatrix || unit.texGen > 0)
            key.texCoordFlags |= 1u << (2 * i);
        if (unit.projectiveMatrix)
            key.texCoordFlags |= 1u << (2 * i + 1);
    }

    // Unset fog and mode 0 share one key.
    key.fogMode = fogMode == -1 ? 0 : static_cast<UInt8>(fogMode & 0xFF);

    int alphaTest = state.alphaTestFunction;
    if (alphaTest > kKeyCompareAlways && alphaTest != kKeyCompareUnset)
    {
        // Only 1-7 have a discard condition; anything else would emit no valid test.
        ErrorString(FormatString("Unsupported alpha test function %d", alphaTest).c_str());
        alphaTest = kKeyCompareDisabled;
    }
    // Without the QCOM capability function 4 stays 4, while 0, 8 and 255 all become 0, as none of
    // them needs a discard. With it every function becomes 0, so changing the function does not
    // lead to another program.
    if (gGraphicsCaps.hasAlphaTestQCOM || alphaTest == kKeyCompareDisabled || alphaTest == kKeyCompareAlways || alphaTest == kKeyCompareUnset)
        alphaTest = kKeyCompareDisabled;
    key.alphaTest = static_cast<UInt8>(alphaTest);

    if (state.primitiveType == kKeyPrimitivePoints)
        key.flags |= kFFPoints;
}

// Takes in every field the builder fills, since a linked program depends on both of its texts.
bool FixedFunctionProgramLess::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    int c = FirstKeyDifference({CompareKeyField(a.lightTypes, b.lightTypes), CompareKeyField(a.texCoordFlags, b.texCoordFlags),
                             CompareKeyField(a.cubeMask, b.cubeMask), CompareKeyField(a.unitCount, b.unitCount),
                             CompareKeyField(a.lightCount, b.lightCount), CompareKeyField(a.fogMode, b.fogMode),
                             CompareKeyField(a.alphaTest, b.alphaTest), CompareKeyField(a.flags, b.flags)});
    if (c == 0)
        c = CompareKeyUnits(a, b, kUnitTexGen | kUnitCombiners);
    return c < 0;
}

// Leaves out the alpha test and the combiners: keys that differ only there are equivalent and
// share one vertex shader.
bool FixedFunctionVertexLess::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    int c = FirstKeyDifference({CompareKeyField(a.lightTypes, b.lightTypes), CompareKeyField(a.texCoordFlags, b.texCoordFlags),
                             CompareKeyField(a.cubeMask, b.cubeMask), CompareKeyField(a.unitCount, b.unitCount),
                             CompareKeyField(a.lightCount, b.lightCount), CompareKeyField(a.fogMode, b.fogMode),
                             CompareKeyField(a.flags, b.flags)});
    if (c == 0)
        c = CompareKeyUnits(a, b, kUnitTexGen);
    return c < 0;
}

// Light count and light types are not compared, so keys that differ only in those share a fragment
// shader. A field that begins to influence the fragment text must be added here, or the cache
// would hand out a shader made for another key.
bool FixedFunctionFragmentLess::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    int c = FirstKeyDifference({CompareKeyField(a.cubeMask, b.cubeMask), CompareKeyField(a.unitCount, b.unitCount),
                             CompareKeyField(a.fogMode, b.fogMode), CompareKeyField(a.alphaTest, b.alphaTest)});
    if (c == 0)
        c = CompareKeyUnits(a, b, kUnitTexGen | kUnitCombiners);
    return c < 0;
}
