#pragma once
// Rotation curves stored compressed inside animation clips: key times as
// delta-coded hundredths, key values as 32-bit packed quaternions and slopes
// quantised to 6 bits over their common range. The clip decides when to
// compress and transfers the records; these are the two conversions.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Geometry/PackedBitVector.h"
#include "Runtime/Core/Math/AnimationCurve.h"

// A transform path and its rotation curve. hash is run-time only (the
// animation binding key, 0 until the binding code computes it).
struct QuaternionCurve
{
    EngineString path;
    AnimationCurveQuat curve;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};

class CompressedAnimationCurve
{
public:
    // Declared so the record is no aggregate: "Element element{}" in the array
    // transfers then default-constructs the packed vectors (whose arrays have
    // an explicit default constructor) instead of copy-initialising them.
    CompressedAnimationCurve() = default;

    // Fills every field from curve (the times are shifted so that a negative
    // first time becomes 0; the clip reports such keys).
    static void CompressQuatCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& curve);
    // Rebuilds the keys, wrap modes and path and resets the curve's caches.
    // False (an error is reported, the curve has no keys) when the packed
    // vectors disagree about the key count or are damaged.
    static bool DecompressQuatCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve);

    // The time part of the two above: m_Times from the keys' times, and the
    // keys' times (the key count is the number of packed times) back.
    static void CompressTimes(CompressedAnimationCurve& compressed, const AnimationCurveQuat& curve);
    static bool DecompressTimes(const CompressedAnimationCurve& compressed, AnimationCurveQuat& curve);

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    EngineString m_Path;
    PackedBitVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity = 0;
    SInt32 m_PostInfinity = 0;
};
