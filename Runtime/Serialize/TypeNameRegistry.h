#pragma once
// The vocabulary of layout changes: field names that classes once used and
// type names that may be read in place of others. Filled at start-up (the
// class registrations add field renames, the PersistentManager the type
// names); no reader consults them while loading, since this system's files
// carry no type trees. Names are static strings and are not copied. Main
// thread only.
#include <vector>

// Adds one (stored name -> accepted name) entry; several per stored name.
void RegisterEquivalentTypeName(const char* storedName, const char* acceptedName);
// Adds storedFieldName to the set under (className, currentFieldName); a name
// already in that set is kept once.
void RegisterRenamedField(const char* className, const char* storedFieldName, const char* currentFieldName);
// Empties both registries.
void ClearSerializationRegistries();

// The type names that may be read in place of storedName, in registration order.
std::vector<const char*> GetEquivalentTypeNames(const char* storedName);
// The stored names of (className, currentFieldName), in byte-wise order.
std::vector<const char*> GetRenamedFieldNames(const char* className, const char* currentFieldName);

// The type names the PersistentManager registers when it is constructed.
void RegisterPersistentManagerEquivalentTypeNames();
