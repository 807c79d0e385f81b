/*
 * Checks the table of commands and the way the dispatcher carries out a call: find the command,
 * check its parameters in declared order, run the handler and reply. The table tests pin names,
 * modes and parameters without a dispatcher. The other tests register small handlers, call them
 * with JSON text and compare the replies, mostly character by character. Synchronous commands
 * reply on the calling thread before invoke returns, while asynchronous ones run as tasks on the
 * runtime, which the fixture starts and stops.
 */
#include "lib/dispatcher/dispatcher.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "base/runtime/blocking_pool.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

using nlohmann::json;

// The reply is kept as the text that was sent, so spacing, key order and number format count in
// comparisons.
struct Answer {
  bool ok = false;
  std::string json;
};

// Collects the answers of the calls it hands out, from any thread.
class Replies {
 public:
  // The function keeps a pointer to this object, which therefore has to outlive the call it is
  // given to.
  ReplyFunction reply() {
    return [this](bool ok, std::string text) {
      std::lock_guard lock(mutex_);
      answers_.push_back({ok, std::move(text)});
    };
  }
  // A copy is returned because a task may add an answer as soon as the lock is released.
  std::vector<Answer> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  // The count and the element come from the same copy, so they cannot disagree. With no answer the
  // test fails and goes on with an empty one.
  Answer only() const {
    const auto all = answers();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Answer{} : all.front();
  }
  bool wait_for_one() const {
    return testing::wait_until([this] { return !answers().empty(); });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Answer> answers_;
};

// A managed state for tests that need some state to exist under a name; one test also counts with
// it.
struct Counter {
  int value = 0;
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() { runtime_.start(); }
  // The runtime is stopped in the destructor's body, while the dispatcher and the states that its
  // tasks use still exist.
  ~DispatcherTest() override { runtime_.stop(); }

  // Waiting for the answer lets this serve both kinds of command. Names that invoke does not
  // accept get no answer at all, so tests for those call invoke directly.
  Answer call(std::string command, std::string args = "{}") {
    Replies replies;
    EXPECT_TRUE(dispatcher_.invoke({std::move(command), std::move(args), replies.reply()}));
    EXPECT_TRUE(replies.wait_for_one());
    return replies.only();
  }

  // A handler that echoes one parameter of the given type as JSON.
  void echo(std::string_view command, std::function<json(const CommandArgs&)> pick) {
    // The function is copied into the handler, which stays registered after this call returns. The
    // command has to be a synchronous one in the table, or the registration is refused.
    ASSERT_TRUE(dispatcher_.register_sync(
        command, [pick](const CommandArgs& args) -> Result<CommandReply> { return pick(args).dump(); }));
  }

