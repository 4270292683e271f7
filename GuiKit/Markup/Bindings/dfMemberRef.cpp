#include "GuiKit/Markup/Bindings/dfMemberRef.h"

namespace GuiKit {

// Skeleton: nothing resolves until the look-ups are built.
bool dfMemberRef::get_IsValid() { return false; }
managed::Ref<managed::Type> dfMemberRef::GetMemberType() { return {}; }
managed::Class* dfMemberRef::GetMemberClass() { return nullptr; }
const managed::Method* dfMemberRef::GetMethod() { return nullptr; }
managed::Ref<dfMemberHandle> dfMemberRef::GetHandle() { return {}; }
managed::Ref<managed::String> dfMemberRef::ToString() { return MemberName; }

dfMemberHandle::dfMemberHandle(managed::Ref<managed::Object> target_, const managed::MemberInfo&)
    : target(std::move(target_))
{
}
dfMemberHandle::dfMemberHandle(managed::Ref<managed::Object> target_, managed::Ref<managed::String>)
    : target(std::move(target_))
{
}
managed::Ref<managed::Type> dfMemberHandle::get_ValueType() { return {}; }
managed::Class* dfMemberHandle::GetValueClass() const { return nullptr; }
managed::Ref<managed::Object> dfMemberHandle::GetValue() { return lastValue; }
void dfMemberHandle::SetValue(managed::Ref<managed::Object> value) { lastValue = std::move(value); }
bool dfMemberHandle::HasChanged() { return changed; }
void dfMemberHandle::AcceptCurrent() { changed = false; }

} // namespace GuiKit
