#pragma once
// The remapping backend: runs a field list and passes every object reference
// through a functor, which may replace it (write back on) or only see it
// (write back off). The field flags of the enclosing fields are ORed on a
// stack; the functor sees the top.
#include <cstdint>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/TransferBase.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

// Maps one reference: (instance ID, current field flags) -> instance ID to store.
class GenerateIDFunctor
{
public:
    virtual SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 fieldFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class ReferenceRemapper : public TransferBase<ReferenceRemapper, TransferRole::kRemapping>
{
public:
    // No functor until SetFunctor: references are then left alone.
    ReferenceRemapper(UInt32 transferFlags, bool writeBack);

    bool ConvertsReferences() const { return false; }
    bool IsWriteBack() const { return m_WriteBack; }

    // The caller keeps the functor.
    void SetFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetFunctor() const { return m_Functor; }

    // Pushes (flags | top) and makes it current until PopFieldFlags.
    void PushFieldFlags(UInt32 flags) { m_FlagStack.push_back(flags | m_FlagStack.back()); }
    void PopFieldFlags() { if (m_FlagStack.size() > 1) m_FlagStack.pop_back(); }
    UInt32 GetCurrentFieldFlags() const { return m_FlagStack.back(); }

    // Plain values and strings hold no references; arrays, pairs and compound
    // types are walked with their field flags pushed.
    template<class T> void Transfer(T& data, const char* name, UInt32 fieldFlags = 0);
    template<class T> void TransferSTLStyleArray(T& container, UInt32 arrayFlags = 0);

    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags = 0) {}
    void TransferTypelessData(UInt32 byteSize, void* data, UInt32 fieldFlags = 0) {}

    // ID = functor(ID, current flags), stored only with write back.
    void TransferPPtrData(SInt32& instanceID);
    // The same with fieldFlags pushed for the call (when non-zero).
    void TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags = 0);
    // The word's ID (pointer words through instanceIDOfObject) goes through the
    // functor; with write back the word becomes (new ID | 1), unresolved.
    void TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject);
    void TransferLazyReference(uintptr_t& word, const char* name, const char* typeName, UInt32 fieldFlags,
                               LazyReferenceInstanceIDFunction instanceIDOfObject);

private:
    bool m_WriteBack;
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<UInt32> m_FlagStack;
};

template<class T>
void ReferenceRemapper::TransferSTLStyleArray(T& container, UInt32 arrayFlags)
{
    typedef typename T::value_type Element;
    if constexpr (!TransferAsBlock<Element>::value && !IsTransferPlain<Element>::value && !IsTransferString<Element>::value)
    {
        if (arrayFlags != 0)
            PushFieldFlags(arrayFlags);
        for (auto& element : container)
            Transfer(element, "data", 0);
        if (arrayFlags != 0)
            PopFieldFlags();
    }
}

template<class T>
void ReferenceRemapper::Transfer(T& data, const char* name, UInt32 fieldFlags)
{
    if constexpr (IsTransferPlain<T>::value || IsTransferString<T>::value)
        return;
    else
    {
        if (fieldFlags != 0)
            PushFieldFlags(fieldFlags);
        if constexpr (IsTransferArray<T>::value)
            TransferSTLStyleArray(data, 0);
        else if constexpr (IsTransferPair<T>::value)
        {
            Transfer(data.first, "first", 0);
            Transfer(data.second, "second", 0);
        }
        else
            data.Transfer(*this);
        if (fieldFlags != 0)
            PopFieldFlags();
    }
}
