/*
 * Keeps one list of added links and one media clock, and drives both from Refresh. A link joins
 * through AddToRunLoop and leaves through Invalidate, which its destructor also calls because the
 * list holds plain pointers. Virtual time is the refresh count times the period; real time runs
 * from the registry's first use or last reset.
 */
#include "Platform/Apple/DisplayLink.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace apple
{
namespace
{
constexpr double kRefreshPeriod = 1.0 / 60.0;

struct LinkState
{
    std::vector<DisplayLink*> links;
    unsigned long refreshes = 0;
    bool realTime = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

LinkState& LinkRegistry()
{
    static LinkState state;
    return state;
}

double RealSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - LinkRegistry().start).count();
}
} // namespace

double GetMediaTime()
{
    const LinkState& state = LinkRegistry();
    return state.realTime ? RealSeconds() : double(state.refreshes) * kRefreshPeriod;
}

DisplayLink::DisplayLink(std::function<void(DisplayLink*)> target) : m_Target(std::move(target))
{
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::AddToRunLoop()
{
    if (m_Added)
        return;
    m_Added = true;
    // Counting starts afresh, so a link with interval 2 first fires on the second refresh after it
    // is added.
    m_Counter = 0;
    LinkRegistry().links.push_back(this);
}

void DisplayLink::Invalidate()
{
    if (!m_Added)
        return;
    m_Added = false;
    auto& links = LinkRegistry().links;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

unsigned long DisplayLink::Refresh()
{
    LinkState& state = LinkRegistry();
    if (state.realTime)
    {
        // Sleep to the next refresh boundary of the real clock.
        const double now = RealSeconds();
        // Floor plus one picks the boundary after now: at 0.020 s, 1.2 periods round down to 1, so
        // the target is 2/60 s and the sleep about 0.013 s.
        const double next = (std::floor(now / kRefreshPeriod) + 1) * kRefreshPeriod;
        std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
    }
    const unsigned long refresh = ++state.refreshes;
    const double time = GetMediaTime();
    // Copied: a target may invalidate links.
    const std::vector<DisplayLink*> links = state.links;
    for (DisplayLink* link : links)
    {
        // The live list is searched before the pointer is used, since an earlier target may have
        // destroyed this link. Links added by a target wait for the next refresh.
        if (std::find(state.links.begin(), state.links.end(), link) == state.links.end() || link->m_Paused)
            continue;
        // A paused link never gets here, so its count stands still until it resumes.
        if (++link->m_Counter < static_cast<unsigned long>(link->m_Interval))
            continue;
        link->m_Counter = 0;
        link->m_Timestamp = time;
        if (link->m_Target)
            link->m_Target(link);
    }
    return refresh;
}

unsigned long DisplayLink::GetRefreshCount()
{
    return LinkRegistry().refreshes;
}

void DisplayLink::SetRealTime(bool realTime)
{
    LinkRegistry().realTime = realTime;
}

bool DisplayLink::IsRealTime()
{
    return LinkRegistry().realTime;
}

void DisplayLink::ResetForTests()
{
    LinkState& state = LinkRegistry();
    // Clearing the flag lets these links be added again.
    for (DisplayLink* link : state.links)
        link->m_Added = false;
    state.links.clear();
    state.refreshes = 0;
    state.realTime = false;
    state.start = std::chrono::steady_clock::now();
}
} // namespace apple
