#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/error.h"

namespace tessel {

// The settings store: every key the file holds, keys in lower case, scalars
// typed as YAML's core schema resolves them (quoted scalars are always text).
using SettingsTree = nlohmann::json;

// Parses the text of a settings file. An empty document is an empty mapping;
// a document whose top level is not a mapping is an error.
Result<SettingsTree> parseSettingsYaml(const std::string& text);

// Writes the store as a block-style YAML document: four-space indentation,
// keys in natural order (runs of digits by value), null values left out,
// text quoted wherever its plain form would read back as something else.
std::string emitSettingsYaml(const SettingsTree& tree);

// Natural key order: runs of digits compared by numeric value.
bool naturalKeyLess(const std::string& a, const std::string& b);

}  // namespace tessel
