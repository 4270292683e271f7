#pragma once
// Makes every touch picker drop what it holds and ignore touches until no finger is on the screen, so the tap that
// a screen acts on reaches nothing else.

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace Game {

class TouchBlocker final : public managed::Object
{
    VELMO_MEMBERS(TouchBlocker)
    VELMO_METHODS(BlockTouches)

public:
    static void BlockTouches();
};

} // namespace Game
