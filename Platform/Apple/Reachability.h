#pragma once
// The network reachability flags of an address, as the platform's
// reachability service answers them. On Linux: reachable when an interface
// other than loopback is up with an address; tests and the shell may set the
// answer instead.
#include <cstdint>

namespace apple
{
enum ReachabilityFlags : uint32_t
{
    kReachabilityTransientConnection = 1u << 0,
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityIsLocalAddress = 1u << 16,
    kReachabilityIsDirect = 1u << 17,
    kReachabilityIsWWAN = 1u << 18,
};

// The flags for the zero IPv4 address (any route to the internet). False when
// no flags were obtained.
bool GetInternetReachabilityFlags(uint32_t& flags);

// The answer to give instead of the interfaces': obtained false means no
// flags. Null goes back to the interfaces.
struct ReachabilityAnswer
{
    bool obtained;
    uint32_t flags;
};
void SetReachabilityOverride(const ReachabilityAnswer* answer);
}
