#pragma once

#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/Value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace managed {

class Class;
class Exception;
class Image;
struct CoreClasses;

enum ClassFlags : uint32_t
{
    kClassValueType = 1 << 0,
    kClassEnum = 1 << 1,
    kClassInterface = 1 << 2,
    kClassAbstract = 1 << 3,
    kClassSealed = 1 << 4,
    kClassSerializable = 1 << 5,  // the serializable-class attribute: script fields may hold it by value
};

// Type attribute bits as the runtime's metadata reads them (Class::GetTypeAttributes).
enum TypeAttributeBits : uint32_t
{
    kTypeAttributeInterface = 0x20,
    kTypeAttributeAbstract = 0x80,
    kTypeAttributeSealed = 0x100,
    kTypeAttributeSerializable = 0x2000,
};

// Element type codes of the runtime's metadata (Class::GetTypeCode, Field::GetTypeCode).
enum TypeCode : uint8_t
{
    kTypeCodeEnd = 0x00,
    kTypeCodeVoid = 0x01,
    kTypeCodeBoolean = 0x02,
    kTypeCodeChar = 0x03,
    kTypeCodeSByte = 0x04,
    kTypeCodeByte = 0x05,
    kTypeCodeInt16 = 0x06,
    kTypeCodeUInt16 = 0x07,
    kTypeCodeInt32 = 0x08,
    kTypeCodeUInt32 = 0x09,
    kTypeCodeInt64 = 0x0a,
    kTypeCodeUInt64 = 0x0b,
    kTypeCodeSingle = 0x0c,
    kTypeCodeDouble = 0x0d,
    kTypeCodeString = 0x0e,
    kTypeCodeValueType = 0x11,
    kTypeCodeClass = 0x12,
    kTypeCodeGenericParameter = 0x13,
    kTypeCodeGenericInstance = 0x15,
    kTypeCodeTypedByRef = 0x16,
    kTypeCodeIntPtr = 0x18,
    kTypeCodeObject = 0x1c,
    kTypeCodeSZArray = 0x1d,
    kTypeCodeMethodGenericParameter = 0x1e,
};

enum FieldFlags : uint32_t
{
    kFieldPublic = 1 << 0,
    kFieldSerializeField = 1 << 1,  // private but serialized
    kFieldNotSerialized = 1 << 2,
    kFieldHideInInspector = 1 << 3,
    kFieldStatic = 1 << 4,          // set by the builder for static fields
    kFieldInitOnly = 1 << 5,        // read-only: assigned only by constructors
    kFieldLiteral = 1 << 6,         // a constant (static as well)
};

// The field attribute word as the runtime's metadata reads it: access in the low bits (public is 6).
enum FieldAttributeBits : uint32_t
{
    kFieldAccessMask = 0x7,
    kFieldAccessPrivate = 1,
    kFieldAccessPublic = 6,
    kFieldAttributeStatic = 0x10,
    kFieldAttributeInitOnly = 0x20,
    kFieldAttributeLiteral = 0x40,
    kFieldAttributeNotSerialized = 0x80,
};

using AttributeList = std::vector<Ref<Attribute>>;

// Search flags of Class::FindMethod; they match the bridge's method search flags.
enum MethodSearchFlags : uint32_t
{
    kMethodInstanceOnly = 1,
    kMethodStaticOnly = 2,
    kMethodNoParametersOnly = 4,
    kMethodThisClassOnly = 8,
};

// Resolves a class lazily, so that a member may name a class declared after it.
using ClassResolver = Class* (*)();