  runtime::Runtime runtime_{1, 1};
  ManagedStates states_;
  Dispatcher dispatcher_{runtime_, states_};
};

TEST(CommandTable, HoldsTheEightyCommandsOnceEach) {
  std::set<std::string_view> names;
  int sync = 0;
  for (const auto& spec : command_table()) {
    names.insert(spec.name);
    if (spec.mode == CommandMode::sync) ++sync;
    // "get_models" has exactly ten characters, so the lower limit is reached and not merely a
    // rough bound.
    EXPECT_GE(spec.name.size(), 10u) << spec.name;
    EXPECT_LE(spec.name.size(), 27u) << spec.name;
  }
  // The pages' 76 commands, get_hotkey_way, the key tab's question,
  // get_insertion_way, the settings page's whether pasting works, and the
  // key tab's get_desktop_shortcuts and set_desktop_shortcuts.
  EXPECT_EQ(names.size(), 80u);
  // The set drops duplicates, so equal sizes for the set and the table prove that no name occurs
  // twice.
  EXPECT_EQ(command_table().size(), 80u);
  // delete_model runs as a task so that a finishing download never blocks the main thread.
  EXPECT_EQ(sync, 40);
}

TEST(CommandTable, AsynchronousCommandsAreExactlyThese) {
  const std::set<std::string_view> expected{
      "check_update", "install_update", "download_model", "verify_model", "delete_model", "load_engine",
      "install_cuda_runtime", "list_gemini_models", "list_openrouter_models", "list_openai_models", "test_gemini",
      "nachbessern", "list_antigravity_models", "get_codex_limits", "delete_telemetry_data", "protokoll_senden",
      "protokoll_zuruecknehmen", "get_discord_status", "link_discord", "unlink_discord", "set_discord_mute",
      "list_addons", "install_addon", "check_addon_update", "uninstall_addon", "sync_addons", "addon_view",
      "addon_view_action",
      // the keyring may wait for its unlock
      "has_gemini_key", "set_gemini_key", "has_openrouter_key", "set_openrouter_key", "has_openai_key",
      "set_openai_key", "has_discord_secret", "set_discord_client_secret",
      // the sound server answers in its own time
      "get_audio_devices", "start_input_monitor",
      // the emptied statistics are flushed to the disk
      "reset_usage_stats",
      // GSettings waits for dconf to write
      "set_desktop_shortcuts"};
  std::set<std::string_view> async;
  for (const auto& spec : command_table()) {
    if (spec.mode == CommandMode::async) async.insert(spec.name);
  }
  // Comparing whole sets catches a command missing from the table as well as one that became
  // asynchronous without being listed.
  EXPECT_EQ(async, expected);
}

// Writes the parameters as one line, with "@" after a managed state and "?" after an optional one,
// as in "state@,monitor@,device?". Other types get no mark, so text and boolean look alike here.
std::string signature(const CommandSpec& spec) {
  std::string text;
  for (const auto& param : spec.params()) {
    if (!text.empty()) text += ',';
    text += std::string(param.name);
    if (param.type == ParamType::managed_state) text += "@";
    if (param.type == ParamType::optional_text || param.type == ParamType::optional_rechteck) text += "?";
  }
  return text;
}

TEST(CommandTable, ParametersInDeclaredOrder) {
  // The order is part of what is checked, because the first parameter that fails is the one
  // reported to the page.
  const std::vector<std::pair<std::string_view, std::string>> cases{
      {"bearbeiten_ausfuehren", "state@,session@,anweisung"},
      {"set_voicebar_klickzone", "zone@,rechteck?"},
      {"start_input_monitor", "state@,monitor@,device?"},
      {"save_settings", "state@,stats@,llm@,settings"},
      {"nachbessern", "state@,llm@,auftrag,anweisung?"},
      {"protokoll_senden", "state@,notiz?,bericht"},
      {"set_discord_mute", "state@,discordService@,mute"},
      {"install_addon", "source,state@,addons@"},
      {"check_addon_update", "id,state@,addons@"},
      {"uninstall_addon", "id,state@,addons@"},
      {"addon_view_action", "state@,addons@,id,action,item?"},
      {"hide_window", ""},
  };
  for (const auto& [name, expected] : cases) {
    const CommandSpec* spec = find_command(name);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(spec, nullptr) << name;
    EXPECT_EQ(signature(*spec), expected) << name;
  }
}

TEST_F(DispatcherTest, UnknownNamesAreLeftToTheFramework) {
  // These are near misses: other letter case, a trailing space, a missing last letter, the empty
  // name and a name with a prefix. The lookup accepts none of them.
  for (const std::string name : {"Get_settings", "get_settings ", "get_setting", "", "plugin:window|hide"}) {
    Replies replies;
    // False means that the dispatcher has not taken the call. It leaves the reply function unused,
    // so the caller can still answer.
    EXPECT_FALSE(dispatcher_.invoke({name, "{}", replies.reply()})) << name;
    EXPECT_TRUE(replies.answers().empty()) << name;
  }
  EXPECT_EQ(not_found_text("Get_settings"), "Command Get_settings not found");
}

TEST_F(DispatcherTest, CommandsWithoutHandlerAnswerNotFound) {
  // One synchronous and one asynchronous command. Both are in the table, so invoke accepts them
  // and the dispatcher itself sends the error, unlike for unknown names.
  for (const std::string name : {"get_models", "check_update"}) {
    const Answer answer = call(name);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, "\"Command " + name + " not found\"");
  }
}

