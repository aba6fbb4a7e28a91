#include "backend/commands.h"

#include <algorithm>
#include <array>
#include <utility>

#include "backend/diagnostics_commands.h"
#include "backend/file_commands.h"
#include "backend/json_depth.h"
#include "backend/model_status.h"
#include "backend/session_commands.h"
#include "base/utf8.h"
#include "embedded/license_llama_cpp.h"
#include "embedded/license_nlohmann_json.h"
#include "product.h"

namespace kestrova {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

template <class T>
using Arg = std::expected<T, std::string>;

// How a JSON value is named in an argument error.
std::string json_kind(const json& value) {
  switch (value.type()) {
    case json::value_t::string: {
      // Enough of the text to recognise it; page texts can be long.
      constexpr std::size_t kShown = 40;
      const auto& text = value.get_ref<const std::string&>();
      return "string " + json(text.size() <= kShown ? text : text.substr(0, kShown) + "...")
                             .dump(-1, ' ', false, json::error_handler_t::replace);
    }
    case json::value_t::number_unsigned:
    case json::value_t::number_integer:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case json::value_t::null:
      return "null";
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + json_kind(value) + ", expected " + std::string(expected);
}

// A whole number of 0 or more that fits 64 bits; the description otherwise.
Arg<std::uint64_t> read_count(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    return std::unexpected("invalid value: " + json_kind(value) +
                           ", expected a whole number of 0 or more");
  }
  return std::unexpected(invalid_type(value, "a whole number of 0 or more"));
}

// One call's arguments, read from its JSON object.
class Args {
 public:
  Args(std::string_view command, std::string_view text) : command_(command) {
    // Arguments nested too deeply to copy safely count as unreadable.
    if (json_depth_within(text)) args_ = json::parse(text, nullptr, false);
    if (!args_.is_object()) args_ = json::object();
  }
  // Frees the text once it is parsed, so that a pasted schedule is not held
  // once more while its command runs.
  Args(std::string_view command, std::string&& text) : Args(command, std::string_view(text)) {
    std::string().swap(text);
  }

  Arg<std::string> text(std::string_view key) const {
    return read(key, [](const json& v) -> Arg<std::string> {
      if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
      return v.get<std::string>();
    });
  }

  Arg<std::uint64_t> count(std::string_view key) const { return read(key, read_count); }

  // The id of the week page the page holds, which it may send with any
  // command that answers with a report; none (or not a text) is no id, and
  // the report then carries its week.
  std::string held_week() const {
    const auto found = args_.find("week_id");
    return found != args_.end() && found->is_string() ? found->get<std::string>() : std::string();
  }

  // As text(), moving the text out of the arguments instead of copying it.
  Arg<std::string> take_text(std::string_view key) {
    const auto found = args_.find(key);
    if (found == args_.end()) return std::unexpected(missing_key(command_, key));
    if (!found->is_string()) {
      return std::unexpected(invalid_args(key, command_, invalid_type(*found, "a string")));
    }
    return std::move(found->get_ref<std::string&>());
  }

  Arg<std::array<bool, 7>> week(std::string_view key) const {
    return read(key, [](const json& v) -> Arg<std::array<bool, 7>> {
      if (!v.is_array()) return std::unexpected(invalid_type(v, "an array of 7 booleans"));
      if (v.size() != 7) {
        return std::unexpected("invalid length " + std::to_string(v.size()) +
                               ", expected an array of 7 booleans");
      }
      std::array<bool, 7> days{};
      for (std::size_t i = 0; i < 7; ++i) {
        if (!v[i].is_boolean()) return std::unexpected(invalid_type(v[i], "a boolean"));
        days[i] = v[i].get<bool>();
      }
      return days;
    });
  }

  // "people" or "jobs".
  Arg<WeekList> week_list(std::string_view key) const {
    return read(key, [](const json& v) -> Arg<WeekList> {
      constexpr std::string_view kExpected = "\"people\" or \"jobs\"";
      if (!v.is_string()) return std::unexpected(invalid_type(v, kExpected));
      if (v == "people") return WeekList::People;
      if (v == "jobs") return WeekList::Jobs;
      return std::unexpected("invalid value: " + json_kind(v) + ", expected " +
                             std::string(kExpected));
    });
  }

