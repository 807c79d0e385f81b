#pragma once
// The lines between the program and an add-on: one compact JSON request per
// line on the add-on's input, its replies on its output, matched by number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace zarvo::addons {

inline constexpr std::string_view kAppName = "Zarvo Dedev";
inline constexpr std::string_view kAppVersion = "0.1.6";
inline constexpr std::string_view kInitEvent = "init";

struct AddonReply {
  std::optional<std::string> mode;
  std::optional<nlohmann::json> view;
  bool operator==(const AddonReply&) const = default;
};

// The request's text with its line feed: the payload's members, then "id",
// "event", "settings" (and for "init" the program's name, version and the
// protocol format), keys in ascending order.
std::string request_line(std::uint64_t id, std::string_view event, const nlohmann::json& settings,
                         const nlohmann::json* payload);
std::string shutdown_line(std::uint64_t next_id);

// What one output line is while the reply to request `id` is awaited.
struct NotJson {};
struct OtherJson {};
using ReplyLine = std::variant<NotJson, OtherJson, Result<AddonReply>>;

// `line` is trimmed here; it must be valid UTF-8.
ReplyLine read_reply_line(std::string_view line, std::uint64_t id);

}  // namespace zarvo::addons
