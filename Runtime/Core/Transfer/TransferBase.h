#pragma once
// Base of the transfer backends: the transfer flags, the role queries and
// the members most backends do nothing for. Dispatch stays static: field
// lists are templates over the backend, and a backend that does a member
// differently declares its own, which hides the base's. The forwarding
// members call the backend's own TransferPPtrData / TransferLazyReferenceData.
#include <cstdint>
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

enum class TransferRole
{
    kReading,
    kWriting,
    kRemapping,
    kTypeTree,
};

template<class Backend, TransferRole Role>
class TransferBase
{
public:
    static constexpr bool IsReading() { return Role == TransferRole::kReading; }
    static constexpr bool IsWriting() { return Role == TransferRole::kWriting; }
    static constexpr bool IsRemapping() { return Role == TransferRole::kRemapping; }
    static constexpr bool IsTypeTree() { return Role == TransferRole::kTypeTree; }
    UInt32 GetFlags() const { return m_Flags; }
    bool ConvertsReferences() const { return (m_Flags & kTransferSerializedFile) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    void Align() {}
    void SetVersion(int) {}
    // Selecting a resource image concerns only the binary reader.
    void SetActiveResourceImage(int) {}

    void TransferPPtr(SInt32& instanceID, const char*, const char*, UInt32 = 0)
    {
        static_cast<Backend&>(*this).TransferPPtrData(instanceID);
    }
    void TransferLazyReference(uintptr_t& word, const char*, const char*, UInt32,
                               LazyReferenceInstanceIDFunction instanceIDOfObject)
    {
        static_cast<Backend&>(*this).TransferLazyReferenceData(word, instanceIDOfObject);
    }

protected:
    explicit TransferBase(UInt32 transferFlags) : m_Flags(transferFlags) {}

    UInt32 m_Flags;
    void* m_UserData = nullptr;
};
