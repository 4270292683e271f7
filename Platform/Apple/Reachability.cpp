/*
 * Answers whether the internet looks reachable, from a stored override when one is set, otherwise
 * from the first running non-loopback interface with an IPv4 or IPv6 address.
 */
#include "Platform/Apple/Reachability.h"
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace apple
{
static bool s_HasOverride = false;
static ReachabilityAnswer s_Override = {};

void SetReachabilityOverride(const ReachabilityAnswer* answer)
{
    s_HasOverride = answer != nullptr;
    if (answer != nullptr)
        s_Override = *answer;
}

bool GetInternetReachabilityFlags(uint32_t& flags)
{
    flags = 0;
    if (s_HasOverride)
    {
        flags = s_Override.obtained ? s_Override.flags : 0;
        return s_Override.obtained;
    }
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface can be listed without an address, so null is ruled out before the family is
        // read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_RUNNING) == 0)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6)
        {
            flags = kReachabilityReachable;
            break;
        }
    }
    freeifaddrs(interfaces);
    // Finding no interface still counts as an answer: true with flags 0.
    return true;
}
}
