/*
 * Lists the speech models and downloads, checks and deletes their files. The commands that touch
 * files first resolve the id through model_with_folder, then leave the long work to speech::models
 * or to the deletion helper here. Downloads share the `download_cancel` slot of the speech state:
 * a new download, the cancel command and a deletion all go through it. Download and deletion send
 * the engine status afterwards.
 */
#include "commands/models.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/result.hpp"
#include "platform/data_folders.hpp"
#include "speech/engine_status.hpp"
#include "speech/models/model_download.hpp"
#include "speech/models/model_info_json.hpp"
#include "speech/models/verify_model.hpp"
#include "speech/vad_slot.hpp"

namespace zarvo::commands {
namespace {

namespace fs = std::filesystem;

const speech::ModelFolders& folders(const speech::SpeechState& speech) { return speech.env.folders; }

// A model whose files can be written: without a data folder and without a
// folder of the user's choice there is no models folder, and a download,
// check or deletion would work in the working folder instead.
Result<speech::ModelEntry> model_with_folder(const speech::SpeechState& speech, const std::string& id) {
  // Tested before the id is looked up, so without a folder even an unknown id gets the folder
  // message.
  if (folders(speech).models_dir.empty()) return fail(AppError::internal(std::string(platform::kNoDataFolderText)));
  return speech.env.catalogue->find_model(id);
}

// The state as the log names it: "Missing", "Partial", ...
std::string state_name(speech::ModelState state) {
  std::string name(speech::model_state_word(state));
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

void send_engine_status(const speech::SpeechState& speech, EventSink& events) {
  (void)speech::emit_engine_status(events, speech::build_engine_status(speech));
}

// The recogniser and the voice-activity model loaded from this file.
void unload_models_of(speech::SpeechState& speech, const speech::ModelEntry& entry) {
  // Works on a copy, so the null test and the id comparison look at the same recogniser even if
  // the slot changes in between.
  const auto recognizer = speech.recognizer.copy();
  // A recogniser loaded from another model stays loaded.
  if (recognizer && recognizer->descriptor().model_id == entry.id) speech::unload_model(speech);
  if (entry.id == speech.env.catalogue->vad_model().id) speech::unload_vad_model(speech);
}

// Stops at the first file that exists but cannot be deleted.
Result<void> delete_model_files(const fs::path& models_dir, const speech::ModelEntry& entry) {
  const std::vector<fs::path> files{models_dir / entry.file_name, speech::check_mark_path(models_dir, entry),
                                    models_dir / (entry.file_name + ".part")};
  for (const auto& file : files) {
    // A file that is not there counts as deleted. With nothing but a partial download on disk, the
    // first two calls end in ENOENT, the third deletes, and the result is a success.
    if (::unlink(file.c_str()) == 0) {
      log::info(kModelsLogTarget, "Modelldatei gelöscht", {{"path", file}});
    } else if (errno != ENOENT) {
      return fail(AppError::internal("Löschen fehlgeschlagen: " + os_error_text(errno)));
    }
  }
  return {};
}

}  // namespace

std::string get_models(const speech::SpeechState& speech) {
  std::vector<speech::ModelInfo> infos;
  for (const auto& entry : speech.env.catalogue->whisper_models()) {
    infos.push_back(speech::model_info(folders(speech), entry));
  }
  return speech::models::serialize_model_list(infos);
}

std::string get_vad_model(const speech::SpeechState& speech) {
  return speech::models::serialize_model_info(speech::model_info(folders(speech), speech.env.catalogue->vad_model()));
}

asio::awaitable<Result<void>> download_model(std::shared_ptr<speech::SpeechState> speech,
                                             std::shared_ptr<EventSink> events, std::string model_host,
                                             std::string id) {
  const auto entry = model_with_folder(*speech, id);
  CO_TRY(entry);
  const auto info = speech::model_info(folders(*speech), *entry);
  // The size is divided in whole numbers and rounds down: 1,500,000 bytes are logged as 1.
  log::info(kModelCommandsLogTarget, "Download angefordert",
            {{"model", entry->id},
             {"mb", entry->size_bytes / (1024 * 1024)},
             {"zustand", state_name(info.state)},
             {"auf_platte", info.bytes_on_disk}});
  // The result starts as cancelled. A run that was replaced while it waited skips the download and
  // returns just that, without touching a file.
  Result<fs::path> downloaded = fail(AppError::cancelled());
  {
    // Claiming comes before waiting: the claim makes this run the newest and gives it the token
    // that a later request or the cancel command fires. The block ends the turn before the status
    // is sent.
    auto turn = speech->download_cancel.claim(entry->id);
    // The replaced run may still write the partial file both would use.
    co_await turn.wait_for_previous();
    // Replaced or cancelled while it waited: it never began.
    if (!turn.token().is_cancelled()) {
      const speech::models::ModelDownloadContext context{folders(*speech), model_host, *events, *speech->env.clock};
      auto downloading = speech::models::model_download(context, *entry, turn.token());
      downloaded = co_await std::move(downloading);
    }
  }
  // Sent before the result is tested, so the pages also hear of a failed or cancelled download.
  send_engine_status(*speech, *events);
  CO_TRY(downloaded);
  co_return Result<void>{};
}

void cancel_model_download(speech::SpeechState& speech) {
  // The log line appears just when there was a download to cancel.
  if (speech.download_cancel.cancel()) log::info(kSpeechLogTarget, "Download wird abgebrochen");
}

asio::awaitable<Result<void>> verify_model(std::shared_ptr<speech::SpeechState> speech,
                                           std::shared_ptr<EventSink> events, std::string id) {
  const auto entry = model_with_folder(*speech, id);
  CO_TRY(entry);
  auto verifying = speech::models::verify_model(folders(*speech).models_dir, *entry, *events, *speech->env.clock);
  co_return co_await std::move(verifying);
}

asio::awaitable<Result<void>> delete_model(std::shared_ptr<speech::SpeechState> speech,
                                           std::shared_ptr<EventSink> events, std::string id) {
  const auto entry = model_with_folder(*speech, id);
  CO_TRY(entry);
  // Must finish before the files go: a download still running could write its partial file or the
  // model again after the deletion.
  auto stopping = speech->download_cancel.cancel_and_wait(entry->id);
  co_await std::move(stopping);
  // Unloading comes before the deletion. Linux lets a file be unlinked while it is open or mapped,
  // so a skipped unload would raise no error here, but the model would stay in use and its disk
  // space taken.
  unload_models_of(*speech, *entry);
  if (auto deleted = delete_model_files(folders(*speech).models_dir, *entry); !deleted) co_return deleted;
  send_engine_status(*speech, *events);
  co_return Result<void>{};
}

}  // namespace zarvo::commands
