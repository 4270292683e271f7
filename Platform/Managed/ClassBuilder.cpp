/*
 * Builds the runtime description of a class step by step and reports misuse of values passed
 * through it. The ClassBuilderBase constructor obtains a Class from the Image and publishes it
 * through the caller's slot, and the later calls append fields, methods, properties, events and
 * attributes to that Class. A refused construction leaves no class to fill, so those calls test
 * m_Class first and then do nothing. Order matters: a field or method attribute goes to the member
 * declared just before it, which m_LastFieldStatic and m_LastFieldRefused track for fields. The
 * functions in detail turn failed checks and caught exceptions into one error report and mostly
 * return false, so a caller can report and fail in one return statement.
 */
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <exception>

namespace managed {

namespace detail {
// Formats into the caller's buffer and returns that same pointer, so the call can stand directly
// among the arguments of a report. The result lives only as long as the buffer; snprintf cuts a
// long name short but still terminates it.
const char* MethodName(const Method& method, char* buffer, size_t size)
{
    Class* k = method.GetDeclaringClass();
    snprintf(buffer, size, "%s::%s", k ? k->GetFullName().c_str() : "?", method.GetName().c_str());
    return buffer;
}
// Use the returned pointer, not the buffer: without a method the result is where.fixed or a
// literal, and the buffer is never written.
const char* Describe(const Where& where, char* buffer, size_t size)
{
    if (!where.method)
        return where.fixed ? where.fixed : "value";
    char name[256];
    // The callers' 300 bytes hold the longest text: at most 255 characters of name, 10 for "
    // argument " and 11 for the widest int make 276, plus the terminator.
    snprintf(buffer, size, "%s argument %d", MethodName(*where.method, name, sizeof(name)), where.index);
    return buffer;
}

bool Mismatch(const Where& where, ValueKind expected, const Value& v)
{
    char what[300];
    ReportError("%s: expected %s, got %s", Describe(where, what, sizeof(what)), GetValueKindName(expected),
                GetValueKindName(v.kind));
    return false;
}

// Returns a string by value, so two results can be used in one ReportError call; each temporary
// lives until that call ends.
static std::string NameOf(const Class* klass)
{
    return klass ? klass->GetFullName() : "(undeclared)";
}

// Tolerates a null object, an object without a class and a null wanted class; each of them prints
// as "(undeclared)".
bool ObjectMismatch(const Where& where, const Object* object, const Class* want)
{
    char what[300];
    const std::string have = object && object->GetClass() ? object->GetClass()->GetFullName() : "(undeclared)";
    ReportError("%s: object of class %s is not a %s", Describe(where, what, sizeof(what)), have.c_str(),
                want ? want->GetFullName().c_str() : "(undeclared)");
    return false;
}

// A null record gets its own message, because there is then no actual class to compare with the
// wanted one.
bool RecordMismatch(const Where& where, const Value& v, const Class* want)
{
    char what[300];
    if (!v.record)
        ReportError("%s: null record", Describe(where, what, sizeof(what)));
    else
        ReportError("%s: record of class %s is not a %s", Describe(where, what, sizeof(what)),
                    v.recordClass->GetFullName().c_str(), want ? want->GetFullName().c_str() : "(undeclared)");
    return false;
}

// Tests run from the outside in: first the kind, then the null variable, then the class. The
// record members are looked at only once the kind is known to be ByRef.
bool ByRefMismatch(const Where& where, const Value& v, const Class* want)
{
    char what[300];
    const std::string wanted = want ? want->GetFullName() : "(undeclared)";
    if (v.kind != ValueKind::ByRef)
        ReportError("%s: by reference, expected a %s variable, got %s", Describe(where, what, sizeof(what)),
                    wanted.c_str(), GetValueKindName(v.kind));
    else if (!v.record)
        ReportError("%s: by reference, null variable", Describe(where, what, sizeof(what)));
    else
        ReportError("%s: by reference, variable of class %s is not a %s", Describe(where, what, sizeof(what)),
                    v.recordClass ? v.recordClass->GetFullName().c_str() : "(undeclared)", wanted.c_str());
    return false;
}

// The caller has already decided why the receiver fails; isNull merely picks the wording.
bool ReceiverMismatch(const Method& method, bool isNull)
{
    char name[256];
    ReportError("%s: receiver is %s", MethodName(method, name, sizeof(name)),
                isNull ? "null" : "not of the declaring class");
    return false;
}

bool ResultStorageMismatch(const Method& method, const Value& storage)
{
    char name[256];
    const Class* want = method.GetReturnClass();
    if (!storage.record)
        ReportError("%s: null result storage", MethodName(method, name, sizeof(name)));
    else
        ReportError("%s: result storage of class %s is not a %s", MethodName(method, name, sizeof(name)),
                    NameOf(storage.recordClass).c_str(), NameOf(want).c_str());
    return false;
}

// Must be called from inside a catch handler, since it works on the exception being handled. With
// exceptionOut the managed form is handed to the caller and nothing is reported; without it the
// exception ends here as an error report. Being noexcept, it terminates the program if anything
// escapes it.
void StoreCaughtException(const Method* method, Ref<Exception>* exceptionOut) noexcept
{
    Ref<Exception> exception = CurrentExceptionAsManaged();
    if (exceptionOut)
    {
        *exceptionOut = std::move(exception);
        return;
    }
    // The "?" stays as the name in the report when no method is given.
    char name[256] = "?";
    if (method)
        MethodName(*method, name, sizeof(name));
    try
    {
        // Rethrows the current exception just to sort it by type. The order of the handlers
        // matters: the first one that fits wins, so the more specific ThrownException comes before
        // std::exception, and the last one takes whatever is left.
        throw;
    }
    catch (const ThrownException& e)
    {
        ReportError("%s: exception: %s", name, e.what());
    }
    catch (const std::exception& e)
    {
        ReportError("%s: exception: %s", name, e.what());
    }
    catch (...)
    {
        ReportError("%s: unknown exception", name);
    }
}

// Common ending for an invoker's catch block: it stores or reports the exception, clears the
// result and gives the false that signals failure.
bool CaughtInInvoke(const Method& method, Value* result, Ref<Exception>* exceptionOut) noexcept
{
    StoreCaughtException(&method, exceptionOut);
    // Resets the result so that the caller can't take a value left from before the failure for the
    // method's return value.
    if (result)
        *result = Value();
    return false;
}
} // namespace detail

// A non-null refusal is an error text that stops the declaration before anything is created. The
// slot belongs to the C++ type and ties it to one Class, so it is tested before CreateClass;
// otherwise a second declaration would create another class in the image before being turned away.
ClassBuilderBase::ClassBuilderBase(Image& image, std::string_view nameSpace, std::string_view name, Class** slot,
                                   uint32_t flags, size_t recordSize, Class* defaultParent, Object* (*factory)(),
                                   const char* refusal)
{
    if (refusal)
    {
        // A string_view need not end in a zero byte, so its length is passed as the precision,
        // which printf formatting requires to be an int.
        ReportError("Class %.*s: %s", static_cast<int>(name.size()), name.data(), refusal);
        return;
    }
    if (*slot)
    {
        ReportError("Class %.*s: its C++ type is already declared as %s", static_cast<int>(name.size()), name.data(),
                    (*slot)->GetFullName().c_str());
        return;
    }
    m_Class = image.CreateClass(nameSpace, name);
    if (!m_Class)
        return;
    // The slot is filled last, after the class exists and has its basic data. If CreateClass
    // fails, the slot stays null and the C++ type still counts as undeclared.
    m_Class->m_Flags = flags;
    m_Class->m_RecordSize = recordSize;
    m_Class->m_Parent = defaultParent;
    m_Class->m_Factory = factory;
    *slot = m_Class;
}

void ClassBuilderBase::SetRecordOps(const RecordOps* ops)
{
    if (m_Class)
        m_Class->m_RecordOps = ops;
}

// Returns true, after reporting, when member already belongs to a field of the given parent or of
// one of its ancestors. The parent is an argument because SetParent asks about a class that isn't
// m_Class->m_Parent yet. Callers must have checked m_Class.
bool ClassBuilderBase::RefuseInheritedMember(std::string_view name, const void* member, const Class* parent) const
{
    // A null member identifies nothing and so matches nothing. Only fields the ancestors have at
    // this moment are seen, so a parent's fields should be declared before its children's.
    for (; parent != nullptr && member != nullptr; parent = parent->m_Parent)
        for (const Field& inherited : parent->m_Fields)
            if (inherited.m_Member == member)
            {
                ReportError("Class %s: field %.*s is the member of field %s of its parent %s; it is not declared again",
                            m_Class->GetFullName().c_str(), static_cast<int>(name.size()), name.data(),
                            inherited.m_Name.c_str(), parent->GetFullName().c_str());
                return true;
            }
    return false;
}

// Replaces the default parent given to the constructor. A null parent is reported and the earlier
// one stays in place.
void ClassBuilderBase::SetParent(Class* parent)
{
    if (!m_Class)
        return;
    if (!parent)
    {
        ReportError("Class %s: parent class is not declared", m_Class->GetFullName().c_str());
        return;
    }
    // Fields declared before the parent are checked against it too.
    const Field* last = m_Class->m_Fields.empty() ? nullptr : &m_Class->m_Fields.back();
    // The predicate sees each field at its original address, because erase_if moves survivors only
    // into places already tested. That is what makes the comparison with last valid during the
    // removal.
    std::erase_if(m_Class->m_Fields, [&](const Field& field) {
        const bool refused = RefuseInheritedMember(field.m_Name, field.m_Member, parent);
        // If the most recently declared field goes, a following AddFieldAttribute must be dropped
        // as well, or it would land on whichever field is now at the back. When the latest field
        // was static, the removal doesn't concern it and the flag is left alone.
        if (refused && &field == last && !m_LastFieldStatic)
            m_LastFieldRefused = true;
        return refused;
    });
    m_Class->m_Parent = parent;
    // Set to -1 here and in AddField, the two places where the class's own or inherited instance
    // fields change, so a value stored for the earlier layout doesn't persist.
    m_Class->m_HoldsTraced.store(-1, std::memory_order_relaxed);
    // Marks are copied at this moment, added to those the class already has; marks given to the
    // parent later do not reach this class.
    m_Class->m_Marks |= parent->m_Marks;
}

void ClassBuilderBase::SetEnumUnderlyingClass(Class* underlying)
{
    if (m_Class)
        m_Class->m_EnumUnderlying = underlying;
}

void ClassBuilderBase::AddMarks(uint32_t marks)
{
    if (m_Class)
        m_Class->m_Marks |= marks;
}

// The interface must already be declared as one: a null class and a class that isn't an interface
// are both reported and left out.
void ClassBuilderBase::AddInterface(Class* iface)
{
    if (!m_Class)
        return;
    if (!iface || !iface->IsInterface())
    {
        ReportError("Class %s: %s is not a declared interface", m_Class->GetFullName().c_str(),
                    iface ? iface->GetFullName().c_str() : "type");
        return;
    }
    m_Class->m_Interfaces.push_back(iface);
}

// Adds an instance field. A member inherited from a parent is refused outright, while a member
// repeated within this class is still added but without tracing.
void ClassBuilderBase::AddField(std::string_view name, ClassResolver type, uint32_t flags, const void* member,
                                void* (*objectAddress)(Object*), void* (*recordAddress)(void*),
                                Value (*load)(const void*), bool (*store)(void*, const Value&, const Field&),
                                TraceFunction trace, RecordTraceFunction recordTrace)
{
    if (!m_Class)
        return;
    // A parent's member declared again would be traced twice: the collector would count its reference twice and
    // could take a live object for garbage, emptying its fields.
    if (RefuseInheritedMember(name, member, m_Class->m_Parent))
    {
        // Records the refused field as the latest one, so that attributes written after it are
        // skipped instead of going to an earlier field.
        m_LastFieldStatic = false;
        m_LastFieldRefused = true;
        return;
    }
    Field field;
    field.m_Name = name;
    field.m_DeclaringClass = m_Class;
    field.m_Type = type;
    field.m_Flags = flags;
    field.m_ObjectAddress = objectAddress;
    field.m_RecordAddress = recordAddress;
    field.m_Load = load;
    field.m_Store = store;
    field.m_Trace = trace;
    field.m_AddressTrace = recordTrace;
    field.m_Member = member;
    // A member traced twice would count its reference twice and could break a live object.
    for (const Field& other : m_Class->m_Fields)
        if ((trace && other.m_Trace == trace) || (recordTrace && other.m_AddressTrace == recordTrace))
        {
            // Equal trace functions show that two fields stand for the same member; null ones are
            // excluded above, or all untraced fields would match each other. The new field keeps
            // its name, load and store, and the earlier field alone does the tracing.
            ReportError("Class %s: field %s is the member of field %s; it is not traced again",
                        m_Class->GetFullName().c_str(), field.m_Name.c_str(), other.m_Name.c_str());
            field.m_Trace = nullptr;
            field.m_AddressTrace = nullptr;
        }
    m_Class->m_Fields.push_back(std::move(field));
    m_Class->m_HoldsTraced.store(-1, std::memory_order_relaxed);
    m_LastFieldStatic = false;
    m_LastFieldRefused = false;
}

// Several methods may be declared with the same function and so share one directSlot. Each keeps
// it in m_FrameSlot, but only the first, which finds the slot still null, also gets m_DirectSlot
// and is the method the slot points to.
void ClassBuilderBase::AddMethod(std::string_view name, bool isStatic, std::vector<ClassResolver> parameters,
                                 ClassResolver ret, MethodInvoker invoker, DirectEntry directEntry,
                                 const Method** directSlot, ResultEntry resultEntry, BareEntry bareEntry,
                                 void (*bound)(), const std::type_info* boundSignature, std::vector<bool> byRef,
                                 bool recordReceiver)
{
    if (!m_Class)
        return;
    Method method;
    method.m_Name = name;
    method.m_DeclaringClass = m_Class;
    method.m_Static = isStatic;
    method.m_Parameters = std::move(parameters);
    method.m_Return = ret;
    method.m_Invoker = invoker;
    method.m_DirectEntry = directEntry;
    method.m_ResultEntry = resultEntry;
    method.m_BareEntry = bareEntry;
    method.m_FrameSlot = directSlot;
    method.m_Bound = bound;
    method.m_BoundSignature = boundSignature;
    method.m_ByRef = std::move(byRef);
    method.m_RecordReceiver = recordReceiver;
    // The first method declared with a function owns its direct entry's frame slot.
    if (directSlot && !*directSlot)
        method.m_DirectSlot = directSlot;
    // Growing the vector can move every Method and leave the slots pointing at freed memory, hence
    // the pass over all owners below. It also fills a new owner's slot for the first time. Code
    // that adds to m_Methods elsewhere needs the same pass.
    m_Class->m_Methods.push_back(std::move(method));
    // The list may have moved: point the owned slots at the methods' new places.
    for (Method& m : m_Class->m_Methods)
        if (m.m_DirectSlot)
            *m.m_DirectSlot = &m;
}

// Static fields live in a list of their own, with a fixed address in place of the functions that
// find a member inside an object. The kFieldStatic flag is added here, so callers needn't pass it.
void ClassBuilderBase::AddStaticField(std::string_view name, ClassResolver type, uint32_t flags, void* address,
                                      Value (*load)(const void*), bool (*store)(void*, const Value&, const Field&),
                                      RecordTraceFunction trace)
{
    if (!m_Class)
        return;
    Field field;
    field.m_Name = name;
    field.m_DeclaringClass = m_Class;
    field.m_Type = type;
    field.m_Flags = flags | kFieldStatic;
    field.m_StaticAddress = address;
    field.m_AddressTrace = trace;
    field.m_Load = load;
    field.m_Store = store;
    m_Class->m_StaticFields.push_back(std::move(field));
    m_LastFieldStatic = true;
    m_LastFieldRefused = false;
}

// Read before AddMethod, the count is the index the next method will get: with 3 methods declared,
// the new one is number 3. Without a class it is -1, which SetMethodNonPublic ignores.
int ClassBuilderBase::GetMethodCount() const
{
    return m_Class ? static_cast<int>(m_Class->m_Methods.size()) : -1;
}

// Takes an index, since a pointer to a Method could go stale at the next AddMethod. An index out
// of range changes nothing and is not reported.
void ClassBuilderBase::SetMethodNonPublic(int index)
{
    if (m_Class && index >= 0 && index < static_cast<int>(m_Class->m_Methods.size()))
        m_Class->m_Methods[static_cast<size_t>(index)].m_Public = false;
}

// The getter and setter are stored as plain numbers, with no check here against the methods
// declared so far.
void ClassBuilderBase::AddProperty(std::string_view name, int getter, int setter)
{
    if (!m_Class)
        return;
    Property property;
    property.m_Name = name;
    property.m_DeclaringClass = m_Class;
    property.m_Getter = getter;
    property.m_Setter = setter;
    m_Class->m_Properties.push_back(std::move(property));
}

void ClassBuilderBase::AddEvent(std::string_view name, int adder, int remover)
{
    if (!m_Class)
        return;
    Event event;
    event.m_Name = name;
    event.m_DeclaringClass = m_Class;
    event.m_Adder = adder;
    event.m_Remover = remover;
    m_Class->m_Events.push_back(std::move(event));
}

// The name is copied, so the caller's text need not outlive the call. Repeated values are
// accepted, which lets two names share one number.
void ClassBuilderBase::AddEnumValue(std::string_view name, int64_t value)
{
    if (!m_Class)
        return;
    m_Class->m_EnumValues.push_back(EnumValue{std::string(name), value});
}

// Shared test for class, field and method attributes; owner serves only to name the class in the
// report. A null reference has no class and is refused with the same message as an object of the
// wrong class.
static bool CheckAttribute(const Class* owner, const Ref<Attribute>& attribute)
{
    const Class* k = attribute.Get() ? attribute->GetClass() : nullptr;
    if (!k || !k->IsSubclassOf(GetCoreClasses().attribute, false))
    {
        ReportError("Class %s: an attribute must be an object of a class derived from System.Attribute",
                    owner->GetFullName().c_str());
        return false;
    }
    return true;
}

void ClassBuilderBase::AddClassAttribute(Ref<Attribute> attribute)
{
    if (m_Class && CheckAttribute(m_Class, attribute))
        m_Class->m_Attributes.push_back(std::move(attribute));
}

// Attaches to the latest field declared, instance or static, so it must directly follow that
// field's declaration.
void ClassBuilderBase::AddFieldAttribute(Ref<Attribute> attribute)
{
    if (!m_Class)
        return;
    // Tested before the lists are touched: if field a was added and field b refused, back() would
    // still be a, and b's attribute would end up on it.
    if (m_LastFieldRefused)
        return;  // the refused field's error said enough
    std::vector<Field>& fields = m_LastFieldStatic ? m_Class->m_StaticFields : m_Class->m_Fields;
    // Calling back() on an empty vector is undefined, so this test has to come before the append.
    if (fields.empty())
    {
        ReportError("Class %s: a field attribute needs a field declared before it", m_Class->GetFullName().c_str());
        return;
    }
    if (CheckAttribute(m_Class, attribute))
        fields.back().m_Attributes.push_back(std::move(attribute));
}

// Attaches to the last method in the list, so it must be called before the next AddMethod.
void ClassBuilderBase::AddMethodAttribute(Ref<Attribute> attribute)
{
    if (!m_Class)
        return;
    if (m_Class->m_Methods.empty())
    {
        ReportError("Class %s: a method attribute needs a method declared before it", m_Class->GetFullName().c_str());
        return;
    }
    if (CheckAttribute(m_Class, attribute))
        m_Class->m_Methods.back().m_Attributes.push_back(std::move(attribute));
}

} // namespace managed
