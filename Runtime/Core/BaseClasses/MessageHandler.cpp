/*
 * Collects the declared messages, numbers them, and builds the table that decides which class
 * receives which message through which function. Identifiers link themselves into a static list
 * when constructed; CreateMessageHandlers turns that list into name-sorted records with IDs, the
 * two Register functions fill one forwarder per class, and FinalizeMessageHandlers merges in
 * base-class handlers and computes a support bit per class and message. SendMessageToObject then
 * tests that bit and calls the class's forwarder. The steps must run in this order, since
 * registration is refused before creation and after finalising. The state is file-static and no
 * lock guards it.
 */
#include "Runtime/Core/BaseClasses/MessageHandler.h"

#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
// The declared messages, in declaration order. Constant-initialised, so that
// identifiers of any translation unit may join during static initialisation.
constinit IntrusiveList<MessageIdentifier> s_DeclaredMessages;

// Null outside the span between CreateMessageHandlers and DestroyMessageHandlers;
// SendMessageToObject drops messages while it is null.
MessageHandlerRegistry* s_Registry = nullptr;
// Working forwarders, indexed by class ID. The registry gets a copy of them when finalising; the
// array object itself lives on, empty, until DestroyMessageHandlers.
dynamic_array<MessageForwarder>* s_UnderConstruction = nullptr;
// Cached on the first registration so that the class search runs once; -1 means not yet computed.
int s_HighestComponentClassID = -1;
// Closes the registration window. It is needed besides the pointer above, which stays non-null
// after finalising.
bool s_Finalized = false;


// Orders names by content, not by address, so equal names from different translation units meet in
// one map entry. MessageNameToID searches with the same strcmp order; changing one without the
// other breaks the look-up.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

void ReportError(const EngineString& text)
{
    ReportMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
}

// Null means that no type name was given: two nulls match, while null against a name counts as a
// difference. The early return also keeps null away from strcmp.
bool SameTypeName(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Grows the forwarders under construction so that classID and every
// component class have one.
MessageForwarder* ForwarderUnderConstruction(int classID, const char* operation)
{
    // The class and message tables are fixed once finalised, so a late registration would never
    // reach the registry's copy; it is reported and refused instead.
    if (s_UnderConstruction == nullptr || s_Finalized)
    {
        ReportError(FormatString("%s for class %d outside the message registration window; ignored.", operation, classID));
        return nullptr;
    }
    if (classID < 0)
    {
        ReportError(FormatString("%s with invalid class ID %d; ignored.", operation, classID));
        return nullptr;
    }
    // An empty result is stored as 0, not -1, so the search is not repeated on the next
    // registration.
    if (s_HighestComponentClassID < 0)
    {
        dynamic_array<SInt32> derived(kMemTempAlloc);
        FindAllDerivedClasses(kComponentClassID, derived, false);
        s_HighestComponentClassID = derived.empty() ? 0 : *std::max_element(derived.begin(), derived.end());
    }
    // One slot beyond the highest index. If the highest component class is 120, registering class
    // 4 sizes the array to 121 at once, and class 200 later grows it to 201.
    size_t needed = static_cast<size_t>(std::max(classID, s_HighestComponentClassID)) + 1;
    if (s_UnderConstruction->size() < needed)
        s_UnderConstruction->resize(needed);
    // The pointer is good only until the next call, which may resize the array and move its
    // elements. The two callers use it at once and don't keep it.
    return &(*s_UnderConstruction)[classID];
}
} // namespace

// ---------------------------------------------------------------------------

MessageIdentifier::MessageIdentifier(const char* name_, int options_, int parameterKind_, const char* parameterTypeName_)
    : name(name_), parameterTypeName(parameterTypeName_), messageID(-1), parameterKind(parameterKind_), options(options_),
      m_DeclaredNode(this)
{
    // Joins the declared list at its end, which keeps declaration order. CreateMessageHandlers
    // reads the list once, so an identifier constructed after that call gets no ID from it.
    s_DeclaredMessages.PushBack(m_DeclaredNode);
}

// The copy gets a node of its own that is not linked, so it is not a declaration. The registry
// relies on this: it stores copies of identifiers while the originals stay in the list.
MessageIdentifier::MessageIdentifier(const MessageIdentifier& other)
    : name(other.name), parameterTypeName(other.parameterTypeName), messageID(other.messageID),
      parameterKind(other.parameterKind), options(other.options), m_DeclaredNode(this)
{
}

