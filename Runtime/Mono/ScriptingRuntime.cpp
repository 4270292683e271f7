#include "Runtime/Mono/ScriptingRuntime.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/Type.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "ScriptApi/Core/StackTraceUtility.h"

// --- Classes, methods, fields -----------------------------------------------------------

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    return ToManagedClass(klass)->IsSubclassOf(ToManagedClass(base), true);
}

ScriptingClassPtr GetScriptingClassOfObject(ScriptingObjectPtr object)
{
    return object != nullptr ? ToScriptingClass(object->GetClass()) : nullptr;
}

ScriptingClassPtr GetParentScriptingClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToScriptingClass(ToManagedClass(klass)->GetParent()) : nullptr;
}

const char* GetScriptingClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToManagedClass(klass)->GetName().c_str() : "";
}

const char* GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToManagedClass(klass)->GetNamespace().c_str() : "";
}

const char* GetScriptingClassImageName(ScriptingClassPtr klass)
{
    if (klass == nullptr || ToManagedClass(klass)->GetImage() == nullptr)
        return "";
    return ToManagedClass(klass)->GetImage()->GetName().c_str();
}

bool IsScriptingClassEnum(ScriptingClassPtr klass)
{
    return klass != nullptr && ToManagedClass(klass)->IsEnum();
}

ScriptingObjectPtr GetScriptingTypeObject(ScriptingClassPtr klass)
{
    return managed::GetTypeObject(ToManagedClass(klass)).Get();
}

ScriptingClassPtr GetClassFromSystemType(ScriptingObjectPtr systemType)
{
    const managed::Type* type = dynamic_cast<const managed::Type*>(systemType);
    return ToScriptingClass(managed::GetClassFromType(type));
}

ScriptingClassPtr GetScriptingFieldClass(const managed::Field* field)
{
    return field != nullptr ? ToScriptingClass(field->GetTypeClass()) : nullptr;
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr && attributeClass != nullptr && ToManagedClass(klass)->HasAttribute(ToManagedClass(attributeClass));
}

bool ScriptingFieldHasAttribute(const managed::Field* field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && attributeClass != nullptr && field->HasAttribute(ToManagedClass(attributeClass));
}

bool ScriptingMethodHasAttribute(const ScriptingMethod* method, ScriptingClassPtr attributeClass)
{
    return method != nullptr && method->method != nullptr && attributeClass != nullptr &&
           method->method->HasAttribute(ToManagedClass(attributeClass));
}

bool IsScriptingGenericList(ScriptingClassPtr klass)
{
    return klass != nullptr && managed::IsGenericListClass(ToManagedClass(klass));
}

bool IsScriptingPublicField(UInt32 fieldAttributes)
{
    return (fieldAttributes & 0xF) == 6;
}

const char* GetScriptingMethodName(const ScriptingMethod* method)
{
    return method != nullptr && method->method != nullptr ? method->method->GetName().c_str() : "";
}

int GetScriptingMethodParameterCount(const ScriptingMethod* method)
{
    return method != nullptr && method->method != nullptr ? method->method->GetParameterCount() : 0;
}

bool IsScriptingMethodInstance(const ScriptingMethod* method)
{
    return method != nullptr && method->isInstance;
}

ScriptingClassPtr GetScriptingMethodReturnClass(const ScriptingMethod* method)
{
    if (method == nullptr || method->method == nullptr)
        return nullptr;
    managed::Class* klass = method->method->GetReturnClass();
    if (klass == managed::GetCoreClasses().voidType)
        return nullptr;
    return ToScriptingClass(klass);
}

ScriptingClassPtr GetScriptingMethodFirstParameterClass(const ScriptingMethod* method)
{
    if (method == nullptr || method->method == nullptr || method->method->GetParameterCount() == 0)
        return nullptr;
    ScriptingClassPtr klass = ToScriptingClass(method->method->GetParameterClass(0));
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return klass;
    MutexLock lock(GetScriptingCacheMutex());
    return manager->GetScriptingTypeRegistry().GetType(klass);
}

void CollectScriptingMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return;
    MutexLock lock(GetScriptingCacheMutex());
    manager->GetScriptingMethodRegistry().AllMethodsIn(klass, out, kScriptingMethodThisClassOnly);
}

