#pragma once
// The layer through which engine code talks to the scripting runtime
// (Platform/Managed): class, method and field queries, object creation and
// handles, strings, arrays, the managed engine object link, managed
// exceptions raised from script-callable engine methods, exception reports,
// thread attachment and the array-or-list field access of the script-field
// serialization. Engine code outside Runtime/Mono uses this, not the runtime.
//
// Threads: the main thread, the loading thread (attached for its whole
// life) or a foreign thread attached with AttachScriptingThread. The
// attachment table has its own mutex; everything else relies on the
// runtime's own locking. The twin accessors (instance ID, cached pointer)
// are in ScriptingObjects.h.
#include <string>
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;
namespace managed
{
class Exception;
class Field;
class Thread;
class Domain;
}

// --- Classes, methods, fields ---------------------------------------------------
// klass is base or derives from it, interfaces included. False for null.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
ScriptingClassPtr GetScriptingClassOfObject(ScriptingObjectPtr object); // null for null
ScriptingClassPtr GetParentScriptingClass(ScriptingClassPtr klass);
const char* GetScriptingClassName(ScriptingClassPtr klass);      // "" for null
const char* GetScriptingClassNamespace(ScriptingClassPtr klass); // "" for null
// The image (assembly) name of the class, "" for null.
const char* GetScriptingClassImageName(ScriptingClassPtr klass);
bool IsScriptingClassEnum(ScriptingClassPtr klass);
// The System.Type object of a class (borrowed: type objects live as long as
// the process); null for null.
ScriptingObjectPtr GetScriptingTypeObject(ScriptingClassPtr klass);
// The class a System.Type object stands for; null for null or a non-type.
ScriptingClassPtr GetClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingClassPtr GetScriptingFieldClass(const managed::Field* field);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
bool ScriptingFieldHasAttribute(const managed::Field* field, ScriptingClassPtr attributeClass);
bool ScriptingMethodHasAttribute(const ScriptingMethod* method, ScriptingClassPtr attributeClass);
// "List`1" of the core library.
bool IsScriptingGenericList(ScriptingClassPtr klass);
// The low four bits of the field attributes equal 6 (public).
bool IsScriptingPublicField(UInt32 fieldAttributes);
const char* GetScriptingMethodName(const ScriptingMethod* method); // "" for null
int GetScriptingMethodParameterCount(const ScriptingMethod* method);
bool IsScriptingMethodInstance(const ScriptingMethod* method);
// Null for void.
ScriptingClassPtr GetScriptingMethodReturnClass(const ScriptingMethod* method);
// Through the type registry; null without parameters.
ScriptingClassPtr GetScriptingMethodFirstParameterClass(const ScriptingMethod* method);
// Every method the class itself declares, through the method registry.
void CollectScriptingMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out);
// The override of method for the object's own class, through the method registry.
ScriptingMethodPtr GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// The runtime could read the method's signature (every parameter and the
// return type name a declared class).
bool IsScriptingMethodSignatureReadable(const managed::Method& method);

// --- Objects ---------------------------------------------------------------------
// A new object of the class; no managed constructor body runs. Null (with
// the runtime's error) for value types, interfaces and abstract classes.
managed::Ref<managed::Object> ScriptingInstantiateObject(ScriptingClassPtr klass);
// NewScriptingObjectForClassID (MonoManager.h).
managed::Ref<managed::Object> CreateScriptingObjectForClassID(int classID);
// MonoManager::GetEngineClass: "VelmoEngine.<name>" of the engine assembly.
ScriptingClassPtr GetScriptingEngineClass(const char* name, bool optional = false);
// The true/false box test: a non-null boxed System.Boolean holding true.
bool IsScriptingBoxedTrue(ScriptingObjectPtr object);

// Strong pinned handles: a handle keeps its target alive until freed. 0 is no handle.
UInt32 ScriptingGCHandleNew(ScriptingObjectPtr object);
void ScriptingGCHandleFree(UInt32 handle);
ScriptingObjectPtr ScriptingGCHandleGetTarget(UInt32 handle);

// Default constructor (".ctor", no parameters) of the object's own class, if
// any. Without one nothing runs and *exceptionOut is null. From a thread not
// attached: reported, not run.
void InvokeDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionRef* exceptionOut);
// The same, an exception logged without context; null does nothing.
void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object);

// --- Direct native entries --------------------------------------------------------------
// The switch the script-module registration turns on. Off by default.
void SetDirectNativeEntriesEnabled(bool enabled);
bool GetDirectNativeEntriesEnabled();
// The method's direct entry when the switch is on and the method given and
// an instance method without parameters; else null.
ScriptingDirectEntry GetDirectNativeEntry(const managed::Method* method);
// The same for instance methods without parameters with a result (null when off or none).
managed::ResultEntry GetDirectResultEntry(const managed::Method* method);