// Leaves the node alone: the target stays in or out of the declared list as it was, and only the
// description and the ID change.
MessageIdentifier& MessageIdentifier::operator=(const MessageIdentifier& other)
{
    name = other.name;
    parameterTypeName = other.parameterTypeName;
    messageID = other.messageID;
    parameterKind = other.parameterKind;
    options = other.options;
    return *this;
}

MessageData MessageData::Int(int value)
{
    MessageData d;
    d.kind = kMessageParameterInt;
    // Going through UInt32 prevents sign extension: -1 is stored as 0xFFFFFFFF, with zeros above
    // it where the field is wider.
    d.data = static_cast<UInt32>(value);
    return d;
}

MessageData MessageData::Bool(bool value)
{
    MessageData d;
    d.kind = kMessageParameterBool;
    d.data = value ? 1 : 0;
    return d;
}

// Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000. GetFloat reverses this
// exactly, so fractions and NaNs survive.
MessageData MessageData::Float(float value)
{
    MessageData d;
    d.kind = kMessageParameterFloat;
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    d.data = bits;
    return d;
}

// The caller names the kind, since the pointer's type is lost here. The pointed-to object is not
// copied, so it must outlive the delivery.
MessageData MessageData::Pointer(const void* value, int kind)
{
    MessageData d;
    d.kind = kind;
    d.data = reinterpret_cast<uintptr_t>(value);
    return d;
}

// Reads the low 32 bits back as a float without checking kind; on data made by Int(1) it would
// give a tiny denormal, not 1.0f.
float MessageData::GetFloat() const
{
    UInt32 bits = static_cast<UInt32>(data);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// ---------------------------------------------------------------------------

MessageForwarder::MessageForwarder() : m_Handlers(kMemPermanent), m_ParameterKinds(kMemPermanent) {}

// A handler for this very message wins over the general one. With neither, the message is dropped
// silently.
void MessageForwarder::HandleMessage(Object& receiver, int messageID, MessageData& data) const
{
    MessageHandlerFunction handler = GetHandler(messageID);
    if (handler == nullptr)
        handler = m_GeneralHandler;
    if (handler != nullptr)
        handler(receiver, messageID, data);
}

// The table reaches only as far as the highest message ID registered or inherited, so an ID beyond
// its end is normal and means no handler, just like a null slot inside it.
MessageHandlerFunction MessageForwarder::GetHandler(int messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_Handlers.size())
        return nullptr;
    return m_Handlers[messageID];
}

// 0 means that no kind is on record, and FinalizeMessageHandlers then skips its kind check.
int MessageForwarder::GetRegisteredParameterKind(int messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_ParameterKinds.size())
        return 0;
    return m_ParameterKinds[messageID];
}

// Both arrays grow together and share the index. Registering message 5 on an empty forwarder makes
// six slots, with 0 to 4 null. A second registration for the same message replaces the first.
void MessageForwarder::RegisterHandler(int messageID, MessageHandlerFunction handler, int parameterKind)
{
    if (messageID < 0)
        return;
    size_t needed = static_cast<size_t>(messageID) + 1;
    if (m_Handlers.size() < needed)
    {
        m_Handlers.resize_initialized(needed, nullptr);
        m_ParameterKinds.resize_initialized(needed, 0);
    }
    m_Handlers[messageID] = handler;
    m_ParameterKinds[messageID] = parameterKind;
}

void MessageForwarder::RegisterGeneralHandler(MessageHandlerFunction handler, CanHandleMessageFunction canHandle)
{
    m_GeneralHandler = handler;
    m_CanHandle = canHandle;
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    if (m_Handlers.size() < base.m_Handlers.size())
    {
        m_Handlers.resize_initialized(base.m_Handlers.size(), nullptr);
        m_ParameterKinds.resize_initialized(base.m_Handlers.size(), 0);
    }
    for (size_t i = 0; i < base.m_Handlers.size(); ++i)
    {
        // Only empty slots are filled, so a handler already present, own or from a nearer base, is
        // kept. The parameter kind travels with its handler, so the later kind check judges the
        // right pair.
        if (m_Handlers[i] == nullptr)
        {
            m_Handlers[i] = base.m_Handlers[i];
            m_ParameterKinds[i] = base.m_ParameterKinds[i];
        }
    }
    if (m_GeneralHandler == nullptr)
        m_GeneralHandler = base.m_GeneralHandler;
}

// ---------------------------------------------------------------------------

