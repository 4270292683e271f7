/*
 * Each comparison overwrites the held number with its result before logging, so the next call
 * compares against that result.
 */
#include "Game/Screens/Widgets/CompareLogger.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

void CompareLogger::Compare(int32_t a)
{
    // With code 0, Compare(3) stores 3, and the line then shows 3 and 3.
    code = a > code ? 3 : (a == code ? 5 : 0);
    VelmoEngine::Debug::Log(std::string(ScreenTexts::kCompareHead) + std::to_string(code) +
                            std::string(ScreenTexts::kCompareMiddle) + std::to_string(a));
}

} // namespace Game
