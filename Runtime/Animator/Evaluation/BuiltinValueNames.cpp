/*
 * Pairs each built-in evaluation name with the CRC-32 of its characters in a table that lives as
 * long as the program. The first call to either public function that needs an entry builds the
 * table from the name list, and later calls only read it. An entry's index is its position in that
 * list, so callers can address a name by a fixed number.
 */
#include "Runtime/Animator/Evaluation/BuiltinValueNames.h"

#include <cstring>
#include "Runtime/Core/Utilities/CRC32.h"

namespace tavrin::animation
{
namespace
{
// Order matters: kGraphParameterGravityWeight is 43 and "GravityWeight" stands at position 43
// counting from 0, so inserting or moving a name before it breaks that constant. A list shorter
// than kGraphParameterCount would still compile and leave null pointers for strlen to read.
const char* const kNames[kGraphParameterCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

struct GraphParameterTable
{
    GraphParameterName entries[kGraphParameterCount];

    GraphParameterTable()
    {
        for (UInt32 i = 0; i < kGraphParameterCount; ++i)
        {
            entries[i].name = kNames[i];
            // The terminating zero is not hashed.
            entries[i].id = CRC32Final(ComputeCRC32(CRC32Init, kNames[i], std::strlen(kNames[i])));
        }
    }
};
} // namespace

const GraphParameterName* RegisterGraphParameterNames()
{
    // Built once under the static initialisation guard; read-only afterwards.
    static const GraphParameterTable table;
    return table.entries;
}

UInt32 GetGraphParameterID(UInt32 index)
{
    // The bound is tested first, so index 103 gives 0 without touching the table.
    return index < kGraphParameterCount ? RegisterGraphParameterNames()[index].id : 0;
}

} // namespace tavrin::animation
