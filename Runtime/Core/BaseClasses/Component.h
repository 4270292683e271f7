#pragma once
// Component (class 2): the base of everything that sits on a game object.
// It holds the reference to its game object and the four operations through
// which the game object learns which engine messages it listens to, tells it
// the union, warns it of destruction and deactivates it. Main thread only.
#include <cstdint>
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class GameObject;
class MessageIdentifier;
struct MessageData;

// A reference held in one pointer-sized word: a pointer to the object (bit 0
// clear; 0 is no object) or an unresolved instance ID (ID | 1) as read from
// a stream. The first Get resolves it (loading the object when needed) and
// writes the pointer back, so it is resolved at most once. Readers and
// remappers only store identifiers, so they may run on the loading thread.
template<class T>
class LazyReference
{
public:
    LazyReference() = default;
    LazyReference(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    // Main thread: the object or null (also when the object found is not a T).
    T* Get() const
    {
        if (m_Word & 1u)
        {
            SInt32 instanceID = LazyReferenceWordToInstanceID(m_Word, nullptr);
            m_Word = reinterpret_cast<uintptr_t>(PPtr<T>::Dereference(instanceID));
        }
        return reinterpret_cast<T*>(m_Word);
    }
    // The identifier without resolving: the unresolved one, the object's, or 0.
    SInt32 GetInstanceID() const { return LazyReferenceWordToInstanceID(m_Word, &InstanceIDOfWord); }
    bool IsResolved() const { return (m_Word & 1u) == 0; }
    bool IsNull() const { return m_Word == 0; }
    uintptr_t GetWord() const { return m_Word; }
    // True when the word refers to object, resolved or not (nothing is loaded).
    bool RefersTo(const Object* object) const
    {
        if (object == nullptr)
            return m_Word == 0;
        if (m_Word & 1u)
            return object->GetInstanceID() != 0 && GetInstanceID() == object->GetInstanceID();
        return m_Word == reinterpret_cast<uintptr_t>(object);
    }

    void Set(T* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    void SetInstanceID(SInt32 instanceID) { m_Word = instanceID != 0 ? InstanceIDToLazyReferenceWord(instanceID) : 0; }

    // "PPtr<" + class name + ">", then "m_FileID" and "m_PathID".
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferLazyReferenceData(m_Word, &InstanceIDOfWord); }

private:
    // Object is the first and only base at offset 0, so T's complete type is not needed.
    static SInt32 InstanceIDOfWord(uintptr_t word) { return reinterpret_cast<const Object*>(word)->GetInstanceID(); }

    mutable uintptr_t m_Word = 0;
};

template<class T> struct TransferMinimumStreamSize<LazyReference<T>> { static constexpr size_t Get() { return 8; } };

// Bits of the supported-message mask (GetSupportedMessages), each set by the
// class named beside it.
enum SupportedMessageBits : UInt32
{
    kHasCollisionStay = 1 << 0,           // a script handles "OnCollisionStay"
    kHasCollisionEnterExit = 1 << 1,      // a script handles "OnCollisionEnter" or "OnCollisionExit"
    kTransformChangedListener = 1 << 3,   // the transform: some component handles "OnTransformChanged"
    kHasOnWillRenderObject = 1 << 4,      // a script handles "OnWillRenderObject"
    kHasNavMeshObstacle = 1 << 5,         // a navigation obstacle is present
    kHasOnAnimatorMove = 1 << 6,          // a script handles "OnAnimatorMove"
    kHasOnAnimatorIK = 1 << 7,            // a script handles "OnAnimatorIK"
    kHasCollision2D = 1 << 8,             // a script handles one of the 2D collision messages
};

// Field flags of the lazy references of Component and GameObject.
constexpr UInt32 kLazyReferenceFieldFlags = 0x10041;

class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, kComponentClassID)
public:
    Component(MemLabelId label, int mode);
    ~Component() override;

    // Resolves the game-object reference (the mode is not looked at).
    void PostLoad(int mode) override;
    // A component whose game object does not list it is attached to it again.
    void CheckConsistency() override;
    // The game object's name; unattached: the class name.
    const char* GetName() const override;
    // Renames the game object; unattached: nothing.
    void SetName(const char* name) override;

    // The component's message mask (bits in GameObject.h); 0 here.
    virtual UInt32 GetSupportedMessages() { return 0; }
    // The game object's new union of its components' masks.
    virtual void SupportedMessagesDidChange(UInt32 mask) {}
    // Before the component or its game object is destroyed.
    virtual void WillDestroy() {}
    // The game object left the active state (or the component alone is destroyed).
    virtual void Deactivate(int deactivationMode) {}

    // The game object (resolved and cached), or null when unattached.
    // Inline while resolved: script callbacks ask it every frame.
    GameObject* GetGameObject() const
    {
        return m_GameObject.IsResolved() ? reinterpret_cast<GameObject*>(m_GameObject.GetWord()) : ResolveGameObject();
    }
    GameObject* GetGameObjectOrNull() const;
    // The reference without resolving it.
    SInt32 GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    const LazyReference<GameObject>& GetGameObjectReference() const { return m_GameObject; }
    // Sets the reference only; the game object's list is the caller's business
    // (GameObject::AttachComponent and the activation walk use it).
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject.Set(gameObject); }

    // GameObject::SendMessageAny on the game object; nothing when unattached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

    // "m_GameObject", left out when the transfer copies live objects.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    GameObject* ResolveGameObject() const;
    LazyReference<GameObject> m_GameObject;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Copies between live objects get their owner when they are attached.
    if ((transfer.GetFlags() & kTransferCloningOption) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", kLazyReferenceFieldFlags);
}
