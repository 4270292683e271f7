#pragma once
// Messages native code (the application controller, platform packages and
// plug-ins) sends to the scripts of one game object by name: posted from any
// thread under the queue's lock, delivered once per frame by the player loop
// on the main thread, in posting order.
#include <deque>
#include <string>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Platform/Managed/Object.h"

// A tagged value; posts always carry text, delivery understands every kind.
struct PluginMessageValue
{
    enum Kind : SInt32
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kText = 4,
        kArray = 5,
    };

    SInt32 kind = kNone;
    SInt32 intValue = -1;
    float floatValue = -1.0f;
    std::string text;                      // UTF-8 bytes
    std::vector<PluginMessageValue> children; // kArray only
};

struct PluginMessage
{
    std::string objectName;
    std::string methodName;
    PluginMessageValue value;
};

class PluginMessageQueue
{
public:
    // Appends a copy under the lock; any thread.
    void Post(const PluginMessage& message);
    // Messages waiting for the next delivery.
    size_t GetCount();
    // Delivers every message, also those posted while delivering (main
    // thread), then empties the queue; the lock is held throughout.
    void Deliver();
    // Drops every waiting message (a test's leftovers).
    void Clear();

private:
    Mutex m_Mutex;
    // A deque: messages posted while one is delivered do not move it.
    std::deque<PluginMessage> m_Messages;
};

// Queues a text message for the object's method; any thread. Null names and
// a null message are stored as empty.
void PostPluginMessage(const char* objectName, const char* methodName, const char* message);
// The process's queue, made on first use (concurrent first uses share it).
PluginMessageQueue& GetPluginMessageQueue();
// The player loop's step (main thread).
void DeliverPluginMessages(PluginMessageQueue& queue);
// The argument a receiving method gets: boxed int or float, string, object
// array, else null; values nested more than ten deep give null.
managed::Ref<managed::Object> PluginMessageValueToManaged(const PluginMessageValue& value);
