/*
 * Keeps the call journal and routes event texts to one process-wide poster, counting those that
 * arrive while none is installed.
 */
#include "Platform/Plugins/PluginFake.h"

#include <atomic>
#include <utility>

namespace plugins {

namespace {
std::atomic<MessagePoster> g_Poster{nullptr};
// Nothing lowers this count, so a test should compare it before and after.
std::atomic<int32_t> g_Dropped{0};
} // namespace

void CallJournal::Record(std::string name, std::vector<std::string> args)
{
    m_Calls.push_back(PluginCall{std::move(name), std::move(args)});
}

int32_t CallJournal::Count(const std::string& name) const
{
    int32_t count = 0;
    for (const PluginCall& call : m_Calls)
        count += call.name == name ? 1 : 0;
    return count;
}

const PluginCall* CallJournal::Last(const std::string& name) const
{
    // The pointer returned leads into the vector: a later Record or Clear can invalidate it.
    for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

void SetMessagePoster(MessagePoster poster)
{
    g_Poster.store(poster);
}

MessagePoster GetMessagePoster()
{
    return g_Poster.load();
}

bool PostMessage(const std::string& objectName, const std::string& methodName, const std::string& message)
{
    // Loaded once, so the pointer tested is the one called even if another thread uninstalls the
    // poster in between.
    const MessagePoster poster = g_Poster.load();
    if (!poster)
    {
        g_Dropped.fetch_add(1);
        return false;
    }
    poster(objectName.c_str(), methodName.c_str(), message.c_str());
    return true;
}

int32_t DroppedMessageCount()
{
    return g_Dropped.load();
}

} // namespace plugins
