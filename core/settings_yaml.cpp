/*
 * Converts settings text to a tree of typed values and back. Reading measures how far aliases
 * would expand, loads the text with yaml-cpp, and walks the nodes recursively, working out the
 * type of each plain scalar here. Writing walks the tree the same way, with sorted keys, and
 * decides on quotes by running a string through the reader's own scalar rules. A change to those
 * rules therefore changes both directions.
 */
#include "core/settings_yaml.h"

#include <glib.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <regex>
#include <vector>

#include "core/yaml_alias_budget.h"

namespace tessel {
namespace {

// Uses Unicode lowering for valid UTF-8. Other bytes get the ASCII form, which changes only A to Z
// and leaves the rest alone.
std::string lowerCase(const std::string& key) {
    gchar* lowered = g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr)
                         ? g_utf8_strdown(key.data(), static_cast<gssize>(key.size()))
                         : g_ascii_strdown(key.data(), static_cast<gssize>(key.size()));
    std::string result(lowered);
    g_free(lowered);
    return result;
}

bool isNullWord(const std::string& s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> coreBool(const std::string& s) {
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    return std::nullopt;
}

// YAML 1.1 booleans, which older readers still take for true and false.
bool isOldBool(const std::string& s) {
    static const std::array<const char*, 16> words = {"y",   "Y",   "yes", "Yes", "YES", "n",
                                                      "N",   "no",  "No",  "NO",  "on",  "On",
                                                      "ON",  "off", "Off", "OFF"};
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return s == w; });
}

// Accepts the decimal, 0o and 0x forms: "0o17" gives 15, "0x1F" gives 31, and "017" is decimal 17.
// A number that does not fit a long long yields nothing, so the caller tries the next type.
std::optional<long long> coreInt(const std::string& s) {
    static const std::regex decimal("[-+]?[0-9]+");
    static const std::regex octal("0o[0-7]+");
    static const std::regex hex("0x[0-9a-fA-F]+");
    long long value = 0;
    auto parse = [&](std::string_view digits, int base) -> std::optional<long long> {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    };
    if (std::regex_match(s, decimal)) {
        std::string_view digits(s);
        // from_chars takes a leading minus but not a plus.
        if (digits.front() == '+') digits.remove_prefix(1);
        return parse(digits, 10);
    }
    if (std::regex_match(s, octal)) return parse(std::string_view(s).substr(2), 8);
    if (std::regex_match(s, hex)) return parse(std::string_view(s).substr(2), 16);
    return std::nullopt;
}

std::optional<double> coreFloat(const std::string& s) {
    // Also matches whole numbers, so it must be tried after coreInt. The decimal
    // "9223372036854775808" overflows there and becomes a float here, while an overflowing 0x
    // number matches neither and stays text.
    static const std::regex number("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
    if (std::regex_match(s, number)) return std::strtod(s.c_str(), nullptr);
    if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf" || s == "+.Inf" || s == "+.INF")
        return HUGE_VAL;
    if (s == "-.inf" || s == "-.Inf" || s == "-.INF") return -HUGE_VAL;
    if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::nan("");
    return std::nullopt;
}

// The order decides the type: "1" must meet the integer test before the float test, and what no
// test claims is text.
SettingsTree resolvePlainScalar(const std::string& s) {
    if (isNullWord(s)) return nullptr;
    if (auto b = coreBool(s)) return *b;
    if (auto i = coreInt(s)) return *i;
    if (auto f = coreFloat(s)) return *f;
    return s;
}

SettingsTree fromNode(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            SettingsTree object = SettingsTree::object();
            for (const auto& entry : node) {
                // Keys that differ only in case fall on one entry, and the one visited later
                // replaces the earlier. An alias is copied out in full at each place it is used.
                object[lowerCase(entry.first.Scalar())] = fromNode(entry.second);
            }
            return object;
        }
        case YAML::NodeType::Sequence: {
            SettingsTree array = SettingsTree::array();
            for (const auto& item : node) array.push_back(fromNode(item));
            return array;
        }
        case YAML::NodeType::Scalar:
            // A tag of "!" marks a quoted (non-plain) scalar: always text.
            if (node.Tag() == "!") return node.Scalar();
            return resolvePlainScalar(node.Scalar());
        default:
            return nullptr;
    }
}

