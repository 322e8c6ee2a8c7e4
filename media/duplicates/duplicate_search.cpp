#include "media/duplicates/duplicate_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "media/clean_path.h"
#include "media/duplicates/content_hash.h"
#include "media/print_line.h"
#include "media/scanning/clip_file_facts.h"
#include "store/clip_content_hashes.h"

namespace tessel {
namespace {

// The fingerprint hashes a file's first and last 64 KiB: up to twice that,
// it covers the whole file, and reading the file whole costs no more.
constexpr int64_t kEdgesCoverWholeFile = 2 * 64 * 1024;
// New hashes are stored when the search ends, in order of their clips, in
// one transaction: the table is keyed by clip, and the search meets clips in
// order of size, so small batches rewrite most of the table's pages each
// time (at 80,000 hashes, writes of 512 took longer than the hashing). A very
// long search stores them every this many, so that none holds them all.
constexpr size_t kHashesPerWrite = 65536;

// A candidate as its file is now.
struct ClipFile {
    DuplicateCandidate candidate;
    std::string path;
    int64_t size = 0;
    int64_t modifiedAt = 0;  // whole seconds, as the fingerprint keeps it
    int64_t modifiedNs = 0;
};

using Tie = std::vector<const ClipFile*>;

struct FileName {
    ClipFile file;
    bool isLink;
    size_t order;  // the candidate's place in the list
};

class Search {
  public:
    Search(Library& library, std::FILE* out, const std::atomic<bool>* stop)
        : library_(library), out_(out), stop_(stop) {}

    Error run(const std::string& root) {
        std::vector<DuplicateCandidate> candidates;
        if (Error error = eachDuplicateCandidate(library_, [&](DuplicateCandidate candidate) {
                candidates.push_back(std::move(candidate));
            })) {
            return error;
        }
        // One file under two names (a link and its target, or hard links) is
        // no duplicate of itself: it is compared once, under the name that
        // is no link where there is one.
        std::map<std::pair<dev_t, ino_t>, FileName> byFile;
        size_t order = 0;
        for (DuplicateCandidate& candidate : candidates) {
            ++order;
            if (stopped()) break;
            std::string path = root + "/" + candidate.filePath;
            struct stat info {};
            if (stat(path.c_str(), &info) != 0) {
                noteUnreadable(candidate, std::strerror(errno));
                continue;
            }
            if (!S_ISREG(info.st_mode)) {
                noteUnreadable(candidate, "not a regular file");
                continue;
            }
            if (info.st_size == 0) continue;
            struct stat own {};
            const bool isLink = lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
            const int64_t size = info.st_size;
            ClipFile file{std::move(candidate), std::move(path), size, info.st_mtim.tv_sec,
                          info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
            auto [place, added] = byFile.try_emplace({info.st_dev, info.st_ino},
                                                     FileName{std::move(file), isLink, order});
            if (!added && place->second.isLink && !isLink) {
                place->second = {std::move(file), false, order};
            }
        }
        std::vector<FileName*> inOrder;
        for (auto& [identity, name] : byFile) inOrder.push_back(&name);
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const FileName* a, const FileName* b) { return a->order < b->order; });
        std::map<int64_t, std::vector<ClipFile>> bySize;
        for (FileName* name : inOrder) bySize[name->file.size].push_back(std::move(name->file));
        for (auto& [size, files] : bySize) {
            if (stopped()) break;
            if (files.size() < 2) continue;
            Tie tie;
            for (const ClipFile& file : files) tie.push_back(&file);
            if (size <= kEdgesCoverWholeFile) {
                groupByContent(tie);
                continue;
            }
            for (const Tie& edgeTie :
                 splitTie(tie, [this](const ClipFile& file) { return edgeHashOf(file); })) {
                groupByContent(edgeTie);
            }
        }
        return storeNewHashes();
    }

    DuplicateSearchResult take() { return std::move(result_); }

  private:
    bool stopped() const { return stop_ && stop_->load(); }

    void noteUnreadable(const DuplicateCandidate& candidate, const std::string& reason) {
        printLine(out_, "Cannot read clip file %s to compare it: %s\n", candidate.filePath.c_str(),
                  reason.c_str());
        result_.unreadable.push_back({candidate.videoId, candidate.filePath, reason});
    }

    // Splits the files by a key; files without one (unreadable) drop out,
    // and so does every key held by one file alone.
    template <class KeyOf>
    std::vector<Tie> splitTie(const Tie& tie, KeyOf keyOf) {
        std::unordered_map<std::string, Tie> byKey;
        std::vector<std::string> order;
        for (const ClipFile* file : tie) {
            if (stopped()) return {};
            std::optional<std::string> key = keyOf(*file);
            if (!key) continue;
            auto [place, added] = byKey.try_emplace(*key);
            if (added) order.push_back(*key);
            place->second.push_back(file);
        }
        std::vector<Tie> ties;
        for (const std::string& key : order) {
            if (byKey[key].size() > 1) ties.push_back(std::move(byKey[key]));
        }
        return ties;
    }

    std::optional<std::string> edgeHashOf(const ClipFile& file) {
        const auto& edge = file.candidate.edge;
        if (edge && edge->fileSize == file.size && edge->modifiedAt == file.modifiedAt) {
            return edge->edgeHash;
        }
        auto hash = readEdgeHash(file.path);
        if (!hash) {
            noteUnreadable(file.candidate, *hash.error);
            return std::nullopt;
        }
        return hash.value;
    }

    std::optional<std::string> contentHashOf(const ClipFile& file) {
        const auto& content = file.candidate.content;
        if (content && content->fileSize == file.size && content->modifiedNs == file.modifiedNs) {
            return content->contentHash;
        }
        auto hash = hashFileContent(file.path, file.size);
        if (!hash) {
            noteUnreadable(file.candidate, *hash.error);
            return std::nullopt;
        }
        newHashes_.push_back({file.candidate.videoId, file.size, file.modifiedNs, hash.value});
        return hash.value;
    }

    void groupByContent(const Tie& tie) {
        for (const Tie& same :
             splitTie(tie, [this](const ClipFile& file) { return contentHashOf(file); })) {
            std::vector<int64_t> ids;
            for (const ClipFile* file : same) ids.push_back(file->candidate.videoId);
            std::sort(ids.begin(), ids.end());
            result_.groups.push_back(std::move(ids));
        }
        if (newHashes_.size() >= kHashesPerWrite) storeNewHashes();
    }

    // A hash that cannot be stored is only computed again next time.
    Error storeNewHashes() {
        std::sort(newHashes_.begin(), newHashes_.end(),
                  [](const ContentHashOnRecord& a, const ContentHashOnRecord& b) {
                      return a.videoId < b.videoId;
                  });
        Error error = recordContentHashes(library_, newHashes_);
        newHashes_.clear();
        return error;
    }

    Library& library_;
    std::FILE* out_;
    const std::atomic<bool>* stop_;
    DuplicateSearchResult result_;
    std::vector<ContentHashOnRecord> newHashes_;
};

}  // namespace

Result<DuplicateSearchResult> findDuplicateClips(const std::string& folder, Library& library,
                                                 std::FILE* out, const std::atomic<bool>* stop) {
    using Answer = Result<DuplicateSearchResult>;
    if (folder.empty()) return Answer::ok({});
    if (Error error = ensureClipContentHashTable(library)) return Answer::fail(*error);
    Search search(library, out, stop);
    if (Error error = search.run(cleanPath(folder))) return Answer::fail(*error);
    return Answer::ok(search.take());
}

}  // namespace tessel
