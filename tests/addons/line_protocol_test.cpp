/*
 * Pins the lines exchanged with a running add-on, one JSON object per line. Requests carry a
 * number, and a reply belongs to a request when it repeats that number as an integer. A line read
 * back is thus one of three things: no JSON, JSON that does not answer this request, or a reply
 * that is either a result or the add-on's error.
 */
#include "addons/line_protocol.hpp"

#include <gtest/gtest.h>

namespace zarvo::addons {
namespace {

TEST(LineProtocol, RequestLinesKeepTheirKeysInOrder) {
  // Given out of order on purpose: json objects sort their keys, so "a" comes before "z" in the
  // line.
  const nlohmann::json settings = {{"z", 1}, {"a", true}};
  EXPECT_EQ(request_line(1, "init", nlohmann::json::object(), nullptr),
            R"({"app":"Zarvo Dedev","appVersion":"0.1.6","event":"init","formatVersion":1,"id":1,"settings":{}})"
            "\n");
  // The payload's fields are placed beside the request's own, which win on a clash: the 99 and the
  // "x" do not get through. A null value such as the language is sent, not left out.
  const nlohmann::json payload = {{"text", "Hallo"}, {"language", nullptr}, {"words", 1}, {"id", 99}, {"event", "x"}};
  EXPECT_EQ(
      request_line(2, "transcript.final", settings, &payload),
      R"({"event":"transcript.final","id":2,"language":null,"settings":{"a":true,"z":1},"text":"Hallo","words":1})"
      "\n");
  // A payload that is no object has no fields to merge and is left out without an error.
  const nlohmann::json not_an_object = "ignored";
  EXPECT_EQ(request_line(3, "recording.started", settings, &not_an_object),
            R"({"event":"recording.started","id":3,"settings":{"a":true,"z":1}})"
            "\n");
  EXPECT_EQ(shutdown_line(3), "{\"event\":\"shutdown\",\"id\":3}\n");
}

TEST(LineProtocol, RepliesAreMatchedByTheirNumber) {
  EXPECT_TRUE(std::holds_alternative<NotJson>(read_reply_line("Hallo", 1)));
  EXPECT_TRUE(std::holds_alternative<NotJson>(read_reply_line("{\"id\":1", 1)));
  // The number must be an integer equal to the request's. 1.0, "1" and -1 do not count, and
  // neither does a reply without an id.
  for (const auto* line : {R"([1])", R"({"ok":true})", R"({"id":1.0,"ok":true})", R"({"id":"1","ok":true})",
                           R"({"id":-1,"ok":true})", R"({"id":2,"ok":true})"}) {
    EXPECT_TRUE(std::holds_alternative<OtherJson>(read_reply_line(line, 1))) << line;
  }
}

// std::get throws if the line is not a reply to request 1, so such a line fails the test at once.
Result<AddonReply> reply(std::string_view line) { return std::get<Result<AddonReply>>(read_reply_line(line, 1)); }

TEST(LineProtocol, WhatAReplySays) {
  // The blank in front and the carriage return at the end do not matter, and the mode is trimmed.
  EXPECT_EQ(*reply(" {\"id\":1,\"ok\":true,\"mode\":\" prompt \"}\r"), (AddonReply{"prompt", std::nullopt}));
  EXPECT_EQ(*reply(R"({"id":1,"ok":true,"mode":"  "})"), AddonReply{});
  // A mode of the wrong type and a null view are treated as absent, not as errors.
  EXPECT_EQ(*reply(R"({"id":1,"ok":true,"mode":5,"view":null})"), AddonReply{});
  EXPECT_EQ(*reply(R"({"id":1,"ok":true,"view":{"note":"n"}})"),
            (AddonReply{std::nullopt, nlohmann::json({{"note", "n"}})}));
  EXPECT_EQ(reply(R"({"id":1,"ok":false})").error().message(), "Das Add-on meldet: ohne Angabe eines Grundes");
  // Success needs the boolean true; the string "true" counts as a failure. An empty reason is
  // passed on as it is, while a missing one is replaced by a fixed text.
  EXPECT_EQ(reply(R"({"id":1,"ok":"true","error":""})").error().message(), "Das Add-on meldet: ");
  EXPECT_EQ(reply(R"({"id":1,"error":"kaputt"})").error().message(), "Das Add-on meldet: kaputt");
}

}  // namespace
}  // namespace zarvo::addons
