// What the post-processing providers hand back, each through the reader the
// program uses for it; the first byte picks the reader (a digit in the
// seeds: '0' the first), the rest is the answer. Every model list must come
// out sorted with one entry per id, and what the pages are given must be JSON
// that reads back.

#include <fcntl.h>
#include <unistd.h>

// Before any standard header, as in the sources whose coroutines this file
// drives: asio picks the allocator of its recycled coroutine frames by what
// the standard library has declared when asio is read, and a frame freed in
// one file may be taken again in another.
#include <asio.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/child_pipes.hpp"
#include "base/unique_fd.hpp"
#include "fuzz_input.hpp"
#include "llm/antigravity.hpp"
#include "llm/antigravity_modelle.hpp"
#include "llm/chat_antwort.hpp"
#include "llm/codex.hpp"
#include "llm/codex_limits.hpp"
#include "llm/ereigniszeile.hpp"
#include "llm/gemini.hpp"
#include "llm/openai.hpp"
#include "llm/openrouter.hpp"
#include "llm/werkzeug_status.hpp"

namespace {

using namespace zarvo::llm;
namespace fs = std::filesystem;

void must_be_json(const std::string& text) {
  if (!nlohmann::json::accept(text)) zarvo::fuzz::finding("the pages would get text that is no JSON");
}

void check_list(const std::vector<ModellEintrag>& models) {
  for (std::size_t i = 1; i < models.size(); ++i) {
    if (!(models[i - 1].id < models[i].id)) zarvo::fuzz::finding("a model list out of order or with a repeated id");
  }
  must_be_json(modelle_json(models));
}

template <class Item>
void read_list(std::string_view body, zarvo::Result<std::vector<Item>> (*lesen)(std::string_view),
               std::vector<ModellEintrag> (*filtern)(std::vector<Item>)) {
  auto items = lesen(body);
  if (items) check_list(filtern(std::move(*items)));
}

void read_gemini_answer(std::string_view body) {
  if (const auto response = generate_response_lesen(body)) (void)gemini_antworttext(*response);
}

void read_chat_answer(std::string_view body, FehlerForm form) {
  const auto response = chat_response_lesen(body, form);
  if (!response) return;
  if (form == FehlerForm::objekt) {
    (void)openrouter_antworttext(*response);
  } else {
    (void)eigener_dienst_antworttext(*response);
  }
}

void read_codex_run(std::string_view output) {
  (void)codex_antwort_lesen(output);
  for (const auto line : zeilen(output)) (void)codex::ist_zugende(line);
}

// The server mode's lines as they come through a pipe: the answer to the
// initialisation, then the one to the limits request.
asio::awaitable<void> read_limits(zarvo::ChildLineReader& output) {
  if (!co_await antwort_abwarten(output, 1)) co_return;
  auto answer = co_await antwort_abwarten(output, 2);
  if (!answer) co_return;
  if (const auto limits = codex_limits_lesen(*answer)) must_be_json(codex_limits_json(*limits));
}

// The whole output is in the pipe before the reading starts (it has room
// for far more than libFuzzer's longest input), as from a tool that ended.
void read_codex_server(std::string_view bytes) {
  auto ends = zarvo::open_pipe();
  if (!ends) zarvo::fuzz::finding("no pipe");
  (void)::fcntl(ends->write.get(), F_SETPIPE_SZ, 1 << 20);
  for (std::size_t done = 0; done < bytes.size();) {
    const auto written = ::write(ends->write.get(), bytes.data() + done, bytes.size() - done);
    if (written <= 0) zarvo::fuzz::finding("the pipe took no more");
    done += static_cast<std::size_t>(written);
  }
  (void)ends->write.close();
  asio::io_context context;
  zarvo::ChildLineReader output(asio::posix::stream_descriptor(context, ends->read.release()));
  asio::co_spawn(context, read_limits(output), asio::detached);
  context.run();
}

// The tool's model cache in a profile of our own, with a stand-in for the
// tool on the search path (it is looked for, never started).
const fs::path& codex_profile() {
  static const fs::path profile = [] {
    const auto root = zarvo::fuzz::scratch_folder() / "profile";
    fs::create_directories(root / ".codex");
    fs::create_directories(root / "bin");
    zarvo::fuzz::write_input("profile/bin/codex", "#!/bin/sh\nexit 1\n");
    fs::permissions(root / "bin" / "codex", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", ((root / "bin").native() + ":" + (path ? path : "")).c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
    ::unsetenv("USERPROFILE");
    ::unsetenv("APPDATA");
    return root;
  }();
  return profile;
}

void read_codex_cache(std::string_view bytes) {
  (void)codex_profile();
  zarvo::fuzz::write_input("profile/.codex/models_cache.json", bytes);
  if (const auto models = codex_modelle_auflisten()) must_be_json(werkzeug_modelle_json(*models));
}

void read_antigravity(std::string_view output) {
  for (const auto line : zeilen(output)) (void)antigravity::ereignis_lesen(line);
  must_be_json(werkzeug_modelle_json(antigravity_modelle_lesen(output)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto body = zarvo::fuzz::as_text(data + 1, size - 1);
  switch (static_cast<std::uint8_t>(data[0] - '0') % 10) {
    case 0: read_gemini_answer(body); break;
    case 1: read_list(body, gemini_liste_lesen, gemini_modelle_filtern); break;
    case 2: read_chat_answer(body, FehlerForm::objekt); break;
    case 3: read_list(body, openrouter_liste_lesen, openrouter_modelle_filtern); break;
    case 4: read_chat_answer(body, FehlerForm::objekt_oder_text); break;
    case 5: read_list(body, eigener_dienst_liste_lesen, eigener_dienst_modelle_filtern); break;
    case 6: read_codex_run(body); break;
    case 7: read_codex_server(body); break;
    case 8: read_codex_cache(body); break;
    default: read_antigravity(body); break;
  }
  return 0;
}
