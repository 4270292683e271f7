#pragma once
// Engine messages: named events that engine code sends to the components of a
// game object or to one object. Each message is one static MessageIdentifier;
// start-up gives every declared message a small integer ID, classes register
// native handlers per message (the script component one general handler), and
// a precomputed class x message bit matrix decides delivery.
//
// Start-up order (main thread only):
//   CreateMessageHandlers      after RegisterAllClasses; assigns message IDs
//   RegisterMessageHandler /   from the classes' initialisation functions
//   RegisterAllMessagesHandler
//   FinalizeMessageHandlers    after PostInitializeAllClasses; builds the bits
// Delivery is valid after finalisation; before it nothing is delivered.
#include <cstdint>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

// Parameter kinds of a message: 0 none, a class ID (the data word is a pointer
// to an engine object of that class), or one of these.
enum MessageParameterKind : int
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterManagedObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterVelocity = 100005,    // pointer to three floats
    kMessageParameterRootMotion = 100006,  // pointer to the animator's root-motion record
    kMessageParameterCollision2D = 100007,
    kMessageParameterControllerHit = 100008, // pointer to the 3D module's controller hit record
};

// One static record per message. Constructing one during static
// initialisation appends it to the process-wide list of declared messages;
// copies (the registry keeps some) are not listed.
class MessageIdentifier
{
public:
    enum Options : int
    {
        kSendToScripts = 1 << 0,     // scripts may receive it (the general handler counts)
        kNotRegistered = 1 << 1,     // left out of the registry: ID stays -1, never delivered
        kOnlyWhileEnabled = 1 << 2,  // a script component receives it only while enabled
    };

    // Joins the list of declared messages (also during static initialisation).
    MessageIdentifier(const char* name, int options, int parameterKind, const char* parameterTypeName = nullptr);
    // A copy (the registry's records) is not a declaration: it joins no list.
    MessageIdentifier(const MessageIdentifier& other);
    MessageIdentifier& operator=(const MessageIdentifier& other);

    const char* name;
    const char* parameterTypeName;  // script-side name of an integer argument, or null
    int messageID;                  // -1 until CreateMessageHandlers
    int parameterKind;
    int options;

private:
    IntrusiveListNode<MessageIdentifier> m_DeclaredNode;
};

// The argument of one delivery. The data word holds the integer, the bool as
// 0/1, the float's bits or a pointer; it is pointer-sized.
struct MessageData
{
    int kind = kMessageParameterNone;
    uintptr_t data = 0;
    void* managedObject = nullptr;  // with kind kMessageParameterManagedObject

    MessageData() = default;
    static MessageData Int(int value);
    static MessageData Bool(bool value);
    static MessageData Float(float value);
    // A pointer argument; kind is a class ID or one of the pointer kinds.
    static MessageData Pointer(const void* value, int kind);

    int GetInt() const { return static_cast<int>(static_cast<UInt32>(data)); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const;
    template<class T> T* GetPointer() const { return reinterpret_cast<T*>(data); }
};

// A handler gets the receiver (an object of the class it was registered for or
// of a derived class), the message ID and the message data.
typedef void (*MessageHandlerFunction)(Object& receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageFunction)(Object& receiver, int messageID, MessageData& data);

// The handlers of one class, indexed by message ID.
class MessageForwarder
{
public:
    MessageForwarder();

    // The handler at messageID when there is one, else the general handler.
    void HandleMessage(Object& receiver, int messageID, MessageData& data) const;
    // A handler of its own at messageID (not the general one).
    MessageHandlerFunction GetHandler(int messageID) const;
    int GetRegisteredParameterKind(int messageID) const;
    MessageHandlerFunction GetGeneralHandler() const { return m_GeneralHandler; }
    CanHandleMessageFunction GetCanHandleFunction() const { return m_CanHandle; }

    // Later registrations for the same message replace earlier ones.
    void RegisterHandler(int messageID, MessageHandlerFunction handler, int parameterKind);
    void RegisterGeneralHandler(MessageHandlerFunction handler, CanHandleMessageFunction canHandle);
    // Fills every empty slot (and an empty general handler) from base; the
    // can-handle function is not inherited.
    void AddBaseMessages(const MessageForwarder& base);

private:
    dynamic_array<MessageHandlerFunction> m_Handlers;
    dynamic_array<int> m_ParameterKinds;
    MessageHandlerFunction m_GeneralHandler = nullptr;
    CanHandleMessageFunction m_CanHandle = nullptr;
};

// The process-wide registry (GetMessageHandlers). Read-only after finalisation.
class MessageHandlerRegistry
{
public:
    MessageHandlerRegistry();
    MessageHandlerRegistry(const MessageHandlerRegistry&) = delete;
    MessageHandlerRegistry& operator=(const MessageHandlerRegistry&) = delete;

    // The support bit of (class, message); false for IDs outside the matrix.
    bool HasHandler(int classID, int messageID) const;
    // Sets or clears that bit (modules switch a class's reception off around
    // their own writes); nothing for IDs outside the matrix, and no setting
    // for a class without any handler to call. Main thread.
    void SetHandlerBit(int classID, int messageID, bool on);
    // The class has a handler of its own for the message, or a general handler
    // (for a message scripts may receive) whose can-handle function says yes.
    bool CanHandle(Object& receiver, int classID, int messageID) const;
    // Delivers through the class's forwarder; the caller has tested HasHandler.
    void HandleMessage(Object& receiver, int classID, int messageID, MessageData& data) const;

    // Records by message ID; null / 0 / a copy with ID -1 outside 0..count-1.
    const char* GetMessageName(int messageID) const;
    int GetMessageParameterKind(int messageID) const;
    MessageIdentifier GetMessageIdentifier(int messageID) const;
    // The ID of a registered name, or -1.
    int MessageNameToID(const char* name) const;

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }

private:
    friend void CreateMessageHandlers();
    friend void FinalizeMessageHandlers();

    dynamic_array<UInt32> m_SupportBits;
    dynamic_array<MessageForwarder> m_Forwarders;  // by class ID
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    // By message ID, which is the byte-wise name order: this array is also the
    // name table (binary search).
    dynamic_array<MessageIdentifier> m_Messages;
};

// The registry; null before CreateMessageHandlers and after its destruction.
MessageHandlerRegistry* GetMessageHandlersPtr();
// The registry; must exist.
MessageHandlerRegistry& GetMessageHandlers();

// Start-up step 1: creates the registry and gives every declared message
// whose kNotRegistered bit is clear the position of its name in byte-wise
// order as its ID. Conflicting declarations of a name are reported; the first
// stays. A second call while the registry exists does nothing.
void CreateMessageHandlers();
// Step 2: a native handler of classID for message, called with a parameter
// of kind parameterKind (0 = whatever the message carries). Accepted between
// steps 1 and 3; otherwise reported and ignored.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler, int parameterKind);
// Step 2: the general handler of classID, used for every message that scripts
// may receive and the class has no handler of its own for.
void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle);
// Step 3: inherits handlers down the class hierarchy (a class's own handler
// wins), reports handlers registered with a parameter kind that differs from
// the message's (the class then does not receive it) and builds the bits.
// A second call does nothing.
void FinalizeMessageHandlers();
// Destroys the registry and the registrations (the GameObject class's
// clean-up calls it). CreateMessageHandlers may run again afterwards.
void DestroyMessageHandlers();

// Delivers message to object when its class (the class ID cached in its
// header) handles it.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);

// The built-in messages, in declaration order.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kRecreateRigidBodyDependencies2D;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnRectTransformDimensionsChange;
