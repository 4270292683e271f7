/*
 * Makes four animation classes known to the content builder. Three register by type alone;
 * AnimationClip passes its own read and write functions, because its writer has to change the clip
 * for the length of the transfer.
 */
#include "Runtime/Animation/Content/AnimationContentClasses.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterAnimationContentClasses()
{
    RegisterContentClass<Animation>();
    // A compressed clip's text shows its plain curves (FinishContentClipDump sets the flag back).
    RegisterContentClassFunctions(
        AnimationClip::kClassID,
        [](Object& object, JsonTransferReader& reader) { static_cast<AnimationClip&>(object).Transfer(reader); },
        [](Object& object, JsonTransferWriter& writer) {
            AnimationClip& clip = static_cast<AnimationClip&>(object);
            const bool compressed = clip.GetCompressed();
            // Cleared only around Transfer; the value saved above goes back afterwards, so a dump
            // leaves the clip's flag as it found it.
            clip.SetCompressed(false);
            clip.Transfer(writer);
            clip.SetCompressed(compressed);
        });
    RegisterContentClass<Avatar>();
    RegisterContentClass<AnimatorOverrideController>();
}
