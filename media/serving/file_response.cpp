/*
 * Chooses between 304, 416, 206 and 200 for a file that is already open, then sends the answer
 * through HttpConnection. The date checks come first, since they can make the body or the range
 * moot; parseByteRanges then settles which bytes go out. The header list grows along the way and
 * must be complete before the first body byte. A failed send ends the answer with false, as a
 * half-written one cannot be taken back.
 */
#include "media/serving/file_response.h"

#include <random>

#include "media/serving/byte_ranges.h"
#include "media/serving/content_type.h"
#include "media/serving/http_date.h"
#include "media/serving/text_answers.h"

namespace tessel {

namespace http = boost::beast::http;

namespace {

std::string header(const HttpRequest& request, http::field field) {
    const auto found = request.find(field);
    return found == request.end() ? std::string() : std::string(found->value());
}

bool isGetOrHead(const HttpRequest& request) {
    return request.method() == http::verb::get || request.method() == http::verb::head;
}

// "If-Modified-Since" not older than the file: the client's copy is current.
bool notModified(const HttpRequest& request, std::time_t modified) {
    // If-None-Match takes precedence over the date in HTTP, so its mere presence rules out a 304
    // here.
    if (!isGetOrHead(request) || request.find(http::field::if_none_match) != request.end()) {
        return false;
    }
    const auto since = parseHttpDate(header(request, http::field::if_modified_since));
    // A file dated at or before the epoch never counts as unchanged.
    return since && modified > 0 && modified <= *since;
}

// "If-Range" keeps the range only when it names the file's exact date.
bool rangeStillValid(const HttpRequest& request, std::time_t modified) {
    const auto found = request.find(http::field::if_range);
    if (found == request.end()) return true;
    // An entity tag parses as no date, so the range is then ignored and the whole file goes out.
    const auto date = parseHttpDate(asStd(found->value()));
    return date && *date == modified;
}

// The end is inclusive, hence the - 1: start 0 and length 500 of 1234 bytes give "bytes
// 0-499/1234". The length must be above 0, or the end would fall before the start.
std::string contentRange(const ByteRange& range, unsigned long long size) {
    return "bytes " + std::to_string(range.start) + "-" +
           std::to_string(range.start + range.length - 1) + "/" + std::to_string(size);
}

std::string newBoundary() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string boundary;
    for (int i = 0; i < 32; ++i) boundary.push_back(kHex[random() % 16]);
    return boundary;
}

bool sendMultipart(HttpConnection& connection, const HttpRequest& request, int fd,
                   unsigned long long size, const std::vector<ByteRange>& ranges,
                   const std::string& contentType, HeaderList headers) {
    const std::string boundary = newBoundary();
    std::vector<std::string> partHeads;
    unsigned long long length = 0;
    // The part heads are built up front because the Content-Length has to count them and the
    // closing line. The sum must match what the second loop sends, or a client on a kept
    // connection would lose its place in the stream.
    for (size_t i = 0; i < ranges.size(); ++i) {
        // The line break before a boundary belongs to the delimiter and not to the data of the
        // part before it; the first part has nothing to end.
        partHeads.push_back((i == 0 ? "--" : "\r\n--") + boundary +
                            "\r\nContent-Range: " + contentRange(ranges[i], size) +
                            "\r\nContent-Type: " + contentType + "\r\n\r\n");
        length += partHeads.back().size() + ranges[i].length;
    }
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    length += closing.size();

    headers.emplace_back("Content-Type", "multipart/byteranges; boundary=" + boundary);
    if (!connection.sendHeader(request, 206, headers, length)) return false;
    if (request.method() == http::verb::head) return true;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (!connection.sendBytes(partHeads[i]) ||
            !connection.sendFileRange(fd, ranges[i].start, ranges[i].length)) {
            return false;
        }
    }
    return connection.sendBytes(closing);
}

}  // namespace

bool serveOpenFile(HttpConnection& connection, const HttpRequest& request, int fd,
                   const struct stat& info, const std::string& fileName, HeaderList headers) {
    const std::time_t modified = info.st_mtime;
    const auto size = static_cast<unsigned long long>(info.st_size);
    headers.emplace_back("Accept-Ranges", "bytes");
    headers.emplace_back("Last-Modified", formatHttpDate(modified));

    if (notModified(request, modified)) {
        // A 304 goes out without a length: a 0 would misstate the size of the file.
        return connection.sendHeader(request, 304, headers, 0, false);
    }

    RangeRequest ranges;
    const auto rangeHeader = request.find(http::field::range);
    if (rangeHeader != request.end() && rangeStillValid(request, modified)) {
        ranges = parseByteRanges(asStd(rangeHeader->value()), size);
    }
    if (ranges.kind == RangeRequest::Kind::Unsatisfiable) {
        headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return sendTextLine(connection, request, 416, "requested range not satisfiable",
                            std::move(headers));
    }

    const std::string contentType = contentTypeFor(fileName, fd);
    if (ranges.kind == RangeRequest::Kind::Ranges && ranges.ranges.size() > 1) {
        return sendMultipart(connection, request, fd, size, ranges.ranges, contentType,
                             std::move(headers));
    }

    unsigned status = 200;
    // Without a usable range the body is the whole file; a single range replaces it below and
    // needs no multipart wrapping.
    ByteRange body{0, size};
    if (ranges.kind == RangeRequest::Kind::Ranges) {
        status = 206;
        body = ranges.ranges.front();
        headers.emplace_back("Content-Range", contentRange(body, size));
    }
    headers.emplace_back("Content-Type", contentType);
    if (!connection.sendHeader(request, status, headers, body.length)) return false;
    // HEAD gets the same header as GET, including the length of the body that is left out.
    if (request.method() == http::verb::head) return true;
    return connection.sendFileRange(fd, body.start, body.length);
}

}  // namespace tessel