ScriptingMethodPtr GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    if (object == nullptr || method == nullptr || method->method == nullptr || object->GetClass() == nullptr)
        return method;
    ScriptingManager* manager = GetScriptingManagerPtr();
    const managed::Method* runtimeMethod = method->method;
    const managed::Method* override = object->GetClass()->FindMethod(runtimeMethod->GetName(),
                                                                     runtimeMethod->GetParameterCount(), 0);
    if (override == nullptr || manager == nullptr)
        return method;
    MutexLock lock(GetScriptingCacheMutex());
    ScriptingMethodPtr handle = manager->GetScriptingMethodRegistry().GetMethod(override);
    return handle != nullptr ? handle : method;
}

bool IsScriptingMethodSignatureReadable(const managed::Method& method)
{
    // Compiled-in methods always carry their signature (out records may have
    // no class of their own, so a null parameter class is no sign of a fault).
    (void)method;
    return true;
}

// --- Objects --------------------------------------------------------------------------------

managed::Ref<managed::Object> ScriptingInstantiateObject(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    return managed::CreateObject(ToManagedClass(klass));
}

managed::Ref<managed::Object> CreateScriptingObjectForClassID(int classID)
{
    return NewScriptingObjectForClassID(classID);
}

ScriptingClassPtr GetScriptingEngineClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetEngineClass(name, optional) : nullptr;
}

bool IsScriptingBoxedTrue(ScriptingObjectPtr object)
{
    return managed::Unbox<bool>(object).value_or(false);
}

UInt32 ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return managed::NewGCHandle(object, true);
}

void ScriptingGCHandleFree(UInt32 handle)
{
    managed::FreeGCHandle(handle);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(UInt32 handle)
{
    return handle != 0 ? managed::GetGCHandleTarget(handle) : nullptr;
}

void InvokeDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionRef* exceptionOut)
{
    if (exceptionOut != nullptr)
        exceptionOut->Reset();
    if (object == nullptr || object->GetClass() == nullptr)
        return;
    const managed::Class* klass = object->GetClass();
    const managed::Method* constructor = nullptr;
    for (const managed::Method& method : klass->GetMethods())
    {
        if (!IsScriptingMethodSignatureReadable(method))
        {
            char message[1024];
            snprintf(message, sizeof(message), "Error looking up signature for method %s.%s", klass->GetName().c_str(),
                     method.GetName().c_str());
            ErrorString(message);
            continue;
        }
        if (method.GetName() == ".ctor" && method.GetParameterCount() == 0)
        {
            constructor = &method;
            break;
        }
    }
    if (constructor == nullptr)
        return;
    if (!IsScriptingThreadAttached())
    {
        ReportMessage(kThreadNotAttachedMessage, 0, __FILE__, __LINE__, kThreadNotAttachedMode, nullptr, 0);
        return;
    }
    ScriptCallScope scope;
    ScriptingExceptionRef local;
    constructor->Invoke(object, {}, nullptr, exceptionOut != nullptr ? exceptionOut : &local);
}

void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionRef exception;
    InvokeDefaultConstructor(object, &exception);
    if (exception)
        LogScriptingException(exception, nullptr, nullptr);
}

// --- Direct native entries ------------------------------------------------------------------

namespace
{
bool s_DirectNativeEntries = false;
}

void SetDirectNativeEntriesEnabled(bool enabled)
{
    s_DirectNativeEntries = enabled;
}

bool GetDirectNativeEntriesEnabled()
{
    return s_DirectNativeEntries;
}

ScriptingDirectEntry GetDirectNativeEntry(const managed::Method* method)
{
    if (!s_DirectNativeEntries || method == nullptr || method->IsStatic() || method->GetParameterCount() != 0)
        return nullptr;
    return method->GetDirectEntry();
}

managed::ResultEntry GetDirectResultEntry(const managed::Method* method)
{
    if (!s_DirectNativeEntries || method == nullptr || method->IsStatic() || method->GetParameterCount() != 0)
        return nullptr;
    return method->GetResultEntry();
}

// --- Strings ----------------------------------------------------------------------------------

bool IsUtf16Ascii(const char16_t* units, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

bool CopyUtf16AsciiToString(const char16_t* units, size_t length, std::string& out)
{
    out.clear();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        if (units[i] >= 128)
            return false;
        out.push_back(static_cast<char>(units[i]));
    }
    return true;
}

