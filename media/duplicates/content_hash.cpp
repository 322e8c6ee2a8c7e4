#include "media/duplicates/content_hash.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "media/unique_fd.h"

namespace tessel {
namespace {

// Large reads keep the calls few on big clips; one buffer per thread, so
// that thousands of small files cost no allocation each.
constexpr size_t kReadSize = 1 << 20;

std::vector<unsigned char>& readBuffer() {
    thread_local std::vector<unsigned char> buffer(kReadSize);
    return buffer;
}

}  // namespace

Result<std::string> hashFileContent(const std::string& path, int64_t expectedSize) {
    using Answer = Result<std::string>;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return Answer::fail(std::strerror(errno));
    std::vector<unsigned char>& buffer = readBuffer();
    // Most clips that share a size with another are small: one read of one
    // byte more than they should hold takes them whole and shows that they
    // end there. Larger ones are read ahead.
    const bool fitsOneRead = expectedSize >= 0 && static_cast<size_t>(expectedSize) < buffer.size();
    if (!fitsOneRead) posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
        g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    int64_t total = 0;
    while (true) {
        const size_t wanted = fitsOneRead ? static_cast<size_t>(expectedSize) + 1 : buffer.size();
        const ssize_t n = read(fd.get(), buffer.data(), wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Answer::fail(std::strerror(errno));
        if (n == 0) break;
        g_checksum_update(checksum.get(), buffer.data(), n);
        total += n;
        // All it should hold, and not the byte more: that is its end.
        if (fitsOneRead && total == expectedSize && static_cast<size_t>(n) < wanted) break;
    }
    if (total != expectedSize) return Answer::fail("the file changed while it was read");
    return Answer::ok(g_checksum_get_string(checksum.get()));
}

}  // namespace tessel