TEST_F(DispatcherTest, NothingIsRepliedAsNull) {
  ASSERT_TRUE(dispatcher_.register_sync("hide_window",
                                        [](const CommandArgs&) -> Result<CommandReply> { return CommandReply(); }));
  // A command without parameters also accepts "null" in place of an argument object.
  const Answer answer = call("hide_window", "null");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "null");
}

TEST_F(DispatcherTest, HandlerErrorIsTheIpcErrorWithKeysInAlphabeticalOrder) {
  ASSERT_TRUE(dispatcher_.register_sync("hide_window", [](const CommandArgs&) -> Result<CommandReply> {
    return fail(AppError(ErrorKind::keine_auswahl));
  }));
  const Answer answer = call("hide_window");
  EXPECT_FALSE(answer.ok);
  // The expected text is built with the same library, which sorts object keys, so this compares
  // the values.
  EXPECT_EQ(answer.json, json({{"hint", nullptr},
                               {"kind", "keine_auswahl"},
                               {"message", AppError(ErrorKind::keine_auswahl).message()},
                               {"recoverable", true}})
                             .dump());
  // The literal start checks the key order without relying on how the expected text above was
  // produced.
  EXPECT_TRUE(answer.json.starts_with("{\"hint\":null,\"kind\":"));
}

TEST_F(DispatcherTest, RegistrationKeepsTheModeOfTheTable) {
  const SyncHandler sync = [](const CommandArgs&) -> Result<CommandReply> { return CommandReply(); };
  const AsyncHandler async = [](CommandArgs) -> asio::awaitable<Result<CommandReply>> { co_return CommandReply(); };
  // The return value tells whether the handler was taken. The wrong mode is refused here and in
  // the next line, an unknown name in the one after that.
  EXPECT_FALSE(dispatcher_.register_sync("check_update", sync));
  EXPECT_FALSE(dispatcher_.register_async("get_settings", async));
  EXPECT_FALSE(dispatcher_.register_sync("no_such_command", sync));
  // The same handler is accepted for a command of its own mode, so it was the mode that caused the
  // refusal above.
  EXPECT_TRUE(dispatcher_.register_async("check_update", async));
}

// One call and the exact answer it must give; ok tells whether the page receives a value or an
// error.
struct ArgumentCase {
  std::string command;
  std::string args;
  bool ok;
  std::string reply;
};

