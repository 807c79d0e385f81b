#pragma once
// One exchange with a provider over HTTP, as a task can await it: the
// transfer runs on the blocking pool, and a run that stops waiting (a key
// press that skips post-processing) aborts it. The body of an answer outside
// 200..299 is never read: the status alone decides.

#include <asio.hpp>

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http/client.hpp"
#include "base/json_reader.hpp"
#include "base/result.hpp"
#include "base/text.hpp"
#include "llm/modell_eintrag.hpp"
#include "llm/provider_error.hpp"

namespace zarvo::llm {

asio::awaitable<std::expected<http::Response, http::HttpError>> austauschen(std::shared_ptr<const http::Client> client,
                                                                            http::Request request);

// A failed exchange: a time-out names the provider, anything else means
// it is unreachable.
AppError ausgebliebene_antwort(const http::HttpError& error, std::string_view anbieter);

// "Authorization: Bearer {key}". The value never reaches a log: the client
// writes no diagnostics of its own.
void mit_bearer(http::Request& request, std::string_view key);

// How a provider names a failed exchange and a status outside 200..299.
struct Fehlerwege {
  AppError (*status)(int);
  AppError (*transport)(const http::HttpError&);
};

inline constexpr std::string_view kAntwortUnlesbar = "Die Antwort war nicht lesbar: ";
inline constexpr std::string_view kModellListeUnlesbar = "Die Modell-Liste war nicht lesbar: ";

// The body of an answer in 200..299, else the provider's error; a body past
// the size any real answer has is `unlesbar` with the reason.
asio::awaitable<Result<std::string>> erfolgreicher_koerper(std::shared_ptr<const http::Client> client,
                                                           http::Request request, Fehlerwege fehler,
                                                           std::string_view unlesbar = kAntwortUnlesbar);

// A provider's model list: the body of a successful answer to `request`,
// turned into entries by `auswerten`.
using ModellAuswertung = std::function<Result<std::vector<ModellEintrag>>(std::string_view body)>;
asio::awaitable<Result<std::vector<ModellEintrag>>> modelle_holen(std::shared_ptr<const http::Client> client,
                                                                  http::Request request, Fehlerwege fehler,
                                                                  ModellAuswertung auswerten);

// The same, where `lesen` reads the provider's own list and `filtern` keeps
// the models that can write text.
template <class Item>
asio::awaitable<Result<std::vector<ModellEintrag>>> modelle_holen(
    std::shared_ptr<const http::Client> client, http::Request request, Fehlerwege fehler,
    Result<std::vector<Item>> (*lesen)(std::string_view), std::vector<ModellEintrag> (*filtern)(std::vector<Item>)) {
  return modelle_holen(std::move(client), std::move(request), fehler,
                       [lesen, filtern](std::string_view body) -> Result<std::vector<ModellEintrag>> {
                         auto items = lesen(body);
                         TRY(items);
                         return filtern(std::move(*items));
                       });
}

// A string, or null for none.
inline bool text_oder_null(json::Reader& reader, std::optional<std::string>& out) {
  return reader.read_optional(out, [&](std::string& value) { return reader.read_string(value); });
}

// Reads one JSON value with `read` and nothing but white space after it; a
// fault is the provider's error with `prefix` and the reader's description.
template <class Read>
Result<void> json_lesen(std::string_view body, std::string_view prefix, Read&& read) {
  auto fault = [&](std::string description) { return fail(provider_error(std::string(prefix) + description)); };
  if (!text::is_valid_utf8(body)) return fault("kein gültiges UTF-8");
  auto reader = json::Reader::from_text(body);
  if (!read(reader) || !reader.finish()) return fault(reader.error_text());
  return {};
}

// A list answer {"<list_key>": [items]} (absent: none), each item read
// with `read_item`; a fault is "Die Modell-Liste war nicht lesbar: …".
template <class Item, class ReadItem>
Result<std::vector<Item>> liste_lesen(std::string_view body, std::string_view list_key, ReadItem&& read_item) {
  const std::array<std::string_view, 1> fields = {list_key};
  std::vector<Item> items;
  auto read = json_lesen(body, kModellListeUnlesbar, [&](json::Reader& r) {
    return r.read_record({"ListResponse", fields, 0}, [&](std::size_t) {
      return r.read_sequence([&] { return read_item(r, items.emplace_back()); });
    });
  });
  TRY(read);
  return items;
}

}  // namespace zarvo::llm
