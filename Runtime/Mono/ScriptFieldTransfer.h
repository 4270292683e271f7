#pragma once
// Script-field serialization: the serialized fields of a script instance go
// through the four transfer backends (type tree, reader, writer, remapper)
// as flat command lists, compiled once per script class and backend and
// kept in the class's MonoScriptCache. The MonoBehaviour transfer calls
// TransferScriptFields after its own fields when it has a managed instance.
// Any thread that transfers script objects may call these.
#include <type_traits>
#include "Runtime/Mono/ScriptingTypes.h"

class BinaryStreamReader;
class BinaryStreamWriter;
class TypeTreeBuilder;
class ReferenceRemapper;
class MonoScriptCache;
struct ScriptFieldCommandTable;

// Transfers every serialized field of instance (of scriptClass). cache may be
// null: the lists are then built for this call only.
template<class Backend>
void TransferScriptFields(Backend& backend, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache);

extern template void TransferScriptFields<BinaryStreamReader>(BinaryStreamReader&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptFields<BinaryStreamWriter>(BinaryStreamWriter&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptFields<TypeTreeBuilder>(TypeTreeBuilder&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptFields<ReferenceRemapper>(ReferenceRemapper&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);

// The backends TransferScriptFields exists for (other transfers, such as the
// content builder's, carry only the behaviour's head).
template<class Backend>
constexpr bool kIsScriptFieldBackend =
    std::is_same_v<Backend, BinaryStreamReader> || std::is_same_v<Backend, BinaryStreamWriter> ||
    std::is_same_v<Backend, TypeTreeBuilder> || std::is_same_v<Backend, ReferenceRemapper>;

// Called when a MonoScriptCache is destroyed: frees its lists and the table.
void FreeScriptFieldCommandTable(ScriptFieldCommandTable* table);