TEST_F(DispatcherTest, ArgumentRules) {
  echo("capture_hotkey", [](const CommandArgs& a) { return json(a.boolean("active")); });
  echo("validate_hotkey", [](const CommandArgs& a) { return json(a.text("combo")); });
  // The number is the position in the list of variants, counted from 0: "chord" is the fifth of
  // them and gives 4.
  echo("play_signal_tone_set", [](const CommandArgs& a) { return json(static_cast<int>(a.signal_tone_set("set"))); });
  echo("parse_addon_source", [](const CommandArgs& a) { return json(a.text("source")); });

  // Extra keys are ignored, and key names count with their letter case. Null for a required key is
  // a wrong type, not a missing key. Arguments that are no object, such as "[true]" or text that
  // is not JSON, hold no keys, so they give the message for a missing key.
  const std::vector<ArgumentCase> cases{
      {"capture_hotkey", R"({"active":true})", true, "true"},
      {"capture_hotkey", R"({"active":false,"extra":[1,{"x":2}]})", true, "false"},
      {"capture_hotkey", R"({"active":"true"})", false,
       R"("invalid args `active` for command `capture_hotkey`: invalid type: string \"true\", expected a boolean")"},
      {"capture_hotkey", R"({"active":null})", false,
       R"("invalid args `active` for command `capture_hotkey`: invalid type: null, expected a boolean")"},
      {"capture_hotkey", "{}", false, R"("command capture_hotkey missing required key active")"},
      {"capture_hotkey", "null", false, R"("command capture_hotkey missing required key active")"},
      {"capture_hotkey", "[true]", false, R"("command capture_hotkey missing required key active")"},
      {"capture_hotkey", "not json", false, R"("command capture_hotkey missing required key active")"},
      {"capture_hotkey", R"({"Active":true})", false, R"("command capture_hotkey missing required key active")"},
      {"validate_hotkey", R"({"combo":"Ctrl+Win"})", true, R"("Ctrl+Win")"},
      {"validate_hotkey", R"({"combo":5})", false,
       R"("invalid args `combo` for command `validate_hotkey`: invalid type: integer `5`, expected a string")"},
      {"validate_hotkey", R"({"combo":null})", false,
       R"("invalid args `combo` for command `validate_hotkey`: invalid type: null, expected a string")"},
      {"play_signal_tone_set", R"({"set":"chord"})", true, "4"},
      {"play_signal_tone_set", R"({"set":"Chord"})", false,
       "\"invalid args `set` for command `play_signal_tone_set`: unknown variant `Chord`, expected one of `plain`, "
       "`bell`, `wood`, `glide`, `chord`\""},
      {"parse_addon_source", R"({"source":"gh:owner/name"})", true, R"("gh:owner/name")"},
  };
  for (const auto& c : cases) {
    // The handlers stay registered across the cases, so the arguments are the only thing that
    // changes between two calls of one command.
    const Answer answer = call(c.command, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.args;
    EXPECT_EQ(answer.json, c.reply) << c.command << " " << c.args;
  }
}

TEST_F(DispatcherTest, OptionalArgumentsAbsentOrNullAreNotGiven) {
  echo("set_voicebar_klickzone", [](const CommandArgs& a) {
    const auto& r = a.rechteck("rechteck");
    // The text "none" stands for an absent rectangle, so it cannot be mixed up with a rectangle of
    // zeros.
    return r ? json({r->x, r->y, r->width, r->height}) : json("none");
  });
  // The state is declared before the rectangle, so without it the cases would end with the message
  // about the missing state.
  states_.manage("zone", std::make_shared<Counter>());
  // Whole numbers are accepted for the coordinates and come back as floating-point ones. The
  // largest unsigned 64-bit value is rounded up to 2 to the power of 64, which prints as
  // 1.8446744073709552e+19. Once a rectangle is given, its four fields are required.
  const std::vector<ArgumentCase> cases{
      {"set_voicebar_klickzone", "{}", true, R"("none")"},
      {"set_voicebar_klickzone", "null", true, R"("none")"},
      {"set_voicebar_klickzone", R"({"rechteck":null})", true, R"("none")"},
      {"set_voicebar_klickzone", R"({"rechteck":{"x":1,"y":-2,"w":3.5,"h":18446744073709551615}})", true,
       "[1.0,-2.0,3.5,1.8446744073709552e+19]"},
      {"set_voicebar_klickzone", R"({"rechteck":{"x":1,"y":2,"w":3}})", false,
       R"("invalid args `rechteck` for command `set_voicebar_klickzone`: missing field `h`")"},
      {"set_voicebar_klickzone", R"({"rechteck":{"x":1,"y":"2","w":3,"h":4}})", false,
       R"("invalid args `rechteck` for command `set_voicebar_klickzone`: invalid type: string \"2\", expected f32")"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.args;
    EXPECT_EQ(answer.json, c.reply) << c.args;
  }
}

TEST_F(DispatcherTest, TheFirstFailingParameterInDeclaredOrderIsReported) {
  bool ran = false;
  ASSERT_TRUE(dispatcher_.register_sync("bearbeiten_ausfuehren", [&ran](const CommandArgs&) -> Result<CommandReply> {
    ran = true;
    return CommandReply();
  }));
  // Two states are missing and the argument has the wrong type. One problem is reported per call,
  // and adding one state after the other moves the message on to the next parameter.
  EXPECT_EQ(call("bearbeiten_ausfuehren", R"({"anweisung":1})").json,
            R"("state not managed for field `state` on command `bearbeiten_ausfuehren`")");
  // States are looked up at the time of the call, so one that is added after the handler was
  // registered still counts.
  states_.manage("state", std::make_shared<Counter>());
  EXPECT_EQ(call("bearbeiten_ausfuehren", R"({"anweisung":1})").json,
            R"("state not managed for field `session` on command `bearbeiten_ausfuehren`")");
  states_.manage("session", std::make_shared<Counter>());
  EXPECT_EQ(call("bearbeiten_ausfuehren", "{}").json,
            R"("command bearbeiten_ausfuehren missing required key anweisung")");
  // The earlier calls failed during the parameter check, and the handler must not have run for any
  // of them.
  EXPECT_FALSE(ran);
  EXPECT_TRUE(call("bearbeiten_ausfuehren", R"({"anweisung":"kürzer"})").ok);
  EXPECT_TRUE(ran);
}

TEST_F(DispatcherTest, AsynchronousArgumentsMayComeBeforeStates) {
  ASSERT_TRUE(dispatcher_.register_async(
      "install_addon", [](CommandArgs) -> asio::awaitable<Result<CommandReply>> { co_return CommandReply(); }));
  // The argument is declared before the states here, so it is reported first although no state is
  // managed. With the argument given, the first missing state follows.
  EXPECT_EQ(call("install_addon", "{}").json, R"("command install_addon missing required key source")");
  EXPECT_EQ(call("install_addon", R"({"source":"x"})").json,
            R"("state not managed for field `state` on command `install_addon`")");
}

TEST_F(DispatcherTest, HandlersShareTheManagedStateByReference) {
  const auto counter = std::make_shared<Counter>();
  states_.manage("speech", counter);
  ASSERT_TRUE(dispatcher_.register_sync("unload_engine", [](const CommandArgs& a) -> Result<CommandReply> {
    // The type given here has to be the one that was registered under the name.
    return std::to_string(++a.state<Counter>("speech").value);
  }));
  EXPECT_EQ(call("unload_engine").json, "1");
  EXPECT_EQ(call("unload_engine").json, "2");
  // The test's own pointer shows both increments, so the handlers worked on this object and not on
  // a copy.
  EXPECT_EQ(counter->value, 2);
}

TEST_F(DispatcherTest, SynchronousHandlersRunOnTheCallingThread) {
  std::thread::id ran_on;
  ASSERT_TRUE(dispatcher_.register_sync("hide_window", [&ran_on](const CommandArgs&) -> Result<CommandReply> {
    ran_on = std::this_thread::get_id();
    return CommandReply();
  }));
  // Here invoke is used directly, because the helper waits for an answer and would hide one that
  // came late.
  Replies replies;
  ASSERT_TRUE(dispatcher_.invoke({"hide_window", "{}", replies.reply()}));
  EXPECT_EQ(replies.answers().size(), 1u);  // answered before invoke returned
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(DispatcherTest, AsynchronousHandlersRunAsTasksAndAnswerFromThere) {
  // Atomic because a thread of the pool writes it and the test's thread reads it.
  std::atomic<std::thread::id> ran_on;
  ASSERT_TRUE(
      dispatcher_.register_async("download_model", [&ran_on](CommandArgs a) -> asio::awaitable<Result<CommandReply>> {
        auto id = a.text("id");
        // The function captures by reference. That holds because the coroutine is suspended until
        // the work is done, and its local variables stay alive in the meantime.
        auto length = co_await runtime::run_blocking([&] {
          ran_on = std::this_thread::get_id();
          return id.size();
        });
        co_return std::to_string(length);
      }));
  states_.manage("speech", std::make_shared<Counter>());
  // The answer is the length of "base", computed on the pool's thread and sent by the task after
  // it resumed.
  EXPECT_EQ(call("download_model", R"({"id":"base"})").json, "4");
  EXPECT_NE(ran_on.load(), std::this_thread::get_id());

  // A parameter failure of an asynchronous command still counts as handled
  // and is answered by its task.
  const Answer missing = call("download_model", "{}");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, R"("command download_model missing required key id")");
}

TEST_F(DispatcherTest, ThrowingHandlerIsAnsweredAsInternalError) {
  ASSERT_TRUE(dispatcher_.register_sync(
      "hide_window", [](const CommandArgs& a) -> Result<CommandReply> { return a.text("not_declared"); }));
  const Answer answer = call("hide_window");
  EXPECT_FALSE(answer.ok);
  // Only the kind is compared, which leaves the wording of the message free.
  EXPECT_EQ(json::parse(answer.json).at("kind"), "internal");
}

}  // namespace
}  // namespace zarvo::lib
