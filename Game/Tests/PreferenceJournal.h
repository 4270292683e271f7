#pragma once
// A preference store in memory that writes down every integer write and every save, for the classes that promise
// to write and save at once; installed over the fixture's store for a scope, which comes back after.

#include "Runtime/Core/Misc/PreferenceFlags.h"

#include <string>
#include <vector>

namespace Game::Tests {

class JournalPreferenceStore final : public MemoryPreferenceStore
{
public:
    bool SetInt(const char* key, SInt32 value) override
    {
        journal.push_back(std::string(key) + "=" + std::to_string(value));
        return MemoryPreferenceStore::SetInt(key, value);
    }
    void Sync() override
    {
        journal.push_back("save");
        MemoryPreferenceStore::Sync();
    }

    std::vector<std::string> journal;
};

class ScopedPreferenceStore
{
public:
    explicit ScopedPreferenceStore(PreferenceStore& store) : m_Previous(GetPreferenceStore())
    {
        SetPreferenceStore(&store);
    }
    ~ScopedPreferenceStore() { SetPreferenceStore(m_Previous); }
    ScopedPreferenceStore(const ScopedPreferenceStore&) = delete;
    ScopedPreferenceStore& operator=(const ScopedPreferenceStore&) = delete;

private:
    PreferenceStore* m_Previous;
};

} // namespace Game::Tests