std::string ScriptingStringToStdString(const managed::String* text)
{
    if (text == nullptr)
        return std::string();
    const std::u16string& chars = text->GetChars();
    if (chars.size() <= 256)
    {
        std::string copy;
        if (CopyUtf16AsciiToString(chars.data(), chars.size(), copy))
            return copy;
    }
    return text->ToUtf8();
}

managed::Ref<managed::String> ScriptingStringNew(const char* utf8, size_t length)
{
    if (utf8 == nullptr)
        return managed::String::FromUtf8("");
    // FromUtf8 gives the empty string for text that does not convert.
    return managed::String::FromUtf8(std::string_view(utf8, length));
}

managed::Ref<managed::String> ScriptingStringNew(const char* utf8)
{
    return ScriptingStringNew(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

managed::Ref<managed::String> ScriptingStringNew(const EngineString& utf8)
{
    return ScriptingStringNew(utf8.data(), utf8.size());
}

managed::Ref<managed::String> ScriptingStringNewUtf16(const char16_t* utf16, size_t length)
{
    if (utf16 == nullptr)
        return managed::String::FromUtf16(std::u16string_view());
    return managed::String::FromUtf16(std::u16string_view(utf16, length));
}

// --- Raising managed exceptions -----------------------------------------------------------------

namespace
{
[[noreturn]] void RaiseWithClass(managed::Class* exceptionClass, const char* format, va_list args)
{
    char buffer[kRaiseMessageBufferSize];
    buffer[0] = '\0';
    if (format != nullptr)
        vsnprintf(buffer, sizeof(buffer), format, args);
    if (exceptionClass == nullptr)
        exceptionClass = managed::FindExceptionClass("System", "Exception");
    managed::Raise(managed::CreateException(exceptionClass, buffer));
}

managed::Class* EngineExceptionClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    managed::Image* image = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    if (image == nullptr)
        image = managed::Image::Find("VelmoEngine");
    return image != nullptr ? managed::FindExceptionClass("VelmoEngine", "VelmoException", image) : nullptr;
}
} // namespace

#define VELMO_RAISE_WITH(classExpression)              \
    va_list args;                                      \
    va_start(args, format);                            \
    managed::Class* exceptionClass = (classExpression); \
    RaiseWithClass(exceptionClass, format, args)

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass(nameSpace != nullptr ? nameSpace : "", className != nullptr ? className : ""));
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", className != nullptr ? className : ""));
}

void RaiseEngineException(const char* format, ...)
{
    VELMO_RAISE_WITH(EngineExceptionClass());
}

void RaiseOutOfRangeException(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", "IndexOutOfRangeException"));
}

void RaiseNullReferenceExceptionWithMessage(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", "NullReferenceException"));
}

void RaiseArgumentException(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", "ArgumentException"));
}

void RaiseSecurityException(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System.Security", "SecurityException"));
}

void RaiseNullReferenceException()
{
    managed::Raise(managed::CreateException(managed::FindExceptionClass("System", "NullReferenceException"), ""));
}

void RaiseNullReferenceExceptionForCheck()
{
    managed::Raise(managed::CreateException(managed::FindExceptionClass("System", "NullReferenceException"), "(null)"));
}

// --- Exception reports -----------------------------------------------------------------------------

namespace
{
// Parses the "(at file:line" entry starting at the given "(at ".
bool ParseAtEntry(const std::string& text, size_t at, std::string& file, int& line, size_t& next)
{
    size_t start = at + 4;
    size_t colon = text.find(':', start);
    if (colon == std::string::npos)
        return false;
    file = text.substr(start, colon - start);
    for (char& c : file)
        if (c == '\\')
            c = '/';
    line = atoi(text.c_str() + colon + 1);
    next = colon + 1;
    return true;
}
} // namespace

void ExtractStackTraceFileAndLine(const char* stackTrace, std::string& file, int& line)
{
    if (stackTrace == nullptr)
        return;
    std::string text = stackTrace;
    size_t at = text.find("(at ");
    std::string firstFile;
    int firstLine = 0;
    size_t next = 0;
    if (at == std::string::npos || !ParseAtEntry(text, at, firstFile, firstLine, next))
        return;
    file = firstFile;
    line = firstLine;
    const std::string& current = GetBaseDirectory();
    bool insideCurrent = !current.empty() && firstFile.compare(0, current.size(), current) == 0;
    if (insideCurrent || firstFile.empty() || firstFile[0] != '/')
        return;
    // Absolute outside the current directory: prefer the first relative entry.
    for (at = text.find("(at ", next); at != std::string::npos; at = text.find("(at ", next))
    {
        std::string otherFile;
        int otherLine = 0;
        if (!ParseAtEntry(text, at, otherFile, otherLine, next))
            break;
        if (otherFile.empty() || otherFile[0] != '/')
        {
            file = otherFile;
            line = otherLine;
            return;
        }
    }
}