MessageHandlerRegistry::MessageHandlerRegistry()
    : m_SupportBits(kMemNewDelete), m_Forwarders(kMemPermanent), m_Messages(kMemNewDelete)
{
}

bool MessageHandlerRegistry::HasHandler(int classID, int messageID) const
{
    // Both bounds matter: an out-of-range class ID would read another
    // message's bits.
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return false;
    // One row of class bits per message. With 100 classes, class 7 and message 3 give bit 307,
    // which is word 9 (bits 288 to 319), position 19.
    size_t bit = static_cast<size_t>(classID) + static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount);
    return (m_SupportBits[bit >> 5] >> (bit & 31)) & 1u;
}

// Changes one support bit after finalising. The forwarder keeps its handlers, so a bit that was
// cleared can be set again later.
void MessageHandlerRegistry::SetHandlerBit(int classID, int messageID, bool on)
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return;
    // Delivery calls the handler or the general handler: without either the
    // bit stays clear.
    const MessageForwarder& forwarder = m_Forwarders[classID];
    if (on && forwarder.GetHandler(messageID) == nullptr && forwarder.GetGeneralHandler() == nullptr)
        return;
    size_t bit = static_cast<size_t>(classID) + static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount);
    if (on)
        m_SupportBits[bit >> 5] |= 1u << (bit & 31);
    else
        m_SupportBits[bit >> 5] &= ~(1u << (bit & 31));
}

// Asks the forwarder, not the support bits, so a bit switched off by SetHandlerBit does not change
// the answer. Unlike HasHandler it takes the receiver, because a general handler may answer
// differently for each object.
bool MessageHandlerRegistry::CanHandle(Object& receiver, int classID, int messageID) const
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return false;
    const MessageForwarder& forwarder = m_Forwarders[classID];
    if (forwarder.GetHandler(messageID) != nullptr)
        return true;
    // A general handler is considered only for messages meant for scripts; its can-handle function
    // then decides for this receiver. Without such a function the answer is no.
    if (forwarder.GetGeneralHandler() != nullptr && (m_Messages[messageID].options & MessageIdentifier::kSendToScripts) != 0)
    {
        CanHandleMessageFunction canHandle = forwarder.GetCanHandleFunction();
        if (canHandle == nullptr)
            return false;
        // The question concerns the message, not a delivery, so there is no parameter to pass.
        MessageData empty;
        return canHandle(receiver, messageID, empty);
    }
    return false;
}

// Does not look at the support bits; SendMessageToObject tests them first. A direct caller must do
// the same, as a general handler is called here even for a message ID that is out of range.
void MessageHandlerRegistry::HandleMessage(Object& receiver, int classID, int messageID, MessageData& data) const
{
    if (classID < 0 || classID >= m_ClassCount)
        return;
    m_Forwarders[classID].HandleMessage(receiver, messageID, data);
}

const char* MessageHandlerRegistry::GetMessageName(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount)
        return nullptr;
    return m_Messages[messageID].name;
}

int MessageHandlerRegistry::GetMessageParameterKind(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount)
        return 0;
    return m_Messages[messageID].parameterKind;
}

// Returns a copy, so changes to it don't reach the registry. An unknown ID yields an empty
// identifier with ID -1 and no options.
MessageIdentifier MessageHandlerRegistry::GetMessageIdentifier(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount)
    {
        // Copied from an existing identifier because the copy constructor does not link the
        // result; the constructor that takes a name would add this local to the declared messages.
        MessageIdentifier none = kOnDestroyedComponent;
        none.name = "";
        none.parameterTypeName = nullptr;
        none.messageID = -1;
        none.parameterKind = 0;
        none.options = 0;
        return none;
    }
    return m_Messages[messageID];
}

// Binary search over the records, which CreateMessageHandlers stored in strcmp order with ID equal
// to position. That is why the index found is the ID. A null or unknown name gives -1.
int MessageHandlerRegistry::MessageNameToID(const char* name) const
{
    if (name == nullptr)
        return -1;
    const MessageIdentifier* first = m_Messages.begin();
    const MessageIdentifier* last = m_Messages.begin() + m_MessageCount;
    const MessageIdentifier* found = std::lower_bound(first, last, name,
        [](const MessageIdentifier& m, const char* n) { return std::strcmp(m.name, n) < 0; });
    // lower_bound returns the first name not less than the one sought, which may be a different
    // name or the end; the end must be tested before it is dereferenced.
    if (found == last || std::strcmp(found->name, name) != 0)
        return -1;
    return static_cast<int>(found - first);
}

