#include "lib/pending_subsystems.hpp"

#include <chrono>
#include <cstdint>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "lib/logging_setup.hpp"

namespace zarvo::lib {
namespace {

constexpr const char* kNoPostProcessing = "Nachbearbeitung ist in dieser Fassung nicht enthalten";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The history entry of a run that did not happen, in the form the pages read.
llm::VerlaufEintrag skipped_entry(const core::Settings& settings, llm::Auftrag auftrag, std::string_view grund) {
  json::Writer out;
  out.begin_object();
  out.key("zeitpunktMs");
  out.number(now_ms());
  out.key("anbieter");
  out.string(core::anbieter_schreiben(settings.gemini.provider));
  out.key("modell");
  if (settings.gemini.model.empty()) {
    out.null();
  } else {
    out.string(settings.gemini.model);
  }
  out.key("auftrag");
  out.string(llm::auftrag_name(auftrag));
  out.key("ergebnis");
  out.string(llm::ausgang_name(llm::Ausgang::uebersprungen));
  out.key("grund");
  out.string(grund);
  for (const char* absent : {"weg", "angenommenNachMs", "dauerMs", "zeitlimitMs"}) {
    out.key(absent);
    out.null();
  }
  out.key("zeitlimitGerissen");
  out.boolean(false);
  out.end_object();
  return {out.take()};
}

class PendingPostProcessor final : public llm::PostProcessor, public llm::SettingsWarmUp {
 public:
  asio::awaitable<llm::Nachbearbeitung> nachbearbeiten_diktat(std::string rohtext, core::Settings settings,
                                                              llm::Auftrag auftrag) override {
    co_return not_done(std::move(rohtext), settings, auftrag);
  }
  asio::awaitable<llm::Nachbearbeitung> nachbearbeiten_auftrag(llm::Auftrag auftrag, std::string text, std::string,
                                                               core::Settings settings) override {
    co_return not_done(std::move(text), settings, auftrag);
  }
  llm::VerlaufEintrag eintrag_uebersprungen(const core::Settings& settings, llm::Auftrag auftrag,
                                            std::string_view grund) override {
    return skipped_entry(settings, auftrag, grund);
  }
  // There is no history to keep yet.
  void verlauf_anhaengen(llm::VerlaufEintrag) override {}
  void vorwaermen_starten(core::Settings) override {}
  void vorheizen_nach_diktat(core::Settings) override {}
  void spawn(core::Settings) override {}

 private:
  static llm::Nachbearbeitung not_done(std::string text, const core::Settings& settings, llm::Auftrag auftrag) {
    log::info(kLibLogTarget, "Nachbearbeitung nicht enthalten, der Rohtext bleibt",
              {{"auftrag", llm::auftrag_name(auftrag)}});
    auto entry = skipped_entry(settings, auftrag, kNoPostProcessing);
    return {llm::Ausgang::uebersprungen, kNoPostProcessing, std::move(text), std::move(entry)};
  }
};

};

// No add-on runs, so no one answers.
class PendingAddons final : public addons::AddonEvents {
 public:
  asio::awaitable<std::optional<std::string>> deliver_event(std::string, core::AddonSettings,
                                                            std::optional<std::string>) override {
    co_return std::nullopt;
  }
};

}  // namespace

PendingSubsystems pending_subsystems() {
  auto post_processor = std::make_shared<PendingPostProcessor>();
  return {post_processor, post_processor, std::make_shared<PendingAddons>()};
}

}  // namespace zarvo::lib
