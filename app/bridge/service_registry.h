#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/bridge/argument_decoding.h"
#include "app/bridge/json_pieces.h"
#include "core/error.h"

namespace tessel {

// What a call ends with: the result as JSON text ("null" when the operation
// has nothing to send), or the error's text.
struct CallOutcome {
    std::string resultJson = "null";
    Error error;

    static CallOutcome failure(std::string text) { return CallOutcome{"null", std::move(text)}; }
};

// Dumps a result as JSON text; invalid UTF-8 in strings becomes U+FFFD.
// Results are built as ordered JSON so that record keys keep their order.
std::string dumpJson(const nlohmann::json& value);
std::string dumpOrderedJson(const nlohmann::ordered_json& value);

// A result type whose JSON text is written in pieces while the value is
// produced, by a `writeJsonPieces(value, pieces)` found with the type that
// returns the text not handed on (the last piece) or the error: the first
// records of a long clip list travel while the last are still being read.
template <class T>
concept WritesJsonInPieces = requires(const T& value, JsonArrayPieces& pieces) {
    { writeJsonPieces(value, pieces) } -> std::same_as<Result<std::string>>;
};

// A result's JSON text: through ordered JSON when the type converts to it,
// so that record keys keep the order their to_json writes them in.
template <class T>
std::string resultJsonText(const T& value) {
    if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
        return dumpOrderedJson(nlohmann::ordered_json(value));
    } else {
        return dumpJson(nlohmann::json(value));
    }
}

// The table of callable operations: (service, method) -> handler. Handlers
// are plain typed C++ functions; their arguments are decoded by position
// from the call's JSON array. They may return tessel::Error (success sends
// null), tessel::Result<T>, void, any T with a writeJsonPieces or a to_json,
// or a CallOutcome.
class ServiceRegistry {
  public:
    using Handler =
        std::function<CallOutcome(const nlohmann::json& args, const PieceTaker& pieces)>;

    // registry.add("AppService", "SetServerPort", &SetServerPort);
    template <class F>
    void add(const std::string& service, const std::string& method, F function) {
        addTyped(service, method, std::function{std::move(function)});
    }

    // Runs the operation with the given argument array. Unknown names and
    // arguments that do not fit fail without running the handler. A result
    // written in pieces hands every piece but the last to `pieces` as soon
    // as it is written, and the outcome holds the last; without a taker, or
    // for any other result, the outcome holds the whole text.
    CallOutcome call(const std::string& service, const std::string& method,
                     const nlohmann::json& args, const PieceTaker& pieces = {}) const;

    bool contains(const std::string& service, const std::string& method) const;

  private:
    template <class R, class... Params>
    void addTyped(const std::string& service, const std::string& method,
                  std::function<R(Params...)> function);

    void addHandler(const std::string& service, const std::string& method, Handler handler);

    std::map<std::pair<std::string, std::string>, Handler> handlers_;
};

namespace detail {

template <class T>
CallOutcome valueOutcome(const T& value, const PieceTaker& pieces) {
    if constexpr (WritesJsonInPieces<T>) {
        JsonArrayPieces written(pieces);
        Result<std::string> rest = writeJsonPieces(value, written);
        if (rest.error) return CallOutcome::failure(*rest.error);
        return CallOutcome{std::move(rest.value), std::nullopt};
    } else {
        return CallOutcome{resultJsonText(value), std::nullopt};
    }
}

template <class R>
CallOutcome toOutcome(R&& value, const PieceTaker& pieces) {
    using V = std::decay_t<R>;
    if constexpr (std::is_same_v<V, CallOutcome>) {
        return std::forward<R>(value);
    } else if constexpr (std::is_same_v<V, Error>) {
        return value ? CallOutcome::failure(*value) : CallOutcome{};
    } else if constexpr (requires {
                             value.value;
                             value.error;
                         }) {
        if (value.error) return CallOutcome::failure(*value.error);
        return valueOutcome(value.value, pieces);
    } else {
        return valueOutcome(value, pieces);
    }
}

inline std::string argumentCountText(size_t expected, size_t got) {
    return "expected " + std::to_string(expected) + (expected == 1 ? " argument" : " arguments") +
           ", got " + std::to_string(got);
}

}  // namespace detail

template <class R, class... Params>
void ServiceRegistry::addTyped(const std::string& service, const std::string& method,
                               std::function<R(Params...)> function) {
    std::string prefix = service + "." + method + ": ";
    addHandler(
        service, method,
        [function = std::move(function), prefix](const nlohmann::json& args,
                                                 const PieceTaker& pieces) {
            constexpr size_t expected = sizeof...(Params);
            if (args.size() != expected)
                return CallOutcome::failure(prefix +
                                            detail::argumentCountText(expected, args.size()));
            std::tuple<std::decay_t<Params>...> values;
            Error decodeError;
            auto decodeOne = [&](auto index) {
                constexpr size_t i = decltype(index)::value;
                if (auto error = decodeArgument(args[i], std::get<i>(values)))
                    decodeError = "argument " + std::to_string(i + 1) + ": " + *error;
                return !decodeError;
            };
            // Stops at the first argument that does not fit.
            [&]<size_t... I>(std::index_sequence<I...>) {
                static_cast<void>((decodeOne(std::integral_constant<size_t, I>{}) && ...));
            }
            (std::index_sequence_for<Params...>{});
            if (decodeError) return CallOutcome::failure(prefix + *decodeError);
            if constexpr (std::is_void_v<R>) {
                std::apply(function, std::move(values));
                return CallOutcome{};
            } else {
                return detail::toOutcome(std::apply(function, std::move(values)), pieces);
            }
        });
}

}  // namespace tessel