// --- Strings ---------------------------------------------------------------------------
// UTF-8 of a managed string; null gives "". Up to 256 all-ASCII units are
// copied unit by unit, anything else goes through the runtime's conversion.
std::string ScriptingStringToStdString(const managed::String* text);
// Managed strings; text that does not convert gives the empty string, never null.
managed::Ref<managed::String> ScriptingStringNew(const char* utf8);
managed::Ref<managed::String> ScriptingStringNew(const char* utf8, size_t length);
managed::Ref<managed::String> ScriptingStringNew(const EngineString& utf8); // EngineString is std::string
managed::Ref<managed::String> ScriptingStringNewUtf16(const char16_t* utf16, size_t length);
inline managed::Ref<managed::String> CreateScriptingString(const char* utf8) { return ScriptingStringNew(utf8); }
// True when every unit is below 128.
bool IsUtf16Ascii(const char16_t* units, size_t length);
// Copies units into out as bytes; false (out partly written) at the first unit of 128 or more.
bool CopyUtf16AsciiToString(const char16_t* units, size_t length, std::string& out);

// --- Raising managed exceptions (from script-callable engine methods) --------------------
// None returns: the managed caller receives the exception. The message is
// formatted into a 5120-byte buffer (longer texts are cut).
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// "VelmoEngine.VelmoException" of the engine API image.
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionWithMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException();
[[noreturn]] void RaiseNullReferenceExceptionForCheck();
// value, or a NullReferenceException "(null)" when it is null / zero.
template<class T>
T CheckNotNull(T value)
{
    if (!value)
        RaiseNullReferenceExceptionForCheck();
    return value;
}
// Size of the raise operations' message buffer.
constexpr int kRaiseMessageBufferSize = 5120;

// --- Exception reports --------------------------------------------------------------------
struct ScriptingExceptionInfo
{
    std::string message;
    std::string stackTrace;    // post-processed
    std::string rawStackTrace;
    int errorNumber = 0;
    std::string file;
    int line = -1;
};
// Message and stack traces through the managed StackTraceUtility (found at
// assembly load); without it the record stays empty.
ScriptingExceptionInfo ExtractExceptionInfo(managed::Exception* exception);
// The first "(at file:line)" of a stack trace, preferring the first relative
// path when the first entry is absolute outside the current directory. No
// entry: file untouched, line untouched.
void ExtractStackTraceFileAndLine(const char* stackTrace, std::string& file, int& line);

// --- Threads ----------------------------------------------------------------------------------
// True when the calling thread has a current domain (is attached).
bool IsScriptingThreadAttached();
// The calling thread's domain (null when it is not attached), to attach another thread to.
managed::Domain* GetScriptingCurrentDomain();
// Attaches the calling foreign thread (at most four at once; again on the
// same thread raises its count). Null when the table is full.
managed::Thread* AttachScriptingThread(managed::Domain* domain);
// Lowers the calling thread's count; detaches it at zero. False when it was not in the table.
bool DetachScriptingThread();
// The message and mode of a refused call from an unattached thread.
constexpr const char* kThreadNotAttachedMessage = "Thread is not attached to scripting runtime";
constexpr SInt32 kThreadNotAttachedMode = 0x40001;

// --- Array-or-list fields (script-field serialization) -------------------------------------
// Where a field lives: a managed object, or unboxed value data (a record).
struct ScriptingFieldLocation
{
    void* owner = nullptr;       // managed::Object* when ownerIsObject, else the record's address
    bool ownerIsObject = true;
};

// The object stored in a reference field of the location; when null a new
// object of the field's class with its default constructor run, stored back
// only with store. Null when the location has no owner.
managed::Ref<managed::Object> GetOrCreateScriptingFieldValue(const managed::Field* field,
                                                             const ScriptingFieldLocation& location, bool store);

// Access to an array field or a List`1 field as (array, length). Length -1
// means the array is null.
class ScriptingArrayOrListField
{
public:
    ScriptingArrayOrListField(const ScriptingFieldLocation& location, const managed::Field* field);

    struct Contents
    {
        managed::Ref<managed::Object> array;
        int length = -1;
    };
    Contents Get() const;
    void Set(const Contents& contents);
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }
    bool IsArray() const { return m_IsArray; }

private:
    const managed::Field* m_ArrayField = nullptr;
    ScriptingFieldLocation m_Owner;               // the array field's owner
    managed::Ref<managed::Object> m_List;         // lists: keeps the list object alive
    ScriptingClassPtr m_ElementClass = nullptr;
    bool m_IsArray = false;
    const managed::Field* m_ListField = nullptr;  // lists: the field itself
    ScriptingFieldLocation m_ListOwner;
};

// --- Instance IDs from any thread -----------------------------------------------------------------
// Not threaded: InstanceIDToScriptingObject. Threaded: the object from the
// instance map under the registry lock, else read on the loading thread.
ScriptingObjectPtr InstanceIDToScriptingObjectThreaded(SInt32 instanceID, bool threaded);

// "Unsupported enum type '%s' used for field '%s' in class '%s'" filled in.
EngineString FormatUnsupportedEnumTypeMessage(const char* underlyingType, const char* fieldName, const char* className);
