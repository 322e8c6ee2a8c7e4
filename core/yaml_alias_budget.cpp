/*
 * Estimates how large a YAML text becomes once its aliases are copied out, without building the
 * document. The parser sends events to a counter that sizes each node, remembers the sizes of
 * anchored ones, and charges that size again at each alias. Passing the limit stops the parse by
 * an exception, which becomes the returned error.
 */
#include "core/yaml_alias_budget.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <map>
#include <sstream>
#include <vector>

namespace tessel {
namespace {

struct OverBudget {};

// Keeps the expanded size of every anchored node and of every open
// collection, and the total that aliases add.
class ExpansionCounter : public YAML::EventHandler {
  public:
    explicit ExpansionCounter(std::size_t limit) : limit_(limit) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { addLeaf(1, anchor); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
        const auto found = anchored_.find(anchor);
        // An alias inside the collection it names finds no size yet, because a collection is
        // recorded when it closes; it counts as 1.
        const std::size_t size = found == anchored_.end() ? 1 : found->second;
        added_ += size;
        if (added_ > limit_) throw OverBudget{};
        // Passing the size upward makes nested aliases multiply. If x is [ab, cd], its size is 1 +
        // 3 + 3 = 7, and a list of ten aliases to x has size 71.
        addToParent(size);
    }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override {
        addLeaf(1 + value.size(), anchor);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        // Starts at 1 for the collection itself, so empty ones count too.
        open_.push_back({anchor, 1});
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open_.push_back({anchor, 1});
    }
    void OnMapEnd() override { close(); }

  private:
    struct Collection {
        YAML::anchor_t anchor;
        std::size_t size;
    };

    void addLeaf(std::size_t size, YAML::anchor_t anchor) {
        if (anchor != YAML::NullAnchor) anchored_[anchor] = size;
        addToParent(size);
    }
    void addToParent(std::size_t size) {
        if (!open_.empty()) open_.back().size += size;
    }
    void close() {
        if (open_.empty()) return;
        const Collection done = open_.back();
        open_.pop_back();
        if (done.anchor != YAML::NullAnchor) anchored_[done.anchor] = done.size;
        // A finished collection counts towards the one around it, so the innermost must close
        // first.
        addToParent(done.size);
    }

    const std::size_t limit_;
    // Never reset, so the limit covers all documents in the text together.
    std::size_t added_ = 0;
    std::map<YAML::anchor_t, std::size_t> anchored_;
    std::vector<Collection> open_;
};

}  // namespace

Error checkAliasExpansion(const std::string& text, std::size_t limit) {
    std::istringstream in(text);
    ExpansionCounter counter(limit);
    try {
        YAML::Parser parser(in);
        while (parser.HandleNextDocument(counter)) {
        }
    } catch (const OverBudget&) {
        return "aliases expand the document past " + std::to_string(limit) +
               " values and characters";
    } catch (const YAML::Exception&) {
        // A syntax error: the reader reports it in its own words.
    }
    return std::nullopt;
}

}  // namespace tessel
