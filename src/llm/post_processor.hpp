#pragma once
// What the dictation session asks of the post-processing side. Every run
// completes with a result (a failed or rejected run carries the input text);
// destroying a run's coroutine before it completes abandons it.

#include <asio.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/config/settings.hpp"
#include "llm/auftrag.hpp"

namespace zarvo::llm {

// One history entry; `json` is its written form, as the pages read it,
// `grund` its reason (none when the answer was taken).
struct VerlaufEintrag {
  std::string json;
  std::optional<std::string> grund;
};

struct Nachbearbeitung {
  Ausgang ausgang = Ausgang::verworfen;
  std::optional<std::string> grund;
  std::string text;  // the accepted answer, else the input text
  VerlaufEintrag eintrag;
};

class PostProcessor {
 public:
  virtual ~PostProcessor() = default;
  virtual asio::awaitable<Nachbearbeitung> nachbearbeiten_diktat(std::string rohtext, core::Settings einstellungen,
                                                                 Auftrag auftrag) = 0;
  virtual asio::awaitable<Nachbearbeitung> nachbearbeiten_auftrag(Auftrag auftrag, std::string text,
                                                                  std::string anweisung,
                                                                  core::Settings einstellungen) = 0;
  // The entry of a run that was skipped before it could answer.
  virtual VerlaufEintrag eintrag_uebersprungen(const core::Settings& einstellungen, Auftrag auftrag,
                                               std::string_view grund) = 0;
  virtual void verlauf_anhaengen(VerlaufEintrag eintrag) = 0;
  // Both start a task of their own and return at once.
  virtual void vorwaermen_starten(core::Settings einstellungen) = 0;
  virtual void vorheizen_nach_diktat(core::Settings einstellungen) = 0;
};

}  // namespace zarvo::llm