// One declared instance field. The class builder generates its accessors from a member pointer.
class Field
{
public:
    const std::string& GetName() const { return m_Name; }
    Class* GetDeclaringClass() const { return m_DeclaringClass; }
    // Class of the declared type (a primitive, a record, or the element class of a Ref).
    Class* GetTypeClass() const { return m_Type ? m_Type() : nullptr; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsStatic() const { return (m_Flags & kFieldStatic) != 0; }
    bool IsPublic() const { return (m_Flags & kFieldPublic) != 0; }
    // The metadata attribute word: kFieldAccessPublic or kFieldAccessPrivate, plus the static, init-only, literal
    // and not-serialized bits.
    uint32_t GetFieldAttributes() const;
    // The element type code of the declared type (its class's GetTypeCode); kTypeCodeEnd when undeclared.
    uint8_t GetTypeCode() const;

    // Custom attributes declared on the field (FieldAttribute of the builder), and whether one of them is an
    // attributeClass (or derives from it).
    const AttributeList& GetAttributes() const { return m_Attributes; }
    bool HasAttribute(const Class* attributeClass) const;

    // Address of the field in an object (reference-type classes) or in a record (value-type classes); null,
    // with an error, when the instance is null or not of the declaring class. A static field ignores the
    // instance and gives the address of its variable.
    void* GetAddress(Object* instance) const;
    void* GetAddressInRecord(void* record) const;

    // Reads and writes the field of an object; a record field reads as a Record value pointing into the object.
    // SetValue fails with an error when the value does not fit the field's type.
    Value GetValue(Object* instance) const;
    bool SetValue(Object* instance, const Value& value) const;

    // Traces the references the field holds in an object of the declaring class (unchecked); null for fields
    // that hold none (scalars, records without references, borrowed object pointers, references to types that
    // never hold any). A record field's trace runs its record class's (Class::TraceRecord).
    TraceFunction GetTrace() const { return m_Trace; }

private:
    friend class ClassBuilderBase;
    friend class Class;
    std::string m_Name;
    Class* m_DeclaringClass = nullptr;
    ClassResolver m_Type = nullptr;
    uint32_t m_Flags = 0;
    void* (*m_ObjectAddress)(Object*) = nullptr;
    void* (*m_RecordAddress)(void*) = nullptr;
    Value (*m_Load)(const void* address) = nullptr;
    bool (*m_Store)(void* address, const Value& value, const Field& field) = nullptr;
    TraceFunction m_Trace = nullptr;
    // The trace of a record's field (given the record) or of a static field (given its variable); null as above.
    RecordTraceFunction m_AddressTrace = nullptr;
    const void* m_Member = nullptr;  // identifies the C++ member of an instance field (one key per member)
    void* m_StaticAddress = nullptr;
    AttributeList m_Attributes;
};

class Method;
// self: an object receiver (object types); record: a record receiver's address (record types).
using MethodInvoker = bool (*)(const Method& method, Object* self, void* record, const Value* args, Value* result);

// Direct entry of an instance method without parameters and without result: calls the method on self with no
// checks at all (the caller guarantees that self is of the declaring class), pushes its stack frame, and hands a
// managed exception (or a C++ exception, made managed) to *exceptionOut when it is not null; on success
// *exceptionOut is left untouched.
using DirectEntry = void (*)(Object* self, Ref<Exception>* exceptionOut) noexcept;
// The same without the stack frame: the caller has pushed one for the method's GetDirectFrameMethod(), so that a
// run of calls pushes it once (RunFrameScope).
using BareEntry = void (*)(Object* self, Ref<Exception>* exceptionOut) noexcept;
// Direct entry of an instance method without parameters with a result (not a record): as DirectEntry, and stores
// the result in *result (None when an exception escaped).
using ResultEntry = void (*)(Object* self, Value* result, Ref<Exception>* exceptionOut) noexcept;

// One declared method, called through an invoker generated from its C++ function.
class Method
{
public:
    const std::string& GetName() const { return m_Name; }
    Class* GetDeclaringClass() const { return m_DeclaringClass; }
    bool IsStatic() const { return m_Static; }
    int GetParameterCount() const { return static_cast<int>(m_Parameters.size()); }
    Class* GetParameterClass(int index) const;
    // System.Void for a method without result.
    Class* GetReturnClass() const { return m_Return ? m_Return() : nullptr; }
    // A non-const T& of a scalar, string or object reference (ref and out): the argument is a ByRef value naming
    // the caller's variable of exactly that type (RefTo).
    bool IsParameterByRef(int index) const
    {
        return index >= 0 && index < GetParameterCount() && m_ByRef[static_cast<size_t>(index)];
    }
    // An instance method of a record class: its receiver is the record's address or a box of it.
    bool HasRecordReceiver() const { return m_RecordReceiver; }