ScriptingExceptionInfo ExtractExceptionInfo(managed::Exception* exception)
{
    ScriptingExceptionInfo info;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (exception == nullptr || manager == nullptr || manager->GetCommonClasses().extractStringFromExceptionInternal == nullptr)
        return info;

    // (exception, out message, out stack trace): the out strings come back as records of Ref<String>.
    VelmoEngine::OutString message, stackTrace;
    const managed::Class* outClass = managed::ClassOf<VelmoEngine::OutString>();
    managed::Value arguments[3] = {managed::Value::FromObject(managed::Ref<managed::Object>(exception)),
                                   managed::Value::Record(&message, outClass),
                                   managed::Value::Record(&stackTrace, outClass)};
    ScriptingExceptionRef thrown;
    InvokeScriptingMethod(*manager->GetCommonClasses().extractStringFromExceptionInternal, nullptr,
                          std::span<const managed::Value>(arguments, 3), &thrown);
    if (thrown)
    {
        std::string text = "Couldn't extract exception string from exception (another exception of class '";
        text += thrown->GetClass() != nullptr ? thrown->GetClass()->GetName() : "";
        text += "' was thrown while processing the stack trace)";
        ErrorString(text.c_str());
        return info;
    }
    info.message = ScriptingStringToStdString(message.value.Get());
    info.rawStackTrace = ScriptingStringToStdString(stackTrace.value.Get());
    if (!info.rawStackTrace.empty())
    {
        CallPostprocessStacktrace(info.rawStackTrace.c_str(), info.stackTrace);
        ExtractStackTraceFileAndLine(info.stackTrace.c_str(), info.file, info.line);
    }
    return info;
}

// --- Threads ------------------------------------------------------------------------------------------

bool IsScriptingThreadAttached()
{
    return managed::GetCurrentDomain() != nullptr;
}

managed::Domain* GetScriptingCurrentDomain()
{
    return managed::GetCurrentDomain();
}

namespace
{
struct AttachedThread
{
    std::thread::id thread;
    managed::Thread* runtimeThread = nullptr;
    SInt32 count = 0;
};
constexpr int kAttachSlots = 4;
AttachedThread s_AttachedThreads[kAttachSlots];
Mutex& AttachMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}
} // namespace

managed::Thread* AttachScriptingThread(managed::Domain* domain)
{
    const std::thread::id self = std::this_thread::get_id();
    MutexLock lock(AttachMutex());
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count > 0 && entry.thread == self)
        {
            ++entry.count;
            return entry.runtimeThread;
        }
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count == 0)
        {
            managed::Thread* thread = managed::AttachThread(domain);
            if (thread == nullptr)
                return nullptr;
            entry.thread = self;
            entry.runtimeThread = thread;
            entry.count = 1;
            return thread;
        }
    return nullptr;
}

bool DetachScriptingThread()
{
    const std::thread::id self = std::this_thread::get_id();
    MutexLock lock(AttachMutex());
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count > 0 && entry.thread == self)
        {
            if (--entry.count == 0)
            {
                managed::DetachThread(entry.runtimeThread);
                entry = AttachedThread();
            }
            return true;
        }
    return false;
}

// --- Array-or-list fields -----------------------------------------------------------------------------------

namespace
{
managed::Ref<managed::Object> LoadReferenceField(const managed::Field* field, const ScriptingFieldLocation& location)
{
    if (field == nullptr || location.owner == nullptr)
        return nullptr;
    if (location.ownerIsObject)
    {
        managed::Value value = field->GetValue(static_cast<managed::Object*>(location.owner));
        return value.kind == managed::ValueKind::Object ? value.object : nullptr;
    }
    // A reference member of a record is one Ref word.
    void* address = field->GetAddressInRecord(location.owner);
    return address != nullptr ? *static_cast<managed::Ref<managed::Object>*>(address) : nullptr;
}

void StoreReferenceField(const managed::Field* field, const ScriptingFieldLocation& location,
                         const managed::Ref<managed::Object>& value)
{
    if (field == nullptr || location.owner == nullptr)
        return;
    if (location.ownerIsObject)
    {
        field->SetValue(static_cast<managed::Object*>(location.owner), managed::Value::FromObject(value));
        return;
    }
    if (void* address = field->GetAddressInRecord(location.owner))
        *static_cast<managed::Ref<managed::Object>*>(address) = value;
}
} // namespace

