/*
 * Checks how ServiceRegistry decodes a JSON argument array into a handler's typed parameters and
 * turns what the handler returns into result JSON or an error text. The handlers here cover the
 * shapes a return can take: an Error, a Result, a plain value and an exception. A table of calls
 * runs against a fresh registry for each row. The handlers share one run counter, which shows
 * whether a call was refused before its handler or failed inside it.
 */
#include "app/bridge/service_registry.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using nlohmann::json;
using tessel::CallOutcome;
using tessel::Error;
using tessel::Result;
using tessel::ServiceRegistry;

// A record argument. The initial values are what a handler sees for keys that the JSON leaves out,
// as the row with an empty object shows: category 0 and no tags.
struct Filter {
    int64_t category_id = 0;
    std::vector<int64_t> tag_ids;
};
// Found by the JSON library through the argument's type. readField gets the key so that an error
// can name it, as in "category_id: expected integer, got string".
void from_json(const json& j, Filter& f) {
    tessel::readField(j, "category_id", f.category_id);
    tessel::readField(j, "tag_ids", f.tag_ids);
}

struct Clip {
    int64_t id = 0;
    std::string title;
};
// The counterpart for results: with it a list of clips can be turned into JSON without the
// registry knowing the type.
void to_json(json& j, const Clip& c) { j = json{{"id", c.id}, {"title", c.title}}; }

// Every handler counts its runs so that tests can see it was not run.
std::atomic<int> runs{0};

// Counts the run before it checks the port, so a call refused here still counts as run. That sets
// it apart from a call with an argument that could not be decoded.
Error setPort(int64_t port) {
    ++runs;
    if (port < 1 || port > 65535) return "invalid port: must be between 1 and 65535";
    return std::nullopt;
}
// Takes one parameter of each kind and writes them into a single text, so one comparison covers
// the whole decoding. A filter of category 2 with tags 3 and 4, then -1, true, 0.5 and é, gives
// [[2,[3,4]]]|-1|true|0.500000|é; the six decimals come from std::to_string.
Result<std::string> echoFilters(std::vector<Filter> filters, int minimum, bool flag, double ratio,
                                std::string label) {
    ++runs;
    json shown = json::array();
    for (const auto& f : filters) shown.push_back({f.category_id, f.tag_ids});
    return Result<std::string>::ok(shown.dump() + "|" + std::to_string(minimum) + "|" +
                                   (flag ? "true" : "false") + "|" + std::to_string(ratio) + "|" +
                                   label);
}
// Puts the caller's text into a record, which lets a test send chosen bytes through to the result.
Result<std::vector<Clip>> clips(std::string title) {
    ++runs;
    return Result<std::vector<Clip>>::ok({{1, title}});
}
Result<std::vector<Clip>> failingList() {
    ++runs;
    return Result<std::vector<Clip>>::fail("database is locked");
}

// Builds a new registry on each call. Functions and lambdas are added alike, and the registry
// takes the number and types of the arguments from their signatures.
ServiceRegistry makeRegistry() {
    ServiceRegistry registry;
    registry.add("AppService", "SetServerPort", &setPort);
    registry.add("AppService", "Echo", &echoFilters);
    registry.add("AppService", "Clips", &clips);
    registry.add("AppService", "Failing", &failingList);
    // Leaves by an exception; the caller must get it as an error with the service and method in
    // front, "AppService.Throws: boom".
    registry.add("AppService", "Throws", []() -> Error {
        ++runs;
        throw std::runtime_error("boom");
    });
    registry.add("Other", "Version", []() {
        ++runs;
        return 3;
    });
    return registry;
}

// A row sets either result or error and leaves the other null. handlerRuns is separate from them,
// because a call can fail both before the handler and in it.
struct Case {
    const char* name;
    const char* service;
    const char* method;
    const char* args;
    const char* result;  // expected result JSON when the call succeeds
    const char* error;   // expected error text, nullptr for success
    bool handlerRuns;
};

class RegistryCall : public ::testing::TestWithParam<Case> {};

TEST_P(RegistryCall, AnswersWithResultOrErrorText) {
    const Case& c = GetParam();
    ServiceRegistry registry = makeRegistry();
    // The counter runs on across tests and is not reset, so the check compares the difference over
    // this one call.
    int before = runs;
    CallOutcome outcome = registry.call(c.service, c.method, json::parse(c.args));
    if (c.error) {
        ASSERT_TRUE(outcome.error.has_value()) << outcome.resultJson;
        EXPECT_EQ(*outcome.error, c.error);
        // A failed call carries no partial result: its JSON is null even when the handler has a
        // result type.
        EXPECT_EQ(outcome.resultJson, "null");
    } else {
        ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
        // Compares parsed values, so spacing and the order of keys in the result text do not
        // matter.
        EXPECT_EQ(json::parse(outcome.resultJson), json::parse(c.result));
    }
    EXPECT_EQ(runs - before, c.handlerRuns ? 1 : 0);
}

