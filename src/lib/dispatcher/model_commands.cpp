/*
 * Binds the page's commands for speech models, the engine, the CUDA runtime and the hardware
 * report to their bodies in commands::. One helper registers the speech group and another the CUDA
 * and hardware group, and the first failure of either is the result. The services are copied or
 * wrapped into the handlers at registration, while the "speech", "cuda" and "state" objects are
 * looked up at call time. Synchronous handlers borrow a state by reference; tasks share its
 * ownership, because they run on after the handler returns.
 */
#include "lib/dispatcher/model_commands.hpp"

#include <initializer_list>
#include <memory>

#include "commands/cuda.hpp"
#include "commands/engine.hpp"
#include "commands/models.hpp"
#include "core/app_state.hpp"
#include "lib/dispatcher/reply.hpp"
#include "speech/cuda/cuda_state.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::lib {
namespace {

using speech::SpeechState;
using speech::cuda::CudaState;

// For synchronous handlers, whose use of the reference ends with the call. A task takes
// args.shared_state instead.
SpeechState& speech_state(const CommandArgs& args) { return args.state<SpeechState>("speech"); }
CudaState& cuda_state(const CommandArgs& args) { return args.state<CudaState>("cuda"); }

// A snapshot: a load started with it keeps the settings of the moment of the call, even if the
// page changes them while the model loads.
core::Settings settings_copy(const CommandArgs& args) { return args.app_state()->settings.copy(); }

// The sink lives as long as the program; tasks take it by shared pointer
// without owning it.
std::shared_ptr<EventSink> unowned(EventSink& events) { return {std::shared_ptr<void>(), &events}; }

// All registrations in the list are tried before register_all checks them, so one failure does not
// keep the others out.
Result<void> register_speech_commands(Dispatcher& dispatcher, const ModelCommandServices& services) {
  // This pointer has no owner behind it: it is not null, yet its use count is 0, and dropping the
  // last copy deletes nothing. It fits the shared pointer the tasks expect but does not prolong
  // the sink's life.
  const auto events = unowned(services.events);
  // Copied into a local so that the handler can capture it by value. The services parameter is
  // gone once registration is over, long before a download starts.
  const auto model_host = services.model_host;
  return register_all({
      dispatcher.register_sync(
          "get_models",
          [](const CommandArgs& args) -> Result<CommandReply> { return commands::get_models(speech_state(args)); }),
      dispatcher.register_sync(
          "get_vad_model",
          [](const CommandArgs& args) -> Result<CommandReply> { return commands::get_vad_model(speech_state(args)); }),
      dispatcher.register_async("download_model",
                                [events, model_host](CommandArgs args) {
                                  // The task gets shared ownership of the speech state, so the
                                  // state outlasts a download that is still running when other
                                  // holders let go.
                                  return reply(commands::download_model(args.shared_state<SpeechState>("speech"),
                                                                        events, model_host, args.text("id")));
                                }),
      dispatcher.register_sync("cancel_model_download",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 // The body's outcome is not passed on: the page gets null whether
                                 // or not a download was running.
                                 commands::cancel_model_download(speech_state(args));
                                 return CommandReply{};
                               }),
      dispatcher.register_async("verify_model",
                                [events](CommandArgs args) {
                                  return reply(commands::verify_model(args.shared_state<SpeechState>("speech"), events,
                                                                      args.text("id")));
                                }),
      dispatcher.register_async("delete_model",
                                [events](CommandArgs args) {
                                  return reply(commands::delete_model(args.shared_state<SpeechState>("speech"), events,
                                                                      args.text("id")));
                                }),
      dispatcher.register_sync("get_engine_status",
                               [](const CommandArgs& args) -> Result<CommandReply> {
                                 return commands::get_engine_status(speech_state(args));
                               }),
      dispatcher.register_async("load_engine",
                                [events](CommandArgs args) {
                                  // The settings are read while the handler runs, not when the
                                  // task gets to them.
                                  return reply(commands::load_engine(args.shared_state<SpeechState>("speech"), events,
                                                                     settings_copy(args)));
                                }),
      dispatcher.register_sync("unload_engine",
                               [events](const CommandArgs& args) -> Result<CommandReply> {
                                 // Borrows both the state and the sink, since the unloading call
                                 // is over before the handler returns.
                                 return commands::unload_engine(speech_state(args), *events);
                               }),
  });
}

Result<void> register_cuda_commands(Dispatcher& dispatcher, const ModelCommandServices& services) {
  const auto events = unowned(services.events);
  // Two handlers below copy this, so the status and the hardware report read the machine through
  // the same sources.
  const auto hardware = services.hardware;
  return register_all({
      dispatcher.register_sync("get_cuda_status",
                               [hardware](const CommandArgs& args) -> Result<CommandReply> {
                                 // Of the hardware sources the status gets just the NVML library;
                                 // the rest comes from the settings state and the CUDA state.
                                 return commands::get_cuda_status(*args.app_state(), cuda_state(args),
                                                                  hardware.nvml_library);
                               }),
      dispatcher.register_async("install_cuda_runtime",
                                [events](CommandArgs args) {
                                  // Installing is a task and holds the state by shared pointer.
                                  // Cancelling and removing are synchronous, so a cancel can be
                                  // handled while the install task is waiting.
                                  return reply(
                                      commands::install_cuda_runtime(args.shared_state<CudaState>("cuda"), events));
                                }),
      dispatcher.register_sync(
          "cancel_cuda_install",
          [](const CommandArgs& args) { return reply(commands::cancel_cuda_install(cuda_state(args))); }),
      dispatcher.register_sync(
          "remove_cuda_runtime",
          [](const CommandArgs& args) { return reply(commands::remove_cuda_runtime(cuda_state(args))); }),
      dispatcher.register_sync(
          "get_hardware",
          [hardware](const CommandArgs&) -> Result<CommandReply> { return commands::get_hardware(hardware); }),
  });
}

}  // namespace

Result<void> register_model_commands(Dispatcher& dispatcher, ModelCommandServices services) {
  // Both groups are registered before either outcome is checked, and a failure in the speech group
  // is the one reported if both fail.
  return register_all({register_speech_commands(dispatcher, services), register_cuda_commands(dispatcher, services)});
}

}  // namespace zarvo::lib
