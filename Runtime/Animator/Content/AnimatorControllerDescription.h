#pragma once
// An AnimatorController as the content builder describes it (Tools/ContentBuilder/README.md, "Animator"):
// parameters and layers of state machines by name, compiled into the controller constant, and the same
// description made back from a constant for dump. The records' field lists run on the builder's two text
// backends only (JsonTransferReader, JsonTransferWriter); whether the description names a key that may be
// left out is asked (HasField), so "absent" and "null" stay apart.
#include <memory>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace animatorcontent
{

// A key the writer shows only when it says something (reading takes it whenever it is there).
template<class TransferFunction> constexpr bool Shows(bool written)
{
    return TransferFunction::IsReading() || written;
}

// A key that may be left out: given says whether the description names it (reading) or the writer shows it.
template<class T, class TransferFunction> void TransferOptional(TransferFunction& transfer, bool& given, T& value, const char* name)
{
    if constexpr (TransferFunction::IsReading())
        given = transfer.HasField(name);
    if (given)
        transfer.Transfer(value, name);
}

// The same for a record held by pointer: made when the description names it.
template<class T, class TransferFunction>
void TransferOptional(TransferFunction& transfer, std::unique_ptr<T>& value, const char* name)
{
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.HasField(name))
            value = std::make_unique<T>();
    }
    if (value)
        transfer.Transfer(*value, name);
}

struct ParameterText
{
    EngineString name;
    EngineString type; // Float, Int, Bool, Trigger
    float floatDefault = 0.0f;
    SInt32 intDefault = 0;
    bool boolDefault = false;

    static const char* GetTypeString() { return "AnimatorParameterText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        if (type == "Bool" || type == "Trigger")
            transfer.Transfer(boolDefault, "default");
        else if (type == "Int")
            transfer.Transfer(intDefault, "default");
        else
            transfer.Transfer(floatDefault, "default");
    }
};

struct ConditionText
{
    EngineString mode; // If, IfNot, Greater, Less, Equals, NotEqual
    EngineString parameter;
    float threshold = 0.0f;

    static const char* GetTypeString() { return "AnimatorConditionText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mode, "mode");
        transfer.Transfer(parameter, "parameter");
        transfer.Transfer(threshold, "threshold");
    }
};

struct TransitionText
{
    EngineString to;
    EngineString name;
    float duration = 0.25f;
    float offset = 0.0f;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    bool atomic = false;
    bool canTransitionToSelf = false;
    std::vector<ConditionText> conditions;

    static const char* GetTypeString() { return "AnimatorTransitionText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(to, "to");
        if (Shows<TransferFunction>(!name.empty()))
            transfer.Transfer(name, "name");
        transfer.Transfer(duration, "duration");
        transfer.Transfer(offset, "offset");
        TransferOptional(transfer, hasExitTime, exitTime, "exitTime");
        transfer.Transfer(atomic, "atomic");
        transfer.Transfer(canTransitionToSelf, "canTransitionToSelf");
        transfer.Transfer(conditions, "conditions");
    }
};

struct BlendTreeText;

// A child of a blend tree: a clip or a tree of its own, with its place on the tree's axes.
struct BlendChildText
{
    bool hasMotion = false;
    PPtr<AnimationClip> motion;
    std::unique_ptr<BlendTreeText> blendTree;
    float threshold = 0.0f;
    Vector2f position = Vector2f(0.0f, 0.0f);
    float timeScale = 1.0f;
    float cycleOffset = 0.0f;
    bool mirror = false;
    // Which of threshold and position the writer shows (the tree's type decides).
    bool twoDimensional = false;

