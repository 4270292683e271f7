#pragma once
// Member tweens: dfMemberTweenBase holds the configuration, the run-time flags, the pause logic and the automatic
// start; dfTweenComponent<T> the start and end values, the six events and the run over real time. The typed
// tweens (dfTweenTypes.h) supply Offset and Lerp.

#include <cstdint>

#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Stored as a 32-bit integer in scene data.
enum class dfTweenRepeatMode : int32_t
{
    Once = 0,
    Repeat = 1,
    PingPong = 2,
};

class dfMemberTweenBase : public dfTweenPlayableBase
{
    VELMO_SCRIPT("", dfMemberTweenBase, dfTweenPlayableBase)
    // The configuration, run-time flags, properties and operations follow.
public:
};

template <class T>
class dfTweenComponent : public dfMemberTweenBase
{
public:
    virtual T Offset(T value, T current) = 0;
    virtual T Lerp(T start, T end, float time) = 0;
};

} // namespace GuiKit