// True when the text written plain would read back as something other than
// this same text: a number, a boolean (old spellings included) or null.
bool needsQuotes(const std::string& s) {
    // This reader takes "yes" as text, yet it is quoted so that an older reader does not turn it
    // into true.
    if (isOldBool(s)) return true;
    // The text "12" resolves to an integer and needs quotes, while "12a" stays a string and does
    // not.
    SettingsTree resolved = resolvePlainScalar(s);
    return !resolved.is_string();
}

void emitValue(YAML::Emitter& out, const SettingsTree& value);

void emitMap(YAML::Emitter& out, const SettingsTree& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        // Only mapping entries drop their nulls. A null inside a list is still written, so the
        // items after it keep their positions.
        if (!value.is_null()) keys.push_back(key);
    }
    // The tree's own order compares bytes, which would put "item10" before "item2".
    std::sort(keys.begin(), keys.end(), naturalKeyLess);
    out << YAML::BeginMap;
    for (const auto& key : keys) {
        out << YAML::Key << key << YAML::Value;
        emitValue(out, object.at(key));
    }
    out << YAML::EndMap;
}

void emitValue(YAML::Emitter& out, const SettingsTree& value) {
    if (value.is_object()) {
        emitMap(out, value);
    } else if (value.is_array()) {
        out << YAML::BeginSeq;
        for (const auto& item : value) emitValue(out, item);
        out << YAML::EndSeq;
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // The setting applies to the next scalar only. Without it, the string "true" would read
        // back as a boolean.
        if (needsQuotes(text)) out << YAML::DoubleQuoted;
        out << text;
    } else if (value.is_boolean()) {
        out << YAML::TrueFalseBool << YAML::LowerCase << value.get<bool>();
    } else if (value.is_number_integer()) {
        out << value.get<long long>();
    } else if (value.is_number_float()) {
        double d = value.get<double>();
        // These spellings are the ones coreFloat recognises, so the values read back as floats.
        if (std::isnan(d)) out << ".nan";
        else if (std::isinf(d)) out << (d > 0 ? ".inf" : "-.inf");
        else out << d;
    } else {
        out << YAML::Null;
    }
}

}  // namespace

// Walks both keys together, comparing a pair of digit runs as numbers and other characters as
// bytes. "clip9" comes before "clip10" because a run of one digit is smaller than a run of two.
bool naturalKeyLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = std::isdigit(static_cast<unsigned char>(a[i]));
        bool db = std::isdigit(static_cast<unsigned char>(b[j]));
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Leading zeros are dropped for the comparison, so "007" and "7" match; one digit is
            // kept, so "000" becomes "0".
            std::string_view ra(a.data() + i, ei - i), rb(b.data() + j, ej - j);
            while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
            while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted, so runs of any length work without overflow.
            if (ra.size() != rb.size()) return ra.size() < rb.size();
            if (ra != rb) return ra < rb;
            // Equal runs are skipped at their full lengths, zeros included, so the two positions
            // may differ from here on.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            // The unsigned comparison puts the bytes of non-ASCII characters after ASCII.
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    // One key has run out: the one with nothing left comes first, so "clip" precedes "clip2".
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;  // equal by value ("01" and "1"): keep a total order
}

Result<SettingsTree> parseSettingsYaml(const std::string& text) {
    // Must come before fromNode, which would build a full copy for each alias.
    if (Error tooLarge = checkAliasExpansion(text)) return Result<SettingsTree>::fail(*tooLarge);
    try {
        YAML::Node root = YAML::Load(text);
        if (root.IsNull()) return Result<SettingsTree>::ok(SettingsTree::object());
        if (!root.IsMap()) {
            return Result<SettingsTree>::fail("the top level of the document is not a mapping");
        }
        // The conversion runs inside the try, so a yaml-cpp exception from it also becomes a
        // failed result.
        return Result<SettingsTree>::ok(fromNode(root));
    } catch (const YAML::Exception& e) {
        return Result<SettingsTree>::fail(e.what());
    }
}

std::string emitSettingsYaml(const SettingsTree& tree) {
    YAML::Emitter out;
    out.SetIndent(4);
    out.SetOutputCharset(YAML::EmitNonAscii);
    // A tree that is not an object is written as an empty mapping.
    emitMap(out, tree.is_object() ? tree : SettingsTree::object());
    std::string text = out.c_str();
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

}  // namespace tessel
