#pragma once
// The first byte of every packet a peer hands out. The connection messages
// (14-22) are made by the peer itself; the database messages by the
// lightweight-database plug-in and a master server; 200 and above belong to
// the application.
#include <cstdint>

namespace network
{
enum MessageID : uint8_t
{
    // Connection messages.
    kConnectionRequestAccepted = 14,    // our connection attempt succeeded
    kConnectionAttemptFailed = 15,      // every attempt went unanswered
    kAlreadyConnected = 16,             // the remote still holds a connection from our address
    kNoFreeIncomingConnections = 17,    // the remote is full
    kNewIncomingConnection = 18,        // a remote connected to us
    kDisconnectionNotification = 19,    // the remote closed the connection
    kConnectionLost = 20,               // the remote went silent past the time-out
    kInvalidPassword = 21,              // the remote wants another password
    kConnectionBanned = 22,             // the remote bans our address

    // Lightweight-database requests (client to server) and replies.
    kDatabaseQueryRequest = 75,
    kDatabaseUpdateRow = 76,
    kDatabaseRemoveRow = 77,
    kDatabaseQueryReply = 78,
    kDatabaseUnknownTable = 79,
    kDatabaseIncorrectPassword = 80,

    // The first identifier free for applications.
    kUserPacketEnum = 200,
};
}  // namespace network
