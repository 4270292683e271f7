/*
 * Reads and writes animator controllers as JSON for the content builder. Reading takes either the
 * stored fields or a readable description, which is compiled into the controller's constant.
 * Writing prefers the description, but only after rebuilding it in a scratch object and finding
 * the same bytes; otherwise the stored fields are written. Both the read and the check install a
 * description through one function, so they cannot drift apart.
 */
#include "Runtime/Animator/Content/AnimatorContentClasses.h"

#include <vector>
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Content/AnimatorControllerDescription.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/ContentAnimator.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
using namespace animatorcontent;

// Compiles text into controller (its constant in the controller's own allocator); false with the problems.
bool InstallDescription(AnimatorController& controller, const ControllerText& text, std::vector<EngineString>& problems)
{
    // Wraps the controller's allocator to add up the constant's bytes, the size handed to
    // SetControllerConstant below.
    ContentCountingAllocator counting(controller.GetAllocator());
    BuiltController built;
    // Nothing of the controller is touched until the build has succeeded, so a refused description
    // leaves it as it was.
    if (!BuildControllerFromText(text, counting, built, problems))
        return false;
    controller.SetName(text.name.c_str());
    controller.SetControllerConstant(built.constant, built.tos, UInt32(counting.GetBytes()));
    controller.GetClips().assign(built.clips.begin(), built.clips.end());
    return true;
}

void ReadAnimatorController(Object& object, JsonTransferReader& reader)
{
    AnimatorController& controller = static_cast<AnimatorController&>(object);
    // The stored fields, as dump shows a controller that no description says.
    if (reader.HasField("m_Controller"))
    {
        // The presence of this one field chooses the format; a description must therefore never
        // gain a key of the same name.
        controller.Transfer(reader);
        // A constant the controller refuses (its error is logged) would be written empty.
        if (controller.GetControllerConstant() == nullptr)
            reader.ReportError(("AnimatorController \"" + EngineString(controller.GetName()) +
                                "\": the stored constant is refused (the log says why)").c_str());
        return;
    }
    ControllerText text;
    text.Transfer(reader);
    std::vector<EngineString> problems;
    if (InstallDescription(controller, text, problems))
        return;
    // Every problem is reported, each with the asset's name, so an author can mend them all in one
    // go.
    const EngineString asset = "AnimatorController \"" + text.name + "\": ";
    for (const EngineString& problem : problems)
        reader.ReportError((asset + problem).c_str());
}

// The description when it builds back to the very bytes the controller writes.
bool DescribesExactly(AnimatorController& controller, const ControllerText& text)
{
    // A separate object takes the rebuild, so the controller being written is not changed by the
    // check.
    ContentScratchObject<AnimatorController> rebuilt = ProduceContentScratchObject<AnimatorController>();
    if (!rebuilt)
        return false;
    std::vector<EngineString> problems;
    std::vector<UInt8> original, again;
    // The order matters: the description must install before its bytes mean anything. The problems
    // gathered here are dropped, since a failure only selects the other format.
    return InstallDescription(*rebuilt, text, problems) && WriteContentObjectBytes(controller, original) &&
           WriteContentObjectBytes(*rebuilt, again) && original == again;
}

void WriteAnimatorController(Object& object, JsonTransferWriter& writer)
{
    AnimatorController& controller = static_cast<AnimatorController&>(object);
    ControllerText text;
    // What the description cannot express, such as a transition identifier that differs from the
    // one the build derives, makes the bytes differ and sends the controller down the stored-field
    // path.
    if (DescribeController(controller, text) && DescribesExactly(controller, text))
        text.Transfer(writer);
    else
        controller.Transfer(writer);
}
} // namespace

void RegisterAnimatorContentClasses()
{
    RegisterContentClass<Animator>();
    RegisterContentClassFunctions(AnimatorController::kClassID, &ReadAnimatorController, &WriteAnimatorController);
}