    static const char* GetTypeString() { return "AnimatorBlendChildText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct BlendTreeText
{
    EngineString type; // 1D, SimpleDirectional2D, FreeformDirectional2D, FreeformCartesian2D
    EngineString parameter;
    EngineString parameterY;
    std::vector<BlendChildText> children;
    // The freeform types' precomputed data (n, n x n, n x n and n entries); each left out is made from the
    // positions.
    bool hasMagnitudes = false, hasPairVectors = false, hasPairAvgMagInv = false, hasNeighbors = false;
    std::vector<float> magnitudes;
    std::vector<Vector2f> pairVectors;
    std::vector<float> pairAvgMagInv;
    std::vector<std::vector<UInt32>> neighbors;

    bool IsTwoDimensional() const { return type != "1D"; }
    bool IsFreeform() const { return type == "FreeformDirectional2D" || type == "FreeformCartesian2D"; }

    static const char* GetTypeString() { return "AnimatorBlendTreeText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(parameter, "parameter");
        if (IsTwoDimensional())
            transfer.Transfer(parameterY, "parameterY");
        transfer.Transfer(children, "children");
        if (IsFreeform())
        {
            TransferOptional(transfer, hasMagnitudes, magnitudes, "magnitudes");
            TransferOptional(transfer, hasPairVectors, pairVectors, "pairVectors");
            TransferOptional(transfer, hasPairAvgMagInv, pairAvgMagInv, "pairAvgMagInv");
            TransferOptional(transfer, hasNeighbors, neighbors, "neighbors");
        }
    }
};

template<class TransferFunction>
void BlendChildText::Transfer(TransferFunction& transfer)
{
    TransferOptional(transfer, hasMotion, motion, "motion");
    TransferOptional(transfer, blendTree, "blendTree");
    if (Shows<TransferFunction>(!twoDimensional))
        transfer.Transfer(threshold, "threshold");
    if (Shows<TransferFunction>(twoDimensional))
        transfer.Transfer(position, "position");
    transfer.Transfer(timeScale, "timeScale");
    transfer.Transfer(cycleOffset, "cycleOffset");
    transfer.Transfer(mirror, "mirror");
}

struct StateText
{
    EngineString name;
    EngineString tag;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool mirror = false;
    bool ikOnFeet = false;
    bool loop = false;
    bool hasMotion = false;
    PPtr<AnimationClip> motion;
    std::unique_ptr<BlendTreeText> blendTree;
    std::vector<TransitionText> transitions;

    static const char* GetTypeString() { return "AnimatorStateText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        if (Shows<TransferFunction>(!tag.empty()))
            transfer.Transfer(tag, "tag");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(cycleOffset, "cycleOffset");
        transfer.Transfer(mirror, "mirror");
        transfer.Transfer(ikOnFeet, "ikOnFeet");
        transfer.Transfer(loop, "loop");
        TransferOptional(transfer, hasMotion, motion, "motion");
        TransferOptional(transfer, blendTree, "blendTree");
        transfer.Transfer(transitions, "transitions");
    }
};

struct StateMachineText
{
    bool hasDefaultState = false;
    EngineString defaultState;
    std::vector<StateText> states;
    std::vector<TransitionText> anyStateTransitions;

    static const char* GetTypeString() { return "AnimatorStateMachineText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferOptional(transfer, hasDefaultState, defaultState, "defaultState");
        transfer.Transfer(states, "states");
        transfer.Transfer(anyStateTransitions, "anyStateTransitions");
    }
};

struct LayerText
{
    EngineString name;
    std::unique_ptr<StateMachineText> stateMachine;
    float weight = 1.0f;
    EngineString blending = "Override"; // Override, Additive
    bool ikPass = false;
    bool syncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "AnimatorLayerText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        TransferOptional(transfer, stateMachine, "stateMachine");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(blending, "blending");
        transfer.Transfer(ikPass, "ikPass");
        transfer.Transfer(syncedLayerAffectsTiming, "syncedLayerAffectsTiming");
    }
};

// The whole description: the object's fields (m_Name, parameters, layers).
struct ControllerText
{
    EngineString name;
    std::vector<ParameterText> parameters;
    std::vector<LayerText> layers;

    static const char* GetTypeString() { return "AnimatorControllerText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(parameters, "parameters");
        transfer.Transfer(layers, "layers");
    }
};

// What a description compiles to: the constant (in the allocator given), its name table and its clip list
// (one entry per leaf, in leaf order).
struct BuiltController
{
    AnimatorControllerConstant* constant = nullptr;
    AnimatorController::TOSMap tos;
    std::vector<PPtr<AnimationClip>> clips;
};

// Compiles text into allocator. False with one message per problem in problems (each naming the place:
// "layer \"Base\" state \"Idle\" transition 0: ..."); nothing is kept then (the allocator may hold blocks).
bool BuildControllerFromText(const ControllerText& text, tavrin::memory::Allocator& allocator, BuiltController& out,
                             std::vector<EngineString>& problems);

// The description of a controller (its name, constant, name table and clips); false when the constant holds
// what a description cannot say (names missing from the table, skeleton masks, synced layers, a clip list
// that is not the leaves' own, records no build makes): dump then shows the stored fields.
bool DescribeController(const AnimatorController& controller, ControllerText& out);

} // namespace animatorcontent
