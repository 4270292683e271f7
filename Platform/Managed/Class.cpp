#include "Platform/Managed/Class.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <exception>

namespace managed {

const char* GetValueKindName(ValueKind kind)
{
    switch (kind)
    {
    case ValueKind::None: return "none";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Int32: return "int32";
    case ValueKind::Int64: return "int64";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::Object: return "object";
    case ValueKind::Record: return "record";
    }
    return "unknown";
}

namespace detail {
const char* MethodName(const Method& method, char* buffer, size_t size)
{
    Class* k = method.GetDeclaringClass();
    snprintf(buffer, size, "%s::%s", k ? k->GetFullName().c_str() : "?", method.GetName().c_str());
    return buffer;
}
} // namespace detail

// Field

void* Field::GetAddress(Object* instance) const
{
    void* address = instance && m_ObjectAddress ? m_ObjectAddress(instance) : nullptr;
    if (!address)
        ReportError("Field %s: %s", m_Name.c_str(),
                    !instance ? "null instance" : !m_ObjectAddress ? "field of a value type needs a record"
                                                                   : "instance is not of the declaring class");
    return address;
}

void* Field::GetAddressInRecord(void* record) const
{
    if (!record || !m_RecordAddress)
    {
        ReportError("Field %s: %s", m_Name.c_str(), !record ? "null record" : "field of a reference type needs an object");
        return nullptr;
    }
    return m_RecordAddress(record);
}

Value Field::GetValue(Object* instance) const
{
    void* address = GetAddress(instance);
    return address ? m_Load(address) : Value();
}

bool Field::SetValue(Object* instance, const Value& value) const
{
    void* address = GetAddress(instance);
    return address && m_Store(address, value, *this);
}

// Method

Class* Method::GetParameterClass(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return nullptr;
    return m_Parameters[static_cast<size_t>(index)]();
}

bool Method::Invoke(Object* self, std::span<const Value> args, Value* result) const noexcept
{
    char name[256];
    if (args.size() != m_Parameters.size())
    {
        ReportError("%s: takes %d arguments, given %d", detail::MethodName(*this, name, sizeof(name)),
                    GetParameterCount(), static_cast<int>(args.size()));
        return false;
    }
    try
    {
        return m_Invoker(*this, m_Static ? nullptr : self, args.data(), result);
    }
    catch (const std::exception& e)
    {
        ReportError("%s: exception: %s", detail::MethodName(*this, name, sizeof(name)), e.what());
    }
    catch (...)
    {
        ReportError("%s: unknown exception", detail::MethodName(*this, name, sizeof(name)));
    }
    if (result)
        *result = Value();
    return false;
}

// Class

Class::Class(Image* image, std::string_view nameSpace, std::string_view name)
    : m_Name(name), m_Namespace(nameSpace), m_Image(image)
{
}

std::string Class::GetFullName() const
{
    return m_Namespace.empty() ? m_Name : m_Namespace + "." + m_Name;
}

static bool Implements(const Class* klass, const Class* iface)
{
    for (const Class* i : klass->GetInterfaces())
        if (i == iface || Implements(i, iface))
            return true;
    return false;
}

bool Class::IsSubclassOf(const Class* base, bool includeInterfaces) const
{
    if (!base)
        return false;
    for (const Class* k = this; k; k = k->m_Parent)
    {
        if (k == base)
            return true;
        if (includeInterfaces && Implements(k, base))
            return true;
    }
    return false;
}

const Field* Class::FindField(std::string_view name) const
{
    for (const Class* k = this; k; k = k->m_Parent)
        for (const Field& field : k->m_Fields)
            if (field.GetName() == name)
                return &field;
    return nullptr;
}

const Method* Class::FindMethod(std::string_view name, int paramCount, uint32_t flags) const
{
    if (flags & kMethodNoParametersOnly)
        paramCount = 0;
    for (const Class* k = this; k; k = k->m_Parent)
    {
        for (const Method& method : k->m_Methods)
        {
            if (method.GetName() != name)
                continue;
            if (paramCount >= 0 && method.GetParameterCount() != paramCount)
                continue;
            if ((flags & kMethodInstanceOnly) && method.IsStatic())
                continue;
            if ((flags & kMethodStaticOnly) && !method.IsStatic())
                continue;
            return &method;
        }
        if (flags & kMethodThisClassOnly)
            break;
    }
    return nullptr;
}

Ref<Object> Class::CreateInstance() const
{
    if (!m_Factory)
    {
        ReportError("Cannot create an instance of %s: %s", GetFullName().c_str(),
                    IsValueType() ? "value type" : IsInterface() ? "interface" : IsAbstract() ? "abstract class"
                                                                                       : "no default constructor");
        return Ref<Object>();
    }
    Object* object = m_Factory();
    object->SetClass(const_cast<Class*>(this));
    return Ref<Object>(object);
}

// Core classes

const CoreClasses& GetCoreClasses()
{
    static const CoreClasses classes = [] {
        Image& image = Image::Register("mscorlib");
        auto make = [&](const char* name, uint32_t flags, Class* parent, size_t recordSize) {
            Class* k = image.CreateClass("System", name);
            k->m_Flags = flags;
            k->m_Parent = parent;
            k->m_RecordSize = recordSize;
            return k;
        };
        CoreClasses c{};
        c.object = make("Object", 0, nullptr, 0);
        c.object->m_Factory = [] { return new Object(); };
        c.valueType = make("ValueType", kClassAbstract, c.object, 0);
        c.enumBase = make("Enum", kClassAbstract, c.valueType, 0);
        const uint32_t prim = kClassValueType | kClassSealed;
        c.voidType = make("Void", prim, c.valueType, 0);
        c.boolean = make("Boolean", prim, c.valueType, sizeof(bool));
        c.sbyte = make("SByte", prim, c.valueType, 1);
        c.byte = make("Byte", prim, c.valueType, 1);
        c.int16 = make("Int16", prim, c.valueType, 2);
        c.uint16 = make("UInt16", prim, c.valueType, 2);
        c.char16 = make("Char", prim, c.valueType, 2);
        c.int32 = make("Int32", prim, c.valueType, 4);
        c.uint32 = make("UInt32", prim, c.valueType, 4);
        c.int64 = make("Int64", prim, c.valueType, 8);
        c.uint64 = make("UInt64", prim, c.valueType, 8);
        c.single = make("Single", prim, c.valueType, 4);
        c.doubleType = make("Double", prim, c.valueType, 8);
        c.string = make("String", kClassSealed, c.object, 0);
        detail::ClassSlot<String>::value = c.string;
        return c;
    }();
    return classes;
}

// ClassBuilderBase

ClassBuilderBase::ClassBuilderBase(Image& image, std::string_view nameSpace, std::string_view name, Class** slot,
                                   uint32_t flags, size_t recordSize, Class* defaultParent, Object* (*factory)())
{
    if (*slot)
    {
        ReportError("Class %.*s: its C++ type is already declared as %s", static_cast<int>(name.size()), name.data(),
                    (*slot)->GetFullName().c_str());
        return;
    }
    m_Class = image.CreateClass(nameSpace, name);
    if (!m_Class)
        return;
    m_Class->m_Flags = flags;
    m_Class->m_RecordSize = recordSize;
    m_Class->m_Parent = defaultParent;
    m_Class->m_Factory = factory;
    *slot = m_Class;
}

void ClassBuilderBase::SetParent(Class* parent)
{
    if (!m_Class)
        return;
    if (!parent)
    {
        ReportError("Class %s: parent class is not declared", m_Class->GetFullName().c_str());
        return;
    }
    m_Class->m_Parent = parent;
}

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

void ClassBuilderBase::AddField(std::string_view name, ClassResolver type, uint32_t flags,
                                void* (*objectAddress)(Object*), void* (*recordAddress)(void*),
                                Value (*load)(const void*), bool (*store)(void*, const Value&, const Field&))
{
    if (!m_Class)
        return;
    Field field;
    field.m_Name = name;
    field.m_DeclaringClass = m_Class;
    field.m_Type = type;
    field.m_Flags = flags;
    field.m_ObjectAddress = objectAddress;
    field.m_RecordAddress = recordAddress;
    field.m_Load = load;
    field.m_Store = store;
    m_Class->m_Fields.push_back(std::move(field));
}

void ClassBuilderBase::AddMethod(std::string_view name, bool isStatic, std::vector<ClassResolver> parameters,
                                 ClassResolver ret, MethodInvoker invoker)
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
    m_Class->m_Methods.push_back(std::move(method));
}

} // namespace managed