    // The direct entry for instance methods without parameters returning void; null for every other method.
    DirectEntry GetDirectEntry() const { return m_DirectEntry; }
    // The direct entry without its frame push; null exactly when GetDirectEntry() is.
    BareEntry GetBareEntry() const { return m_BareEntry; }
    // The method the direct entries report in their frame (the first declared with the same function).
    const Method* GetDirectFrameMethod() const { return m_FrameSlot != nullptr && *m_FrameSlot ? *m_FrameSlot : this; }
    // The direct entry for instance methods without parameters with a result; null for every other method.
    ResultEntry GetResultEntry() const { return m_ResultEntry; }

    const AttributeList& GetAttributes() const { return m_Attributes; }
    bool HasAttribute(const Class* attributeClass) const;

    // The declared function itself, for managed callers: Sig is its exact C++ signature, R(A...) for a static
    // method, R(C*, A...) for an instance method of C (a record's constructor: void(R*, A...)). Null for any
    // other signature. The call does no checks, pushes the method's frame and lets exceptions propagate.
    template <class Sig>
    Sig* Bind() const
    {
        if (!m_Bound || !m_BoundSignature || *m_BoundSignature != typeid(Sig))
            return nullptr;
        return reinterpret_cast<Sig*>(m_Bound);
    }

    // Calls the method on self (ignored for static methods) with one Value per parameter: scalars by kind,
    // objects as Object (or None for null), records as Record addresses. Stores the result in *result when given
    // (None for void). Returns false with an error, without calling, when self or an argument does not fit.
    // Pushes the method's stack frame for the call. Never throws: an exception escaping the method (a managed one,
    // or any C++ exception, which becomes a System.Exception with its what()) gives false, a None result and, when
    // exceptionOut is given, the exception in *exceptionOut (it is cleared first); without exceptionOut the
    // exception is reported as an error.
    bool Invoke(Object* self, std::span<const Value> args, Value* result, Ref<Exception>* exceptionOut) const noexcept;
    bool Invoke(Object* self, std::span<const Value> args, Value* result = nullptr) const noexcept
    {
        return Invoke(self, args, result, nullptr);
    }
    // The same with the receiver as a value: an Object (or None) as above, or for a record class's instance
    // method a Record of the class (its address: the call changes it) or an Object boxing one (its copy changes).
    // A record result lands in *result when that is a Record of the return class (the caller's storage), else
    // *result becomes a box; storage of another class is reported and nothing is called.
    bool Invoke(const Value& receiver, std::span<const Value> args, Value* result,
                Ref<Exception>* exceptionOut) const noexcept;

private:
    friend class ClassBuilderBase;
    std::string m_Name;
    Class* m_DeclaringClass = nullptr;
    bool m_Static = false;
    std::vector<ClassResolver> m_Parameters;
    ClassResolver m_Return = nullptr;
    MethodInvoker m_Invoker = nullptr;
    DirectEntry m_DirectEntry = nullptr;
    BareEntry m_BareEntry = nullptr;
    ResultEntry m_ResultEntry = nullptr;
    const Method** m_DirectSlot = nullptr;  // where the direct entry finds this method (its stack frame)
    const Method* const* m_FrameSlot = nullptr;  // the function's slot, whichever method owns it
    void (*m_Bound)() = nullptr;
    const std::type_info* m_BoundSignature = nullptr;
    std::vector<bool> m_ByRef;
    bool m_RecordReceiver = false;
    AttributeList m_Attributes;

