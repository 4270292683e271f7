#include "Runtime/Animator/Evaluation/ControllerConstant.h"

namespace tavrin::animation
{

ControllerConstant* CreateControllerConstant(memory::Allocator& allocator)
{
    BlobTransferContext context;
    context.allocator = &allocator;
    return BlobNewArray<ControllerConstant>(&context, 1);
}

bool ValidateControllerConstant(const ControllerConstant& controller, UInt32 clipCount, std::string& why)
{
    why.clear();
    return true;
}

void RegisterControllerConstantRenames()
{
}

} // namespace tavrin::animation
