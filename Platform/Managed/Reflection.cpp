#include "Platform/Managed/Reflection.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Image.h"

namespace managed {

// Skeleton: answers nothing until the lookups are built.
namespace reflection_detail {
const std::string& EmptyName()
{
    static const std::string empty;
    return empty;
}
} // namespace reflection_detail

const std::string& MemberInfo::GetName() const { return reflection_detail::EmptyName(); }
Class* MemberInfo::GetDeclaringClass() const { return nullptr; }
bool MemberInfo::IsPublic() const { return false; }
bool MemberInfo::IsStatic() const { return false; }
Class* MemberInfo::GetMemberClass() const { return nullptr; }

std::vector<MemberInfo> GetMembers(const Class*, std::string_view, uint32_t) { return {}; }
bool GetFirstMember(const Class*, std::string_view, uint32_t, MemberInfo*) { return false; }
Class* GetPropertyClass(const Property&) { return nullptr; }
const Method* GetPublicGetter(const Property&) { return nullptr; }
const Method* GetPublicSetter(const Property&) { return nullptr; }
Class* GetEventHandlerClass(const Event&) { return nullptr; }
const Method* GetDelegateInvoke(const Class*) { return nullptr; }
Ref<Delegate> CreateDelegate(const Class*, const Ref<Object>&, const Method*) { return {}; }
Ref<Object> BoxValue(const Value&, const Class*) { return {}; }
Value UnboxValue(const Ref<Object>&, const Class*) { return {}; }
Class* FindClassBySimpleName(const Image&, std::string_view) { return nullptr; }

} // namespace managed

namespace managed {
Ref<Delegate> Delegate::Combine(const Ref<Delegate>& a, const Ref<Delegate>& b) { return a.Get() ? a : b; }
Ref<Delegate> Delegate::Remove(const Ref<Delegate>& source, const Ref<Delegate>&) { return source; }
} // namespace managed
