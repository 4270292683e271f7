#pragma once
// The input manager's adapter when its object offers none: each operation asks the engine's input. No state.
// Managed "dfDefaultInputAdapter".

#include "GuiKit/Input/IDFInputAdapter.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace GuiKit {

class dfDefaultInputAdapter : public managed::Object, public IDFInputAdapter
{
    VELMO_MEMBERS(dfDefaultInputAdapter)
    VELMO_INTERFACES(IDFInputAdapter)

public:
    bool GetKeyDown(int32_t key) override;
    bool GetKeyUp(int32_t key) override;
    float GetAxis(managed::Ref<managed::String> axisName) override;
    VelmoEngine::Vector2 GetMousePosition() override;
    bool GetMouseButton(int32_t button) override;
    bool GetMouseButtonDown(int32_t button) override;
    bool GetMouseButtonUp(int32_t button) override;
};

} // namespace GuiKit
