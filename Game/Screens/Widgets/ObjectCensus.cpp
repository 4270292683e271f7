/*
 * Polls the touches and one key each frame and, when triggered, logs a count and the names of game
 * objects. Taking a census sets armed, and a frame that begins with armed set takes none but only
 * works the flag out anew.
 */
#include "Game/Screens/Widgets/ObjectCensus.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

constexpr int32_t kCensusKey = 100;
constexpr int32_t kCensusTouches = 4;

} // namespace

void ObjectCensus::Update()
{
    if (!armed)
    {
        // Exactly four touches trigger it, not five; the key does so only in the frame it goes
        // down.
        if (VelmoEngine::Input::get_touchCount() == kCensusTouches || VelmoEngine::Input::GetKeyDown(kCensusKey))
        {
            TakeCensus();
            armed = true;
        }
        return;
    }
    armed = VelmoEngine::Input::get_touchCount() == kCensusTouches && VelmoEngine::Input::GetKey(kCensusKey) &&
            !VelmoEngine::Input::GetKeyUp(kCensusKey);
}

int32_t ObjectCensus::TakeCensus()
{
    const Ref<managed::ArrayBase> all =
        VelmoEngine::Resources::FindObjectsOfTypeAll(managed::TypeOf<VelmoEngine::GameObject>());
    int32_t count = 0;
    std::string names;
    // Without an array the count stays 0, and both log lines are still written.
    if (all)
        for (int32_t i = 0; i < all->GetLength(); ++i)
        {
            const Ref<VelmoEngine::Object> object = managed::As<VelmoEngine::Object>(all->GetObjectAt(i));
            if (IsNone(object))
                continue;
            const VelmoEngine::HideFlags flags = object->get_hideFlags();
            // The flags are compared as whole values, not bit by bit, so an object with another
            // combination is counted. Of three objects, one of them HideAndDontSave, the count is
            // 2.
            if (flags == VelmoEngine::HideFlags::NotEditable || flags == VelmoEngine::HideFlags::HideAndDontSave)
                continue;
            ++count;
            const Ref<managed::String> name = object->get_name();
            // Written before each name, the separator leaves a nameless object visible as an empty
            // entry, in step with the count.
            names += ScreenTexts::kCensusSeparator;
            names += name ? name->ToUtf8() : std::string();
        }
    VelmoEngine::Debug::Log(std::string(ScreenTexts::kCensusCountHead) + std::to_string(count));
    VelmoEngine::Debug::Log(names);
    return count;
}

} // namespace Game