managed::Ref<managed::Object> GetOrCreateScriptingFieldValue(const managed::Field* field,
                                                             const ScriptingFieldLocation& location, bool store)
{
    if (field == nullptr || location.owner == nullptr)
        return nullptr;
    managed::Ref<managed::Object> value = LoadReferenceField(field, location);
    if (value.Get() != nullptr)
        return value;
    value = ScriptingInstantiateObject(ToScriptingClass(field->GetTypeClass()));
    if (value.Get() == nullptr)
        return nullptr;
    ScriptingObjectInvokeDefaultConstructor(value.Get());
    if (store)
        StoreReferenceField(field, location, value);
    return value;
}

ScriptingArrayOrListField::ScriptingArrayOrListField(const ScriptingFieldLocation& location, const managed::Field* field)
{
    if (field == nullptr)
        return;
    managed::Class* type = field->GetTypeClass();
    if (type != nullptr && managed::IsArrayClass(type))
    {
        m_ArrayField = field;
        m_Owner = location;
        m_IsArray = true;
    }
    else
    {
        if (type != nullptr && managed::IsGenericListClass(type) &&
            static_cast<int>(type->GetFields().size()) > managed::kListSizeFieldIndex)
            m_ArrayField = &type->GetFields()[managed::kListItemsFieldIndex];
        m_List = GetOrCreateScriptingFieldValue(field, location, false);
        m_Owner.owner = m_List.Get();
        m_Owner.ownerIsObject = true;
        m_IsArray = false;
        m_ListField = field;
        m_ListOwner = location;
    }
    if (m_ArrayField != nullptr)
        m_ElementClass = ToScriptingClass(managed::GetArrayElementClass(m_ArrayField->GetTypeClass()));
}

ScriptingArrayOrListField::Contents ScriptingArrayOrListField::Get() const
{
    Contents contents;
    if (m_ArrayField == nullptr || m_Owner.owner == nullptr)
        return contents;
    contents.array = LoadReferenceField(m_ArrayField, m_Owner);
    if (contents.array.Get() == nullptr)
        return contents;
    if (m_IsArray)
    {
        const managed::ArrayBase* array = dynamic_cast<const managed::ArrayBase*>(contents.array.Get());
        contents.length = array != nullptr ? array->GetLength() : 0;
    }
    else
    {
        const managed::Field& sizeField = m_ArrayField->GetDeclaringClass()->GetFields()[managed::kListSizeFieldIndex];
        managed::Value size = sizeField.GetValue(static_cast<managed::Object*>(m_Owner.owner));
        contents.length = size.kind == managed::ValueKind::Int32 ? size.int32 : 0;
    }
    return contents;
}

void ScriptingArrayOrListField::Set(const Contents& contents)
{
    if (m_ArrayField == nullptr || m_Owner.owner == nullptr)
        return;
    StoreReferenceField(m_ArrayField, m_Owner, contents.array);
    if (!m_IsArray)
    {
        const managed::Field& sizeField = m_ArrayField->GetDeclaringClass()->GetFields()[managed::kListSizeFieldIndex];
        sizeField.SetValue(static_cast<managed::Object*>(m_Owner.owner), managed::Value::Int32(contents.length));
        StoreReferenceField(m_ListField, m_ListOwner, m_List);
    }
}

// --- Instance IDs from any thread ------------------------------------------------------------------------------

ScriptingObjectPtr InstanceIDToScriptingObjectThreaded(SInt32 instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToScriptingObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointerThreadSafe(instanceID);
    if (object == nullptr)
        if (PersistentManagerInterface* persistent = GetPersistentManagerInterface())
            object = persistent->ReadObjectThreaded(instanceID);
    return GetOrCreateScriptingObject(object);
}

EngineString FormatUnsupportedEnumTypeMessage(const char* underlyingType, const char* fieldName, const char* className)
{
    char message[1024];
    snprintf(message, sizeof(message), "Unsupported enum type '%s' used for field '%s' in class '%s'",
             underlyingType != nullptr ? underlyingType : "", fieldName != nullptr ? fieldName : "",
             className != nullptr ? className : "");
    return message;
}
