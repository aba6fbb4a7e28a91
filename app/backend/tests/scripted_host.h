#pragma once
// A host for the command tests: workers run at once on the calling thread, so
// each command has replied when dispatch_command returns; dialogs take their
// answers from the test's script; threads of their own are real and joined by
// wait(); events are recorded.
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "backend/command_host.h"
#include "backend/commands.h"

namespace kestrova {

class ScriptedHost final : public CommandHost {
 public:
  ~ScriptedHost() override { wait(); }

  // Answers for the next dialogs, oldest first; a dialog with none left is
  // cancelled (a replace question is declined).
  std::deque<DialogAnswer> file_answers;
  std::deque<bool> replace_answers;
  // What was shown, in order.
  std::vector<FileDialog> dialogs;
  std::vector<std::filesystem::path> replace_questions;

  void run_worker(std::move_only_function<void()> task) override { task(); }

  void run_thread(std::move_only_function<void()> task) override {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(task));
  }

  void show_file_dialog(FileDialog dialog,
                        std::move_only_function<void(DialogAnswer)> done) override {
    dialogs.push_back(std::move(dialog));
    DialogAnswer answer;
    if (!file_answers.empty()) {
      answer = std::move(file_answers.front());
      file_answers.pop_front();
    }
    done(std::move(answer));
  }

  void confirm_replace(std::filesystem::path path,
                       std::move_only_function<void(bool)> done) override {
    replace_questions.push_back(std::move(path));
    bool yes = false;
    if (!replace_answers.empty()) {
      yes = replace_answers.front();
      replace_answers.pop_front();
    }
    done(yes);
  }

  void emit(std::string_view name, JsonText payload_json) override {
    std::string payload = payload_json.whole();
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), std::move(payload));
  }

  // Joins every thread started so far.
  void wait() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }

  std::vector<std::pair<std::string, std::string>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<std::pair<std::string, std::string>> events_;
};

// A reply as the page gets it: its JSON text, or an error text.
using ReplyText = std::expected<std::string, std::string>;
inline ReplyText reply_text(const CommandReplyText& reply) {
  if (!reply) return std::unexpected(reply.error());
  return reply->whole();
}

// Dispatches one call and returns its reply; with ScriptedHost every command
// has replied by then (a dialog left open would not have).
inline std::optional<ReplyText> call(Commands& commands, std::string_view name,
                                     std::string_view args = "{}") {
  std::optional<ReplyText> reply;
  dispatch_command(commands, name, args,
                   [&reply](CommandReplyText text) { reply = reply_text(text); });
  return reply;
}

}  // namespace kestrova