// Arguments and list elements are counted from 1 in error texts, and nested errors add their place
// from the outside in: "argument 1: element 2: category_id: ...". 4294967296 is 2^32, which fits
// int64_t but not the int parameter; cut to 32 bits it would pass as 0. 18446744073709551615 is
// 2^64 - 1 and exceeds int64_t. Null is accepted for a list, as empty, but not for an integer. An
// integer is accepted for a floating-point parameter, a fraction is not accepted for an integer.
const Case kCases[] = {
    {"success_without_result_is_null", "AppService", "SetServerPort", "[8080]", "null", nullptr,
     true},
    {"handler_error_text_passes_through", "AppService", "SetServerPort", "[0]", nullptr,
     "invalid port: must be between 1 and 65535", true},
    {"list_of_records", "AppService", "Clips", R"(["a"])", R"([{"id":1,"title":"a"}])", nullptr,
     true},
    {"result_error_sends_no_value", "AppService", "Failing", "[]", nullptr, "database is locked",
     true},
    {"plain_return_value", "Other", "Version", "[]", "3", nullptr, true},
    {"throwing_handler_is_a_failure", "AppService", "Throws", "[]", nullptr,
     "AppService.Throws: boom", true},
    {"unknown_service", "Nope", "SetServerPort", "[1]", nullptr, "unknown service: Nope", false},
    {"unknown_method", "AppService", "Nope", "[]", nullptr, "unknown method: AppService.Nope",
     false},
    {"too_many_arguments", "AppService", "SetServerPort", "[1, 2]", nullptr,
     "AppService.SetServerPort: expected 1 argument, got 2", false},
    {"too_few_arguments", "AppService", "Echo", "[[], 1]", nullptr,
     "AppService.Echo: expected 5 arguments, got 2", false},
    {"arguments_not_an_array", "AppService", "SetServerPort", R"({"port": 1})", nullptr,
     "AppService.SetServerPort: arguments must be an array", false},
    {"string_for_integer", "AppService", "SetServerPort", R"(["8080"])", nullptr,
     "AppService.SetServerPort: argument 1: expected integer, got string", false},
    {"fraction_for_integer", "AppService", "SetServerPort", "[1.5]", nullptr,
     "AppService.SetServerPort: argument 1: expected integer, got number", false},
    {"null_for_integer", "AppService", "SetServerPort", "[null]", nullptr,
     "AppService.SetServerPort: argument 1: expected integer, got null", false},
    {"integer_beyond_int", "AppService", "Echo", R"([[], 4294967296, true, 1, ""])", nullptr,
     "AppService.Echo: argument 2: integer out of range", false},
    {"integer_beyond_int64", "AppService", "SetServerPort", "[18446744073709551615]", nullptr,
     "AppService.SetServerPort: argument 1: integer out of range", false},
    {"number_for_boolean", "AppService", "Echo", R"([[], 1, 1, 1, ""])", nullptr,
     "AppService.Echo: argument 3: expected boolean, got integer", false},
    {"string_for_number", "AppService", "Echo", R"([[], 1, true, "x", ""])", nullptr,
     "AppService.Echo: argument 4: expected number, got string", false},
    {"number_for_string", "AppService", "Echo", R"([[], 1, true, 1, 5])", nullptr,
     "AppService.Echo: argument 5: expected string, got integer", false},
    {"all_types_decoded", "AppService", "Echo",
     R"([[{"category_id": 2, "tag_ids": [3, 4]}], -1, true, 0.5, "é"])",
     R"("[[2,[3,4]]]|-1|true|0.500000|é")", nullptr, true},
    {"null_list_is_empty", "AppService", "Echo", R"([null, 0, false, 1, ""])",
     R"("[]|0|false|1.000000|")", nullptr, true},
    {"null_list_in_record_is_empty", "AppService", "Echo",
     R"([[{"category_id": 5, "tag_ids": null}], 0, false, 1, ""])",
     R"("[[5,[]]]|0|false|1.000000|")", nullptr, true},
    {"missing_record_keys_are_zero_extra_ignored", "AppService", "Echo",
     R"([[{}, {"tag_ids": [9], "colour": "red"}], 0, false, 1, ""])",
     R"("[[0,[]],[0,[9]]]|0|false|1.000000|")", nullptr, true},
    {"record_field_of_wrong_type", "AppService", "Echo",
     R"([[{"category_id": 1}, {"category_id": "2"}], 0, false, 1, ""])", nullptr,
     "AppService.Echo: argument 1: element 2: category_id: expected integer, got string", false},
    {"list_element_of_wrong_type", "AppService", "Echo",
     R"([[{"tag_ids": [1, "x"]}], 0, false, 1, ""])", nullptr,
     "AppService.Echo: argument 1: element 1: tag_ids: element 2: expected integer, got string",
     false},
    {"non_object_record", "AppService", "Echo", R"([[7], 0, false, 1, ""])", nullptr,
     "AppService.Echo: argument 1: element 1: expected object, got integer", false},
    {"object_for_list", "AppService", "Echo", R"([{}, 0, false, 1, ""])", nullptr,
     "AppService.Echo: argument 1: expected array, got object", false},
};

// The row's name becomes part of the test's name, so it must be unique in the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryCall, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte FF cannot occur in UTF-8, and C3 at the end starts a sequence that nothing completes.
// Each becomes U+FFFD, the bytes EF BF BD. The literals are split because b is a hex digit and
// would otherwise be read as part of the escape.
TEST(RegistryResult, InvalidUtf8InResultBecomesReplacementCharacter) {
    ServiceRegistry registry = makeRegistry();
    CallOutcome outcome = registry.call("AppService", "Clips",
                                        json::array({"a\xff"
                                                     "b\xc3"}));
    ASSERT_FALSE(outcome.error);
    json parsed = json::parse(outcome.resultJson);  // throws on invalid UTF-8
    EXPECT_EQ(parsed[0]["title"],
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

// The last check uses a method name that exists under another service: a name counts only together
// with its service.
TEST(RegistryResult, ContainsOnlyWhatWasAdded) {
    ServiceRegistry registry = makeRegistry();
    EXPECT_TRUE(registry.contains("AppService", "SetServerPort"));
    EXPECT_FALSE(registry.contains("AppService", "ServiceStartup"));
    EXPECT_FALSE(registry.contains("Other", "SetServerPort"));
}

}  // namespace
