#pragma once
// The one-word name string of game objects, named assets and blend-shape
// channels. A name equal to one of the registry's shared strings costs no
// allocation; any other name is a small reference-counted block that copies
// share. Copies and releases of one block may happen on different threads;
// assigning one InternedName belongs to its owner's thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemLabel.h"

class InternedName
{
public:
    // A block shared by this many holders is never released again (the count
    // saturates instead of spilling into the label bits).
    static constexpr UInt32 kSaturatedCount = 0xFFFF;

    InternedName() { Init(); }
    InternedName(const char* text, MemLabelId label) { Assign(text, label); }
    InternedName(const InternedName& other) { Copy(other); }
    InternedName(InternedName&& other) noexcept : m_Word(other.m_Word) { other.m_Word = 0; }
    InternedName& operator=(const InternedName& other) { Copy(other); return *this; }
    InternedName& operator=(InternedName&& other) noexcept;
    ~InternedName() { Release(); }

    // Releases the content and becomes the empty name.
    void Init();
    // Releases the content and takes text: the registry's string when one is
    // equal, else an own block of length + 5 bytes under label. A null text is
    // reported and gives the empty name.
    void Assign(const char* text, MemLabelId label);
    // Releases the content and shares the other's.
    void Copy(const InternedName& other);
    // Drops this holder's share of an own block (freeing it with the last
    // share); the name becomes null.
    void Release();

    // The characters; null after Release.
    const char* c_str() const { return reinterpret_cast<const char*>(m_Word & ~uintptr_t(1)); }
    bool IsNull() const { return m_Word == 0; }
    bool IsOwnBlock() const { return (m_Word & 1) != 0; }
    // Holders of the own block; 0 for a shared or null name.
    UInt32 GetReferenceCount() const;

private:
    friend class InternedNameShareScope;
    static uintptr_t MakeWord(const char* text, MemLabelId label);
    static void AddReference(uintptr_t word);
    static void RemoveReference(uintptr_t word);

    uintptr_t m_Word = 0;
};

// While one is open on a thread, own blocks that thread makes are shared by
// equal names (same text and label) among the last few made, up to
// kShareLimit holders each: a file's thousands of objects with one name need
// one block. The scope holds a reference to each remembered block until it
// closes. Scopes nest; each belongs to the thread that opened it.
class InternedNameShareScope
{
public:
    static constexpr UInt32 kShareLimit = 1024;

    InternedNameShareScope();
    ~InternedNameShareScope();
    InternedNameShareScope(const InternedNameShareScope&) = delete;
    InternedNameShareScope& operator=(const InternedNameShareScope&) = delete;

private:
    friend class InternedName;
    static constexpr int kSlots = 4;
    // A remembered block equal to text under label, with a reference added; 0 when none.
    uintptr_t Share(const char* text, UInt32 label);
    void Remember(uintptr_t word);

    uintptr_t m_Words[kSlots] = {};
    int m_Next = 0;
    InternedNameShareScope* m_Outer;
};

// The shared strings: the empty string, then "TextMesh". Created by the runtime
// initialisation and destroyed by its clean-up; written only then.
class InternedNameRegistry
{
public:
    InternedNameRegistry();
    ~InternedNameRegistry(); // frees each string, then the array
    InternedNameRegistry(const InternedNameRegistry&) = delete;
    InternedNameRegistry& operator=(const InternedNameRegistry&) = delete;

    // The registry's string equal to text (byte comparison, registry order), or null.
    const char* Find(const char* text) const;
    const char* GetString(size_t index) const { return m_Strings[index]; }
    size_t GetCount() const { return m_Strings.size(); }

private:
    void Add(const char* text);
    dynamic_array<char*> m_Strings;
};

// The registry; null before the runtime initialisation and after its clean-up.
InternedNameRegistry* GetInternedNameRegistry();
