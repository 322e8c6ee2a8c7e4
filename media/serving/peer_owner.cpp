/*
 * Finds the user id behind the client end of a TCP connection over IPv4 on this machine. A netlink
 * query is tried first; if it yields nothing, for whatever reason, /proc/net/tcp is scanned
 * instead. Both look up the client's own socket, so the client's address stands as the source or
 * local end and ours as the other. Nothing is kept between calls.
 */
#include "media/serving/peer_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace tessel {

namespace {

// The same question asked of /proc/net/tcp, for a kernel without socket
// diagnostics: the line whose local end is the peer and whose remote end
// is us carries the owner's uid.
std::optional<uid_t> ownerFromProcTable(const sockaddr_in& local, const sockaddr_in& peer) {
    char wantedLocal[32], wantedRemote[32];
    std::snprintf(wantedLocal, sizeof wantedLocal, "%08X:%04X", peer.sin_addr.s_addr,
                  ntohs(peer.sin_port));
    std::snprintf(wantedRemote, sizeof wantedRemote, "%08X:%04X", local.sin_addr.s_addr,
                  ntohs(local.sin_port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues, timer, retransmits;
        unsigned long uid = 0;
        // The uid is the eighth column; the two queue sizes are joined by a colon and read as one
        // field, as are the timer's parts. A line that does not parse is skipped.
        if (!(fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timer >>
              retransmits >> uid)) {
            continue;
        }
        if (localAddress == wantedLocal && remoteAddress == wantedRemote) {
            return static_cast<uid_t>(uid);
        }
    }
    return std::nullopt;
}

std::optional<uid_t> ownerFromSocketDiagnostics(const sockaddr_in& local, const sockaddr_in& peer) {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = ~0u;
    // Seen from the peer's socket, its own address is the source.
    query.request.id.idiag_sport = peer.sin_port;
    query.request.id.idiag_dport = local.sin_port;
    query.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    query.request.id.idiag_dst[0] = local.sin_addr.s_addr;
    // The socket's cookie is not known here, so the kernel is told to match by addresses and ports
    // alone.
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uid_t> owner;
    if (sendto(fd, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof query)) {
        alignas(nlmsghdr) char reply[8192];
        ssize_t got;
        do {
            got = recv(fd, reply, sizeof reply, 0);
        } while (got < 0 && errno == EINTR);
        auto* message = reinterpret_cast<nlmsghdr*>(reply);
        int left = static_cast<int>(got);
        // A failed or empty receive skips the loop. Otherwise only the first message counts: an
        // error reply has another type and leaves `owner` empty, which sends the caller to the
        // table.
        for (; got > 0 && NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                break;
            }
            const auto* socketInfo = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
            owner = socketInfo->idiag_uid;
            break;
        }
    }
    close(fd);
    return owner;
}

}  // namespace

std::optional<uid_t> loopbackPeerOwner(const sockaddr_in& local, const sockaddr_in& peer) {
    if (auto owner = ownerFromSocketDiagnostics(local, peer)) return owner;
    return ownerFromProcTable(local, peer);
}

}  // namespace tessel
