#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>

namespace tessel {

// The user that owns the other end of a loopback TCP connection, asked of
// the kernel's socket diagnostics by the connection's two addresses:
// `local` is our end, `peer` the client's. Nothing when the kernel does not
// know the peer's socket (it has gone, or lives in another network
// namespace).
std::optional<uid_t> loopbackPeerOwner(const sockaddr_in& local, const sockaddr_in& peer);

}  // namespace tessel