  Arg<TableRows> rows(std::string_view key) const {
    return read(key, [](const json& v) -> Arg<TableRows> {
      constexpr std::string_view kRows = "an array of rows, each an array of strings";
      if (!v.is_array()) return std::unexpected(invalid_type(v, kRows));
      TableRows rows;
      rows.reserve(v.size());
      for (const json& row : v) {
        if (!row.is_array()) return std::unexpected(invalid_type(row, kRows));
        auto& cells = rows.emplace_back();
        cells.reserve(row.size());
        for (const json& cell : row) {
          if (!cell.is_string()) return std::unexpected(invalid_type(cell, "a string"));
          cells.push_back(cell.get<std::string>());
        }
      }
      return rows;
    });
  }

  // {"flags", "questions", "people"} (other keys ignored), or the three in an
  // array in that order.
  Arg<Rendered> rendered(std::string_view key) const {
    return read(key, [](const json& v) -> Arg<Rendered> {
      constexpr std::array<std::string_view, 3> kFields = {"flags", "questions", "people"};
      std::array<std::uint64_t, 3> counts{};
      if (v.is_array()) {
        if (v.size() != 3) {
          return std::unexpected("invalid length " + std::to_string(v.size()) +
                                 ", expected the counts flags, questions and people");
        }
        for (std::size_t i = 0; i < 3; ++i) {
          auto n = read_count(v[i]);
          if (!n) return std::unexpected(n.error());
          counts[i] = *n;
        }
      } else if (v.is_object()) {
        for (std::size_t i = 0; i < 3; ++i) {
          const auto field = v.find(kFields[i]);
          if (field == v.end()) {
            return std::unexpected("missing field `" + std::string(kFields[i]) + "`");
          }
          auto n = read_count(*field);
          if (!n) return std::unexpected(n.error());
          counts[i] = *n;
        }
      } else {
        return std::unexpected(invalid_type(v, "the counts flags, questions and people"));
      }
      return Rendered{counts[0], counts[1], counts[2]};
    });
  }

 private:
  template <class F>
  auto read(std::string_view key, F convert) const -> decltype(convert(json())) {
    const auto found = args_.find(key);
    if (found == args_.end()) return std::unexpected(missing_key(command_, key));
    auto value = convert(*found);
    if (!value) return std::unexpected(invalid_args(key, command_, value.error()));
    return value;
  }

  std::string_view command_;
  json args_;
};

template <class T>
std::unexpected<std::string> failed(const Arg<T>& arg) {
  return std::unexpected(arg.error());
}

// A report leaves out the week page `held_week` names (report_json.h).
CommandOutcome outcome(Report report, std::string held_week = {}) {
  return ReplyJson(std::move(report), std::move(held_week));
}
CommandOutcome outcome(CommandResult result, std::string held_week = {}) {
  if (!result) return std::unexpected(std::move(result.error()));
  return ReplyJson(std::move(*result), std::move(held_week));
}

// ---------------------------------------------------------------------------
// The commands that run at once

CommandOutcome app_mode(Commands& c, Args&) {
  if (c.state.self_test) {
    const std::uint64_t ready = elapsed_ms(c.state.start);
    Guard stored(c.state.self_test->page_ready_ms);
    if (!stored->has_value()) *stored = ready;
  }
  ordered_json reply = ordered_json::object();
  reply["selfTest"] = c.state.self_test.has_value();
  reply["uiTest"] = false;
  reply["version"] = kVersion;
  return reply;
}

CommandOutcome about(Commands&, Args&) {
  ordered_json reply = ordered_json::object();
  reply["version"] = kVersion;
  reply["variant"] = "off";
  reply["model_name"] = "";
  reply["model_license"] = "";
  reply["model_status"] =
      "Names and sites I'm unsure of come to you as quick Yes or No questions. Sure matches "
      "show as a chip you can undo.";
  reply["built_with_llama"] = false;
  // The full texts of the licenses of the third-party code built into the
  // program; the system's libraries come with their own.
  const auto text = [](const unsigned char* bytes, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), size);
  };
  reply["licenses"] = ordered_json::array(
      {{{"name", "llama.cpp"},
        {"text", text(embedded::license_llama_cpp, embedded::license_llama_cpp_size)}},
       {{"name", "nlohmann/json"},
        {"text", text(embedded::license_nlohmann_json, embedded::license_nlohmann_json_size)}}});
  return reply;
}

