#include "Runtime/Animator/Content/AnimatorControllerDescription.h"

namespace animatorcontent
{

bool BuildControllerFromText(const ControllerText& text, tavrin::memory::Allocator& allocator, BuiltController& out,
                             std::vector<EngineString>& problems)
{
    problems.push_back("controller descriptions are not built yet");
    return false;
}

bool DescribeController(const AnimatorController& controller, ControllerText& out)
{
    return false;
}

} // namespace animatorcontent