// ---------------------------------------------------------------------------

MessageHandlerRegistry* GetMessageHandlersPtr()
{
    return s_Registry;
}

// The caller must know that the registry exists, as there is no null check; GetMessageHandlersPtr
// serves code that may run before creation or after destruction.
MessageHandlerRegistry& GetMessageHandlers()
{
    return *s_Registry;
}

// Opens the registration window. Identifiers have no usable ID before this, so handlers can be
// registered only afterwards. While a registry exists, another call changes nothing.
void CreateMessageHandlers()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = VELMO_NEW(MessageHandlerRegistry, kMemNewDelete)();
    s_UnderConstruction = VELMO_NEW(dynamic_array<MessageForwarder>, kMemNewDelete)(kMemNewDelete);
    s_HighestComponentClassID = -1;
    s_Finalized = false;

    typedef std::map<const char*, const MessageIdentifier*, CStringLess,
                     stl_allocator<std::pair<const char* const, const MessageIdentifier*>, kMemTempAlloc>> NameMap;
    // Sorts and removes duplicates in one go. The keys are the identifiers' own name pointers, not
    // copies.
    NameMap byName;
    for (const IntrusiveListNode<MessageIdentifier>& node : s_DeclaredMessages)
    {
        const MessageIdentifier& message = *node.GetOwner();
        if ((message.options & MessageIdentifier::kNotRegistered) != 0 || message.name == nullptr)
            continue;
        // insert keeps the entry already there, so the first declaration of a name supplies the
        // record and later ones are just compared with it. The order of static initialisation
        // across translation units is not fixed, so which one comes first can vary between them.
        auto inserted = byName.insert(NameMap::value_type(message.name, &message));
        if (inserted.second)
            continue;
        const MessageIdentifier& first = *inserted.first->second;
        const EngineString conflict = EngineString("There are conflicting definitions of the message: ") + message.name +
                                      ". The parameter of one message has to be the same across all definitions of that message.";
        if (first.parameterKind != message.parameterKind)
            ReportError(conflict);
        // Checked apart from the kind, since two messages can both carry an int yet mean different
        // types. A pair that differs in both is reported twice.
        if (!SameTypeName(first.parameterTypeName, message.parameterTypeName))
            ReportError(conflict);
        if (first.options != message.options)
            ReportError(EngineString("There are conflicting options of the message: ") + message.name);
    }

    s_Registry->m_Messages.reserve(byName.size());
    int id = 0;
    // The map iterates in name order, so IDs are alphabetical positions: with just the built-in
    // messages, ForceRecreateCollider gets 0. A new message shifts the IDs of the names after it,
    // so an ID must not be stored beyond the registry's life.
    for (const auto& entry : byName)
    {
        MessageIdentifier record = *entry.second;
        record.messageID = id++;
        s_Registry->m_Messages.push_back(record);
    }
    s_Registry->m_MessageCount = id;

    // Writes the IDs back into the identifiers that senders hold, duplicates included, so all
    // declarations of one name share an ID. Those marked kNotRegistered are passed over, and a
    // null name gets -1.
    for (IntrusiveListNode<MessageIdentifier>& node : s_DeclaredMessages)
    {
        MessageIdentifier& message = *node.GetOwner();
        if ((message.options & MessageIdentifier::kNotRegistered) != 0)
            continue;
        message.messageID = s_Registry->MessageNameToID(message.name);
    }
}

// Call between CreateMessageHandlers and FinalizeMessageHandlers. The parameter kind is just
// recorded here; a mismatch with the message is reported when finalising.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler, int parameterKind)
{
    MessageForwarder* forwarder = ForwarderUnderConstruction(classID, "RegisterMessageHandler");
    if (forwarder == nullptr)
        return;
    // True for a message marked kNotRegistered, or for an identifier constructed after
    // CreateMessageHandlers had run.
    if (message.messageID < 0)
    {
        ReportError(FormatString("RegisterMessageHandler: the message %s has no message ID; ignored.", message.name != nullptr ? message.name : ""));
        return;
    }
    forwarder->RegisterHandler(message.messageID, handler, parameterKind);
}

// Installs the fallback for messages that the class has no handler of its own for. After
// finalising, it makes the class a receiver of just those messages that carry kSendToScripts.
void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle)
{
    MessageForwarder* forwarder = ForwarderUnderConstruction(classID, "RegisterAllMessagesHandler");
    if (forwarder == nullptr)
        return;
    forwarder->RegisterGeneralHandler(handler, canHandle);
}

