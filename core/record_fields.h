#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace tessel {

// One field of a record as it goes out as JSON: its key and its member.
template <class Record, class Value>
struct Field {
    std::string_view name;
    Value Record::*member;
};

// A record that goes out as JSON lists its fields once, next to its
// definition, in their order on the wire:
//
//   template <>
//   struct RecordFields<Tag> {
//       static constexpr std::tuple list{Field{"id", &Tag::id}, ...};
//   };
//
// Every writer of the record takes its keys and their order from there.
template <class Record>
struct RecordFields;

template <class Record>
concept HasFieldList = requires { RecordFields<Record>::list; };

// Calls visit(name, value) for each field of `record`, in the list's order;
// value is a reference into the record (const when the record is).
template <class Record, class Visit>
    requires HasFieldList<std::remove_const_t<Record>>
void forEachField(Record& record, Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field.name, record.*(field.member)), ...); },
               RecordFields<std::remove_const_t<Record>>::list);
}

// The keys of a record, in order.
template <HasFieldList Record>
constexpr auto fieldNames() {
    return std::apply(
        [](const auto&... field) {
            return std::array<std::string_view, sizeof...(field)>{field.name...};
        },
        RecordFields<Record>::list);
}

}  // namespace tessel
