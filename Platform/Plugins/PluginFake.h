#pragma once
// What every scripted fake of an outside package shares: a journal of the calls made to it (name and arguments
// as text, in order) that tests read, and the way answers travel back: a text message to an object's method by
// name, posted through the poster the player installs at start-up and delivered on a later frame. Without a
// poster (a test that installs none) answers are dropped and counted.
#include <cstdint>
#include <string>
#include <vector>

namespace plugins {

struct PluginCall
{
    std::string name;
    std::vector<std::string> args;
};

class CallJournal
{
public:
    void Record(std::string name, std::vector<std::string> args = {});
    const std::vector<PluginCall>& Calls() const { return m_Calls; }
    // How many calls of that name were made.
    int32_t Count(const std::string& name) const;
    // The last call of that name; null when there was none.
    const PluginCall* Last(const std::string& name) const;
    void Clear() { m_Calls.clear(); }

private:
    std::vector<PluginCall> m_Calls;
};

using MessagePoster = void (*)(const char* objectName, const char* methodName, const char* message);

// The player installs its queue's poster; null uninstalls.
void SetMessagePoster(MessagePoster poster);
MessagePoster GetMessagePoster();
// Posts through the installed poster; false (and counted as dropped) without one.
bool PostMessage(const std::string& objectName, const std::string& methodName, const std::string& message);
int32_t DroppedMessageCount();

} // namespace plugins
