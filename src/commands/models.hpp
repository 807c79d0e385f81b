#pragma once
// The model commands of the pages: the model lists, the download and its
// cancel, the check against the catalogue digest, and the deletion. Replies
// are JSON texts; failures are the AppError of the step that failed.

#include <asio.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::commands {

// The Whisper models in catalogue order; the voice-activity model is never
// in this list.
std::string get_models(const speech::SpeechState& speech);
std::string get_vad_model(const speech::SpeechState& speech);

// Brings the model into the models folder in a checked state and sends
// "engine_status" at its end, whatever the outcome (not for an unknown id).
// `model_host` is the scheme and host of the model host. A newer request
// fires this one's token and waits for it to end before it touches the
// files.
asio::awaitable<Result<void>> download_model(std::shared_ptr<speech::SpeechState> speech,
                                             std::shared_ptr<EventSink> events, std::string model_host, std::string id);

// Fires the newest download's token; never fails, also with none running.
void cancel_model_download(speech::SpeechState& speech);

// Hashes the model file; a match writes the check mark, a mismatch removes
// it and fails with `model_corrupt`.
asio::awaitable<Result<void>> verify_model(std::shared_ptr<speech::SpeechState> speech,
                                           std::shared_ptr<EventSink> events, std::string id);

// Stops a download of the same model and waits for it (so that it cannot
// bring the file back), unloads what was loaded from the model, deletes the
// model file, its check mark and its partial download, and sends
// "engine_status". A download that is hashing its file can take seconds to
// wind down, so this is a task, not a blocking call.
asio::awaitable<Result<void>> delete_model(std::shared_ptr<speech::SpeechState> speech,
                                           std::shared_ptr<EventSink> events, std::string id);

}  // namespace zarvo::commands