// Merges inheritance, copies the forwarders into the registry and computes the support bits. A
// second call returns without effect, so the merge and its error reports happen once.
void FinalizeMessageHandlers()
{
    if (s_Registry == nullptr || s_UnderConstruction == nullptr)
    {
        ReportError("FinalizeMessageHandlers called before CreateMessageHandlers; ignored.");
        return;
    }
    if (s_Finalized)
        return;
    s_Finalized = true;

    dynamic_array<MessageForwarder>& forwarders = *s_UnderConstruction;
    dynamic_array<SInt32> allClasses(kMemTempAlloc);
    FindAllDerivedClasses(0, allClasses, false);
    int highest = allClasses.empty() ? 0 : *std::max_element(allClasses.begin(), allClasses.end());
    // May shrink as well as grow: forwarders registered for IDs above the highest class found are
    // dropped here.
    forwarders.resize(static_cast<size_t>(highest) + 1);

    // Ascending class IDs; each class takes what its bases have, nearest
    // first, so that its own and its nearer bases' handlers win.
    std::sort(allClasses.begin(), allClasses.end());
    for (SInt32 classID : allClasses)
    {
        // With class 30 derived from 20 and 20 from 10, a message that both 10 and 20 handle
        // reaches 30 through 20's handler, because 20 is merged first and fills the slot. The walk
        // stops before class 0, so nothing is inherited from it.
        for (int base = GetSuperClassID(classID); base > 0; base = GetSuperClassID(base))
        {
            if (base >= static_cast<int>(forwarders.size()))
                continue;
            forwarders[classID].AddBaseMessages(forwarders[base]);
        }
    }

    MessageHandlerRegistry& registry = *s_Registry;
    registry.m_Forwarders = forwarders;
    registry.m_ClassCount = static_cast<int>(forwarders.size());
    // Needs the final class count, which is also the row length of the bit table. The size is
    // rounded up to whole words: 100 classes and 70 messages make 7000 bits, so 219 words.
    const size_t bitCount = static_cast<size_t>(registry.m_ClassCount) * static_cast<size_t>(registry.m_MessageCount);
    registry.m_SupportBits.resize_initialized((bitCount + 31) / 32, 0u);

    for (int m = 0; m < registry.m_MessageCount; ++m)
    {
        const MessageIdentifier& message = registry.m_Messages[m];
        for (int c = 0; c < registry.m_ClassCount; ++c)
        {
            const MessageForwarder& forwarder = registry.m_Forwarders[c];
            bool handles;
            if (forwarder.GetHandler(m) != nullptr)
            {
                int registeredKind = forwarder.GetRegisteredParameterKind(m);
                handles = true;
                // A nonzero kind must match the message, or the handler would read the parameter
                // as the wrong type. On a mismatch the bit stays clear, with no fallback to the
                // general handler. Inherited handlers bring their kind along, so one wrong
                // registration is reported for each class that took it over.
                if (registeredKind != 0 && registeredKind != message.parameterKind)
                {
                    EngineString text = FormatString(
                        "The message: %s in the class with classID: %d uses a parameter type that is different from the message's parameter type: %d != %d.",
                        message.name, c, registeredKind, message.parameterKind);
                    ReportError(text);
                    handles = false;
                }
            }
            else
                handles = forwarder.GetGeneralHandler() != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0;
            if (handles)
            {
                size_t bit = static_cast<size_t>(c) + static_cast<size_t>(m) * static_cast<size_t>(registry.m_ClassCount);
                registry.m_SupportBits[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }

    // The registry has its own copy by now, so the working entries can go.
    forwarders.clear();
}

// Returns the file to its state before creation, so CreateMessageHandlers can run again and search
// the component classes afresh. Identifiers keep their old IDs until then; with no registry,
// SendMessageToObject ignores them.
void DestroyMessageHandlers()
{
    VELMO_DELETE(s_Registry, kMemNewDelete);
    s_Registry = nullptr;
    VELMO_DELETE(s_UnderConstruction, kMemNewDelete);
    s_UnderConstruction = nullptr;
    s_HighestComponentClassID = -1;
    s_Finalized = false;
}

// Delivers to this one object if its class supports the message; otherwise nothing happens and
// nothing is reported. The options are not consulted, so kOnlyWhileEnabled has no effect here.
// Data is passed by reference, so a handler can change what the caller sees afterwards.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    if (s_Registry == nullptr)
        return;
    int classID = object.GetCachedClassID();
    // HasHandler also rejects ID -1, so an unregistered message ends here.
    if (s_Registry->HasHandler(classID, message.messageID))
        s_Registry->HandleMessage(object, classID, message.messageID, data);
}

// ---------------------------------------------------------------------------
// The built-in messages, in declaration order.

namespace
{
const int kScripts = MessageIdentifier::kSendToScripts;
const int kScriptsWhileEnabled = MessageIdentifier::kSendToScripts | MessageIdentifier::kOnlyWhileEnabled;
const int kEngineOnlyWhileEnabled = MessageIdentifier::kOnlyWhileEnabled;
// Without kSendToScripts a general handler does not earn the support bit, so such a message
// reaches only classes with a handler for it, own or inherited.
const int kEngineOnly = 0;
const int kLeftOut = MessageIdentifier::kNotRegistered;

// In this file parameter kinds are only compared for equality: between declarations of one name,
// and between a handler and its message.
const int kGameObjectKind = 1;
const int kComponentKind = 2;
const int kMeshKind = 43;
const int kRigidbody2DKind = 50;
const int kCollider2DKind = 53;
const int kColliderKind = 56;
} // namespace

// The order of these definitions doesn't affect the IDs, which follow the names. It matters only
// for a name declared twice, where the earlier one supplies the record.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kScripts, kColliderKind);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kScripts, kColliderKind);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kScripts, kColliderKind);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kScripts, kMessageParameterCollision);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kScripts, kMessageParameterCollision);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kScripts, kMessageParameterCollision);
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kScripts, kMessageParameterCollision2D);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kScripts, kMessageParameterCollision2D);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kScripts, kMessageParameterCollision2D);
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", kScripts, kCollider2DKind);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", kScripts, kCollider2DKind);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", kScripts, kCollider2DKind);
MessageIdentifier kOnJointBreak("OnJointBreak", kScripts, kMessageParameterFloat);
MessageIdentifier kOnTransformChanged("OnTransformChanged", kEngineOnly, kMessageParameterInt);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kScripts, kGameObjectKind);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kEngineOnly, kMessageParameterNone);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kEngineOnly, kMeshKind);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kEngineOnly, kMessageParameterNone);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kEngineOnly, kMessageParameterNone);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kEngineOnly, kMessageParameterNone);
// Never enters the registry: its ID stays -1, so sending it does nothing and registering a handler
// for it is reported as an error.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kLeftOut, kMessageParameterNone);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", kEngineOnly, kComponentKind);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kScripts, kMessageParameterNone);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kScripts, kMessageParameterNone);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kScriptsWhileEnabled, kMessageParameterNone);
MessageIdentifier kOnPreCull("OnPreCull", kScriptsWhileEnabled, kMessageParameterNone);
MessageIdentifier kOnPostRender("OnPostRender", kScriptsWhileEnabled, kMessageParameterNone);
MessageIdentifier kOnPreRender("OnPreRender", kScriptsWhileEnabled, kMessageParameterNone);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kScripts, kMessageParameterControllerHit);
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", kScriptsWhileEnabled, kMessageParameterNone);
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kEngineOnly, kMessageParameterRootMotion);
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", kScriptsWhileEnabled, kMessageParameterInt);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kEngineOnly, kMessageParameterNone);
MessageIdentifier kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", kEngineOnly, kRigidbody2DKind);
// The value travels as a plain int; the type name tells it apart from other int messages and has
// to be the same in each declaration of this name.
MessageIdentifier kOnServerInitialized("OnServerInitialized", kScripts, kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kScripts, kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kScripts, kMessageParameterNone);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kScripts, kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kScripts, kMessageParameterInt, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kScripts, kMessageParameterInt, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kScripts, kMessageParameterInt, "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kScripts, kMessageParameterInt, "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kScripts, kMessageParameterInt, "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kScripts, kMessageParameterInt);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kScripts, kMessageParameterBool);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kScripts, kMessageParameterBool);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kScripts, kMessageParameterNone);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kScripts, kMessageParameterInt, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kScripts, kMessageParameterInt);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kScripts, kMessageParameterInt);
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController", kEngineOnly, kMessageParameterNone);
MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion", kEngineOnly, kMessageParameterNone);
// The one message here that is limited to enabled receivers without being offered to scripts.
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", kEngineOnlyWhileEnabled, kMessageParameterVelocity);
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar", kEngineOnly, kMessageParameterNone);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", kScripts, kMessageParameterNone);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kScripts, kMessageParameterNone);