    bool Call(Object* self, void* record, std::span<const Value> args, Value* result,
              Ref<Exception>* exceptionOut) const noexcept;
};

// A property: its "get_" and "set_" methods (either may be missing).
class Property
{
public:
    const std::string& GetName() const { return m_Name; }
    Class* GetDeclaringClass() const { return m_DeclaringClass; }
    const Method* GetGetter() const;
    const Method* GetSetter() const;

private:
    friend class ClassBuilderBase;
    std::string m_Name;
    Class* m_DeclaringClass = nullptr;
    int m_Getter = -1;  // index in the declaring class's methods
    int m_Setter = -1;
};

// An event: its "add_" and "remove_" methods.
class Event
{
public:
    const std::string& GetName() const { return m_Name; }
    Class* GetDeclaringClass() const { return m_DeclaringClass; }
    const Method* GetAdder() const;
    const Method* GetRemover() const;

private:
    friend class ClassBuilderBase;
    std::string m_Name;
    Class* m_DeclaringClass = nullptr;
    int m_Adder = -1;
    int m_Remover = -1;
};

// One named value of an enumeration.
struct EnumValue
{
    std::string name;
    int64_t value = 0;
};

// A managed class: declared once by a ClassBuilder, owned by its image, alive until the process ends.
class Class
{
public:
    ~Class();
    const std::string& GetName() const { return m_Name; }
    const std::string& GetNamespace() const { return m_Namespace; }
    // "Namespace.Name", or the name alone without a namespace.
    std::string GetFullName() const;
    Class* GetParent() const { return m_Parent; }
    Image* GetImage() const { return m_Image; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsValueType() const { return (m_Flags & kClassValueType) != 0; }
    bool IsEnum() const { return (m_Flags & kClassEnum) != 0; }
    bool IsInterface() const { return (m_Flags & kClassInterface) != 0; }
    bool IsAbstract() const { return (m_Flags & kClassAbstract) != 0; }
    bool IsSealed() const { return (m_Flags & kClassSealed) != 0; }
    bool IsSerializable() const { return (m_Flags & kClassSerializable) != 0; }
    // The type attribute word (TypeAttributeBits) of the class's flags.
    uint32_t GetTypeAttributes() const;
    // The element type code of the class as a by-value type: the primitives' own codes, String, Object, IntPtr,
    // kTypeCodeSZArray for array classes, kTypeCodeGenericInstance for instances of a generic class (List`1 of
    // something), kTypeCodeValueType for records and enumerations, kTypeCodeClass for every other class.
    uint8_t GetTypeCode() const;
    // True for an instance of a generic class (made under Image::GenericInstanceScope).
    bool IsGenericInstance() const { return m_GenericInstance; }
    // The integer class an enumeration stores its values in; null for other classes.
    Class* GetEnumUnderlyingClass() const { return m_EnumUnderlying; }
    const std::vector<Class*>& GetInterfaces() const { return m_Interfaces; }
    // Marks the runtime's user gives a class (ClassBuilder::Mark), inherited by every class declared with it as
    // parent: a type test of one bit instead of a walk of the parents.
    uint32_t GetMarks() const { return m_Marks; }

    // True when this class is base or derives from it; with includeInterfaces also when this class or a parent
    // implements base (directly or through an interface's own interfaces).
    bool IsSubclassOf(const Class* base, bool includeInterfaces) const;

    const std::vector<Field>& GetFields() const { return m_Fields; }
    // Searches this class, then its parents.
    const Field* FindField(std::string_view name) const;

    // Static fields of this class only (not its parents'), and the search through this class then its parents.
    const std::vector<Field>& GetStaticFields() const { return m_StaticFields; }
    const Field* FindStaticField(std::string_view name) const;

    const std::vector<Method>& GetMethods() const { return m_Methods; }
    // The method that runs for method on an object of this class: the first instance method, searching this class
    // then its parents, with method's name and parameter classes. method itself when none overrides it.
    const Method* FindOverride(const Method& method) const;
    // First method named name with paramCount parameters (-1: any count) matching the search flags, searching
    // this class, then its parents (unless kMethodThisClassOnly). Null when none.
    const Method* FindMethod(std::string_view name, int paramCount = -1, uint32_t flags = 0) const;

    const std::vector<Property>& GetProperties() const { return m_Properties; }
    const std::vector<Event>& GetEvents() const { return m_Events; }
    // Search this class, then its parents.
    const Property* FindProperty(std::string_view name) const;
    const Event* FindEvent(std::string_view name) const;

    // Named values of an enumeration, in declaration order; FindEnumValue answers false when name is absent.
    const std::vector<EnumValue>& GetEnumValues() const { return m_EnumValues; }
    bool FindEnumValue(std::string_view name, int64_t* value) const;

    // Custom attributes declared on this class (its parents' are not included), and whether one of them is an
    // attributeClass or derives from it.
    const AttributeList& GetAttributes() const { return m_Attributes; }
    bool HasAttribute(const Class* attributeClass) const;
    // The first attribute of this class that is an attributeClass, or null.
    Attribute* FindAttribute(const Class* attributeClass) const;

    // The class's System.Type object (also GetTypeObject in Type.h).
    Ref<Type> GetTypeObject() const;

    // A new instance made by the default constructor, as the runtime makes objects without running a constructor
    // with arguments. Null with an error for value types, interfaces, abstract classes and classes without one.
    Ref<Object> CreateInstance() const;
    // Size in bytes of a value-type record; 0 for reference types.
    size_t GetRecordSize() const { return m_RecordSize; }

    // Number of objects of exactly this class alive now (those whose class was set to it), for leak checks.
    int32_t GetLiveCount() const { return m_LiveCount.load(std::memory_order_relaxed); }

    // Tracing. A container class sets, at its declaration and before any instance exists, a trace of what its
    // declared fields do not hold (elements, delegate targets). Trace visits every traced reference of object, an
    // instance of this class (unchecked): the declared fields' and the class trace of this class and its
    // parents. A class holds traced references when it or a parent has a traced field or a class trace.
    void SetTrace(TraceFunction trace);
    void Trace(Object* object, Tracer& tracer) const;
    bool HoldsTracedReferences() const;
    // A value-type record's traced references (its Ref fields and those of its record fields), at record, an
    // instance of this class (unchecked). A record class holds traced references when one of its fields does.
    void TraceRecord(void* record, Tracer& tracer) const;
    // The traced references held by this class's own static fields (not its parents').
    void TraceStaticFields(Tracer& tracer) const;

    // The engine's mark for the unused-asset collection: the reachability walk reports objects of exactly this
    // class with a tag (Liveness.h). Set at any time, from any thread (SetReportToAssetCollection).
    bool ReportsToAssetCollection() const { return m_ReportToAssetCollection.load(std::memory_order_relaxed); }

private:
    friend class ClassBuilderBase;
    friend class Image;
    friend struct CollectorAccess;
    friend void SetReportToAssetCollection(Class* klass);
    friend const CoreClasses& GetCoreClasses();
    Class(Image* image, std::string_view nameSpace, std::string_view name);

    std::string m_Name;
    std::string m_Namespace;
    Image* m_Image;
    Class* m_Parent = nullptr;
    uint32_t m_Flags = 0;
    uint32_t m_Marks = 0;
    bool m_GenericInstance = false;
    mutable std::atomic<uint8_t> m_TypeCode{0xff};  // GetTypeCode, computed on first request
    Class* m_EnumUnderlying = nullptr;
    size_t m_RecordSize = 0;
    std::vector<Class*> m_Interfaces;
    std::vector<Field> m_Fields;
    std::vector<Method> m_Methods;
    std::vector<Field> m_StaticFields;
    std::vector<Property> m_Properties;
    std::vector<Event> m_Events;
    std::vector<EnumValue> m_EnumValues;
    AttributeList m_Attributes;
    mutable std::atomic<Type*> m_TypeObject{nullptr};  // made on first request, owned (one reference)
    Object* (*m_Factory)() = nullptr;
    TraceFunction m_Trace = nullptr;
    mutable std::atomic<int8_t> m_HoldsTraced{-1};  // HoldsTracedReferences, -1 until asked
    std::atomic<int32_t> m_LiveCount{0};
    std::atomic<bool> m_ReportToAssetCollection{false};
};

// Gives the class the report-to-asset-collection mark (Class::ReportsToAssetCollection); null is reported.
void SetReportToAssetCollection(Class* klass);

// The base classes of the core library image ("mscorlib", namespace "System"), made on first use.
struct CoreClasses
{
    Class* object;
    Class* valueType;
    Class* enumBase;
    Class* voidType;
    Class* boolean;
    Class* sbyte;
    Class* byte;
    Class* int16;
    Class* uint16;
    Class* char16;
    Class* int32;
    Class* uint32;
    Class* int64;
    Class* uint64;
    Class* single;
    Class* doubleType;
    Class* string;  // managed::String
    Class* exception;  // System.Exception
    Class* type;       // System.Type
    Class* attribute;  // System.Attribute
    Class* stackTrace; // System.Diagnostics.StackTrace
};
const CoreClasses& GetCoreClasses();

namespace detail {
template <class T>
struct ClassSlot
{
    static inline Class* value = nullptr;
};
template <class T>
struct RefElement
{
};
template <class U>
struct RefElement<Ref<U>>
{
    using type = U;
};
template <class T>
concept IsRef = requires { typename RefElement<T>::type; };
} // namespace detail

// The managed class of a C++ type: primitives map to the core classes, Ref<T> and T* to T's class, declared
// types to the class their builder declared; null for undeclared types.
template <class T>
Class* ClassOf()
{
    using D = std::remove_cvref_t<T>;
    if constexpr (detail::IsRef<D>)
        return ClassOf<typename detail::RefElement<D>::type>();
    else if constexpr (std::is_pointer_v<D>)
        return ClassOf<std::remove_pointer_t<D>>();
    else if constexpr (std::is_void_v<D>)
        return GetCoreClasses().voidType;
    else if constexpr (std::is_same_v<D, bool>)
        return GetCoreClasses().boolean;
    else if constexpr (std::is_same_v<D, char16_t>)
        return GetCoreClasses().char16;
    else if constexpr (std::is_same_v<D, float>)
        return GetCoreClasses().single;
    else if constexpr (std::is_same_v<D, double>)
        return GetCoreClasses().doubleType;
    else if constexpr (std::is_integral_v<D>)
    {
        const CoreClasses& c = GetCoreClasses();
        constexpr bool s = std::is_signed_v<D>;
        if constexpr (sizeof(D) == 1)
            return s ? c.sbyte : c.byte;
        else if constexpr (sizeof(D) == 2)
            return s ? c.int16 : c.uint16;
        else if constexpr (sizeof(D) == 4)
            return s ? c.int32 : c.uint32;
        else
            return s ? c.int64 : c.uint64;
    }
    else if constexpr (std::is_same_v<D, Object>)
        return GetCoreClasses().object;
    else
    {
        GetCoreClasses();
        return detail::ClassSlot<D>::value;
    }
}

template <class T>
Ref<Type> TypeOf()
{
    return GetTypeObject(ClassOf<T>());
}

// Creates a T with constructor arguments, as managed code does with `new`; its class is ClassOf<T>().
template <class T, class... Args>
Ref<T> New(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    object->SetClass(ClassOf<T>());
    return Ref<T>(object);
}

} // namespace managed