CommandOutcome page_error(Commands& c, Args& args) {
  auto message = args.text("message");
  if (!message) return failed(message);
  const std::string failure = "page error: " + *message;
  log_line(c.state, failure);
  if (c.state.self_test) {
    // Before the verdict (and before an evaluation has begun) the test fails
    // at once, without the shell's exit; afterwards the error is only logged.
    VerdictState open = VerdictState::Open;
    if (c.state.self_test->done->compare_exchange_strong(open, VerdictState::Given)) {
      give_verdict_and_end(short_verdict(failure), c.state.self_test->json_out, kSelfTestFailed);
    }
  }
  return nullptr;
}

CommandOutcome self_test_done(Commands& c, Args& args) {
  auto rendered = args.rendered("rendered");
  if (!rendered) return failed(rendered);
  if (c.state.self_test) {
    set_model_status(no_model_status());
    if (c.evaluate_self_test) c.evaluate_self_test(*rendered);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The commands with a dialog

// Runs a step of a command on the calling thread; a programming error answers
// the call and gives false.
template <class F>
bool guarded_step(Commands& c, std::string_view name, ReplyFn& reply, F&& step) {
  CommandReplyText done = run_command(c.state, name, [&]() -> CommandOutcome {
    step();
    return nullptr;
  });
  if (done) return true;
  reply(std::move(done));
  return false;
}

void open_file(Commands& c, std::string_view, ReplyFn reply) {
  c.host.show_file_dialog(
      open_schedule_dialog(), [&c, reply = std::move(reply)](DialogAnswer path) mutable {
        if (!path) return reply("null");
        c.host.run_worker([&c, reply = std::move(reply), path = std::move(path->path)]() mutable {
          reply(run_command(c.state, "open_file",
                            [&] { return outcome(open_path(c.state, c.emitter(), path)); }));
        });
      });
}

void write_save(Commands& c, ReplyFn reply, SaveTarget target) {
  c.host.run_worker([&c, reply = std::move(reply), target = std::move(target)]() mutable {
    reply(run_command(c.state, "save", [&]() -> CommandOutcome {
      auto saved = save_to(c.state, target);
      if (!saved) return std::unexpected(saved.error());
      return save_result_json(*saved);
    }));
  });
}

// Saving: the proposed name is worked out on a worker, the dialog shown
// without one, and the file written on another. A check of a schedule that
// could not be read is refused before the dialog (and again when written, in
// case the check failed while the dialog was open). A name typed without an
// extension gets the extension of the filter chosen in the dialog (".xlsx"
// when it has none) only after the dialog closed, so when that file exists
// the user is asked before it is replaced.
void save(Commands& c, std::string_view, ReplyFn reply) {
  c.host.run_worker([&c, reply = std::move(reply)]() mutable {
    std::expected<std::string, std::string> proposed;
    if (!guarded_step(c, "save", reply, [&] { proposed = proposed_save_name(c.state); })) return;
    if (!proposed) return reply(std::unexpected(std::move(proposed.error())));
    FileDialog dialog = save_check_dialog(std::move(*proposed));
    FileDialog shown = dialog;
    c.host.show_file_dialog(
        std::move(shown),
        [&c, reply = std::move(reply), dialog = std::move(dialog)](DialogAnswer choice) mutable {
          if (!choice) return reply("null");
          SaveTarget target = save_target(choice->path, filter_extension(dialog, choice->filter));
          if (!target.appended || !path_exists(target.path)) {
            return write_save(c, std::move(reply), std::move(target));
          }
          std::filesystem::path asked = target.path;
          c.host.confirm_replace(std::move(asked), [&c, reply = std::move(reply),
                                                    target = std::move(target)](bool yes) mutable {
            if (!yes) return reply("null");
            write_save(c, std::move(reply), std::move(target));
          });
        });
  });
}

void save_diagnostics(Commands& c, std::string_view args_json, ReplyFn reply) {
  auto text = Args("save_diagnostics", args_json).text("text");
  if (!text) return reply(failed(text));
  c.host.show_file_dialog(
      diagnostics_dialog(),
      [&c, reply = std::move(reply), text = std::move(*text)](DialogAnswer path) mutable {
        if (!path) return reply("null");
        c.host.run_worker([&c, reply = std::move(reply), text = std::move(text),
                           path = std::move(path->path)]() mutable {
          reply(run_command(c.state, "save_diagnostics", [&]() -> CommandOutcome {
            auto name = write_diagnostics(path, text);
            if (!name) return std::unexpected(name.error());
            return ordered_json(*name);
          }));
        });
      });
}

// ---------------------------------------------------------------------------
// The table of commands

// How a command runs: at once on the calling thread, on a worker (arguments
// first, then its body), or by its own steps (a command with a dialog, which
// holds no worker while the dialog is open).
enum class Runs : std::uint8_t { AtOnce, OnWorker, OwnSteps };

struct CommandEntry {
  std::string_view name;
  Runs runs;
  // AtOnce and OnWorker: the body, run under run_command.
  CommandOutcome (*body)(Commands&, Args&) = nullptr;
  // OwnSteps: starts the command, which answers `reply` itself.
  void (*start)(Commands&, std::string_view args_json, ReplyFn reply) = nullptr;
};

// Every command of the page, found by its exact name.
constexpr CommandEntry kCommands[] = {
    {"app_mode", Runs::AtOnce, app_mode},
    {"about", Runs::AtOnce, about},
    {"page_error", Runs::AtOnce, page_error},
    {"self_test_done", Runs::AtOnce, self_test_done},
    {"start", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto today = a.text("todayIso");
       if (!today) return failed(today);
       return outcome(start(c.state, c.emitter(), *today), a.held_week());
     }},
    {"example", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto today = a.text("todayIso");
       if (!today) return failed(today);
       return outcome(example(c.state, c.emitter(), *today), a.held_week());
     }},
    {"answer", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto subject = a.text("subject");
       if (!subject) return failed(subject);
       auto option = a.text("option");
       if (!option) return failed(option);
       return outcome(answer(c.state, c.emitter(), *subject, *option), a.held_week());
     }},
    {"undo_chip", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto index = a.count("index");
       if (!index) return failed(index);
       return outcome(undo_chip(c.state, c.emitter(), *index), a.held_week());
     }},
    {"forget_answer", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto subject = a.text("subject");
       if (!subject) return failed(subject);
       return outcome(forget_answer(c.state, c.emitter(), *subject), a.held_week());
     }},
    {"set_role", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto header = a.text("header");
       if (!header) return failed(header);
       auto role = a.text("role");
       if (!role) return failed(role);
       return outcome(set_role(c.state, c.emitter(), *header, *role), a.held_week());
     }},
    {"set_layout", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto layout = a.text("layout");
       if (!layout) return failed(layout);
       return outcome(set_layout(c.state, c.emitter(), *layout), a.held_week());
     }},
    {"set_sheet", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto sheet = a.text("sheet");
       if (!sheet) return failed(sheet);
       return outcome(set_sheet(c.state, c.emitter(), *sheet), a.held_week());
     }},
    {"set_workdays", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto days = a.week("days");
       if (!days) return failed(days);
       return outcome(set_workdays(c.state, c.emitter(), *days), a.held_week());
     }},
    {"toggle_day_off", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto date = a.text("date");
       if (!date) return failed(date);
       return outcome(toggle_day_off(c.state, c.emitter(), *date), a.held_week());
     }},
    {"week_rows", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto list = a.week_list("list");
       if (!list) return failed(list);
       auto from = a.count("from");
       if (!from) return failed(from);
       return ReplyJson(JsonText(week_rows(c.state, *list, *from)));
     }},
    {"table", Runs::OnWorker,
     [](Commands& c, Args&) -> CommandOutcome { return editable_table_json(table(c.state)); }},
    {"set_table", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto rows = a.rows("rows");
       if (!rows) return failed(rows);
       auto session = a.count("session");
       if (!session) return failed(session);
       return outcome(set_table(c.state, c.emitter(), *rows, *session), a.held_week());
     }},
    {"paste", Runs::OnWorker,
     [](Commands& c, Args& a) -> CommandOutcome {
       auto text = a.take_text("text");
       if (!text) return failed(text);
       return outcome(paste(c.state, c.emitter(), std::move(*text)), a.held_week());
     }},
    {"diagnostics", Runs::OnWorker,
     [](Commands& c, Args&) -> CommandOutcome { return ordered_json(diagnostics(c.state)); }},
    {"open_file", Runs::OwnSteps, nullptr, open_file},
    {"save", Runs::OwnSteps, nullptr, save},
    {"save_diagnostics", Runs::OwnSteps, nullptr, save_diagnostics},
};

