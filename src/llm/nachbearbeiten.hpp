#pragma once
// The two front doors of post-processing: a finished dictation, and an
// explicit job on a given text. Both decide whether a model is asked at
// all, choose the Auftrag and the texts, and always come back with a
// result that carries the raw text when no answer is taken.

#include <asio.hpp>

#include <string>

#include "core/config/settings.hpp"
#include "llm/anbieterzugang.hpp"
#include "llm/auftrag.hpp"
#include "llm/post_processor.hpp"

namespace zarvo::llm {

// `auftrag` is the session's preset: Prompt, else Korrektur (which the
// command word turns into Befehl).
asio::awaitable<Nachbearbeitung> nachbearbeiten_diktat(const Anbieterzugang& zugang, std::string rohtext,
                                                       core::Settings einstellungen, Auftrag auftrag);

// An empty `anweisung` counts as none: Befehl and Bearbeiten then ask no one.
asio::awaitable<Nachbearbeitung> nachbearbeiten_auftrag(const Anbieterzugang& zugang, Auftrag auftrag, std::string text,
                                                        std::string anweisung, core::Settings einstellungen);

}  // namespace zarvo::llm
