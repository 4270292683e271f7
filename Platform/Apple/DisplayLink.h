#pragma once
// The display's refresh timer and the platform's media clock. Headless the
// link is virtual: each Refresh() advances the media clock by 1/60 s and
// fires every link whose interval is due; nothing sleeps. With a window the
// clock is real time and WaitForRefresh() sleeps until the next 60 Hz tick.
#include <functional>

namespace apple
{
// Seconds since the process's clock started: virtual refreshes / 60, or
// monotonic real time in real-time mode.
double GetMediaTime();

class DisplayLink
{
public:
    explicit DisplayLink(std::function<void(DisplayLink*)> target);
    ~DisplayLink(); // invalidates

    // Fire every frameInterval-th refresh (values below 1 count as 1).
    void SetFrameInterval(int interval) { m_Interval = interval < 1 ? 1 : interval; }
    int GetFrameInterval() const { return m_Interval; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // Added to the run loop: only then it fires.
    void AddToRunLoop();
    void Invalidate();
    bool IsValid() const { return m_Added; }
    // Media time of the refresh that fired last.
    double GetTimestamp() const { return m_Timestamp; }

    // One display refresh: advances the clock (virtual mode) and fires the
    // due links in creation order. Answers the refresh number (from 1).
    static unsigned long Refresh();
    static unsigned long GetRefreshCount();
    // Real-time mode: the clock follows the monotonic clock; Refresh() first
    // sleeps until the next 1/60 s boundary.
    static void SetRealTime(bool realTime);
    static bool IsRealTime();
    static void ResetForTests(); // clock 0, virtual, no links

private:
    std::function<void(DisplayLink*)> m_Target;
    int m_Interval = 1;
    bool m_Paused = false;
    bool m_Added = false;
    unsigned long m_Counter = 0;
    double m_Timestamp = 0;
};
} // namespace apple