const CommandEntry* find_command(std::string_view name) {
  const auto found = std::ranges::find(kCommands, name, &CommandEntry::name);
  return found != std::end(kCommands) ? &*found : nullptr;
}

}  // namespace

EmitEvent Commands::emitter() const {
  CommandHost* to = &host;
  return [to](std::string_view name, JsonText payload) { to->emit(name, std::move(payload)); };
}

bool is_command_name(std::string_view name) {
  return find_command(name) != nullptr;
}

std::string command_not_found(std::string_view name) {
  // Enough of the name to recognise it: a name of any length is echoed back.
  constexpr std::size_t kShown = 40;
  const std::size_t shown = utf8_prefix_bytes(name, kShown);
  if (shown == name.size()) return "Command " + std::string(name) + " not found";
  return "Command " + std::string(name.substr(0, shown)) + "... not found";
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args(std::string_view key, std::string_view command,
                         std::string_view description) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(description);
}

bool dispatch_command(Commands& c, std::string_view name, std::string_view args_json,
                      ReplyFn reply) {
  const CommandEntry* command = find_command(name);
  if (command == nullptr) {
    reply(std::unexpected(command_not_found(name)));
    return false;
  }
  switch (command->runs) {
    case Runs::AtOnce:
      reply(run_command(c.state, command->name, [&] {
        Args parsed(command->name, args_json);
        return command->body(c, parsed);
      }));
      break;
    case Runs::OnWorker:
      c.host.run_worker(
          [&c, command, args = std::string(args_json), reply = std::move(reply)]() mutable {
            reply(run_command(c.state, command->name, [&] {
              Args parsed(command->name, std::move(args));
              return command->body(c, parsed);
            }));
          });
      break;
    case Runs::OwnSteps:
      command->start(c, args_json, std::move(reply));
      break;
  }
  return true;
}

void emit_drag(CommandHost& host, bool dragging) {
  host.emit("drag", dragging ? "true" : "false");
}

namespace {

void report_drop_failure(Commands& c) {
  c.host.emit("problem", json_text(ordered_json(std::string(kCommandFailedText))));
}

}  // namespace

void on_drag_drop(Commands& c, const DragEvent& event) {
  switch (event.kind) {
    case DragKind::Enter:
    case DragKind::Over:
      emit_drag(c.host, true);
      return;
    case DragKind::Leave:
      emit_drag(c.host, false);
      return;
    case DragKind::Drop:
      emit_drag(c.host, false);
      if (event.paths.empty()) return;
      try {
        c.host.run_thread([&c, path = event.paths.front()] {
          // The thread's boundary: a programming error ends this open only.
          try {
            open_dropped_file(c.state, c.emitter(), path);
          } catch (...) {
            log_failure(c.state, "open_dropped_file");
            report_drop_failure(c);
          }
        });
      } catch (...) {
        report_drop_failure(c);  // no thread to open it on
      }
      return;
  }
}

}  // namespace kestrova
