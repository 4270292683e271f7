/*
 * Turns IPv4 addresses into text and back, converting between the network byte order of the socket
 * calls and the host order the struct keeps. ResolveIPv4 parses through SetAddress first, so the
 * system resolver is asked only about text that is not a dotted address.
 */
#include "Platform/Network/SystemAddress.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <cstdio>
#include <cstring>

namespace network
{
std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    if (withPort)
        snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", binaryAddress >> 24, (binaryAddress >> 16) & 0xFF,
                 (binaryAddress >> 8) & 0xFF, binaryAddress & 0xFF, port);
    else
        snprintf(text, sizeof(text), "%u.%u.%u.%u", binaryAddress >> 24, (binaryAddress >> 16) & 0xFF,
                 (binaryAddress >> 8) & 0xFF, binaryAddress & 0xFF);
    return text;
}

bool SystemAddress::SetAddress(const std::string& dotted)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1)
        return false;
    binaryAddress = ntohl(parsed.s_addr);
    return true;
}

bool ResolveIPv4(const std::string& host, uint32_t& binaryAddress)
{
    if (host.empty())
        return false;
    SystemAddress direct;
    if (direct.SetAddress(host))
    {
        binaryAddress = direct.binaryAddress;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // Only the first entry counts; the AF_INET hint makes the cast to sockaddr_in valid.
    binaryAddress = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}
}  // namespace network
