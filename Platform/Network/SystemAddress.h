#pragma once
// An IPv4 address and UDP port. The address is kept in host byte order.
#include <cstdint>
#include <string>

namespace network
{
struct SystemAddress
{
    uint32_t binaryAddress = 0;  // host byte order; 0 = unset
    uint16_t port = 0;

    bool IsSet() const { return binaryAddress != 0; }
    // "a.b.c.d" (withPort: "a.b.c.d:port").
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 text; false (address unchanged) on anything else.
    bool SetAddress(const std::string& dotted);

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
};

// 127.0.0.1, the only address peers bind and reach.
constexpr uint32_t kLoopbackAddress = 0x7F000001u;
inline SystemAddress LoopbackAddress(uint16_t port) { return SystemAddress{kLoopbackAddress, port}; }

// Resolves a host name or dotted text to its first IPv4 address; false when
// it has none.
bool ResolveIPv4(const std::string& host, uint32_t& binaryAddress);
}  // namespace network
