#include "lib/dispatcher/model_commands.hpp"

#include <initializer_list>
#include <memory>

#include "commands/cuda.hpp"
#include "commands/engine.hpp"
#include "commands/models.hpp"
#include "core/app_state.hpp"
#include "speech/cuda/cuda_state.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::lib {
namespace {

using speech::SpeechState;
using speech::cuda::CudaState;

// A success without a value answers null.
Result<CommandReply> as_null(const Result<void>& outcome) {
  if (!outcome) return fail(outcome.error());
  return CommandReply{};
}

asio::awaitable<Result<CommandReply>> as_null(asio::awaitable<Result<void>> task) {
  co_return as_null(co_await std::move(task));
}

SpeechState& speech_state(const CommandArgs& args) { return args.state<SpeechState>("speech"); }
CudaState& cuda_state(const CommandArgs& args) { return args.state<CudaState>("cuda"); }

core::Settings settings_copy(const CommandArgs& args) { return args.state<core::AppState>("state").settings.copy(); }

Result<void> first_failure(std::initializer_list<Result<void>> registrations) {
  for (const auto& registered : registrations) {
    if (!registered) return registered;
  }
  return {};
}

// The sink lives as long as the program; tasks take it by shared pointer
// without owning it.
std::shared_ptr<EventSink> unowned(EventSink& events) { return {std::shared_ptr<void>(), &events}; }

Result<void> register_speech_commands(Dispatcher& dispatcher, const ModelCommandServices& services) {
  const auto events = unowned(services.events);
  const auto model_host = services.model_host;
  return first_failure({
      dispatcher.register_sync(
          "get_models",
          [](const CommandArgs& args) -> Result<CommandReply> { return commands::get_models(speech_state(args)); }),
      dispatcher.register_sync(
          "get_vad_model",
          [](const CommandArgs& args) -> Result<CommandReply> { return commands::get_vad_model(speech_state(args)); }),
      dispatcher.register_async("download_model",
                                [events, model_host](CommandArgs args) {
                                  return as_null(commands::download_model(args.shared_state<SpeechState>("speech"),
                                                                          events, model_host, args.text("id")));
                                }),
      dispatcher.register_sync("cancel_model_download",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 commands::cancel_model_download(speech_state(args));
                                 return CommandReply{};
                               }),
      dispatcher.register_async("verify_model",
                                [events](CommandArgs args) {
                                  return as_null(commands::verify_model(args.shared_state<SpeechState>("speech"),
                                                                        events, args.text("id")));
                                }),
      dispatcher.register_async("delete_model",
                                [events](CommandArgs args) {
                                  return as_null(commands::delete_model(args.shared_state<SpeechState>("speech"),
                                                                        events, args.text("id")));
                                }),
      dispatcher.register_sync("get_engine_status",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::get_engine_status(speech_state(args));
                               }),
      dispatcher.register_async("load_engine",
                                [events](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  auto loading = commands::load_engine(args.shared_state<SpeechState>("speech"), events,
                                                                       settings_copy(args));
                                  auto loaded = co_await std::move(loading);
                                  if (!loaded) co_return fail(loaded.error());
                                  co_return CommandReply{std::move(*loaded)};
                                }),
      dispatcher.register_sync("unload_engine",
                               [events](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::unload_engine(speech_state(args), *events);
                               }),
  });
}

Result<void> register_cuda_commands(Dispatcher& dispatcher, const ModelCommandServices& services) {
  const auto events = unowned(services.events);
  const auto hardware = services.hardware;
  return first_failure({
      dispatcher.register_sync("get_cuda_status",
                               [hardware](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::get_cuda_status(args.state<core::AppState>("state"), cuda_state(args),
                                                                  hardware.nvml_library);
                               }),
      dispatcher.register_async("install_cuda_runtime",
                                [events](CommandArgs args) {
                                  return as_null(
                                      commands::install_cuda_runtime(args.shared_state<CudaState>("cuda"), events));
                                }),
      dispatcher.register_sync(
          "cancel_cuda_install",
          [](const CommandArgs& args) { return as_null(commands::cancel_cuda_install(cuda_state(args))); }),
      dispatcher.register_sync(
          "remove_cuda_runtime",
          [](const CommandArgs& args) { return as_null(commands::remove_cuda_runtime(cuda_state(args))); }),
      dispatcher.register_sync(
          "get_hardware",
          [hardware](const CommandArgs&) -> Result<CommandReply> { return commands::get_hardware(hardware); }),
  });
}

}  // namespace

Result<void> register_model_commands(Dispatcher& dispatcher, ModelCommandServices services) {
  if (auto registered = register_speech_commands(dispatcher, services); !registered) return registered;
  return register_cuda_commands(dispatcher, services);
}

}  // namespace zarvo::lib
