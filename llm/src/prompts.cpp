/*
 * Builds the prompt text for one task: it finds the task's record, refuses any text that holds a
 * NUL byte, and passes the system message, each example pair and the input to
 * llama_chat_apply_template with add_ass set, so the text ends at the opening of the model's turn.
 * The output buffer starts at twice the message bytes and is grown once to the length llama.cpp
 * reports. If llama.cpp returns a negative result and the template text holds the turn-open
 * marker, hand_built_prompt lays out the same conversation by hand. Otherwise a debug line is
 * written and nothing is returned.
 */
#include "prompts.h"

#include <llama.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/error.h"

namespace kestrova {
namespace {

// The cap keeps the buffer size within the int32 length argument of llama_chat_apply_template, so
// the static_casts below cannot overflow.
constexpr std::size_t kMaxTemplateBuffer = std::numeric_limits<std::int32_t>::max();

// Returns the first record whose task matches. A table without one throws InternalError, and the
// engine tests expect that error to come out of the engine's calls.
const PromptSet& prompt_record(std::span<const PromptSet> table, SmartTask task) {
  const auto it =
      std::find_if(table.begin(), table.end(), [&](const PromptSet& p) { return p.task == task; });
  if (it == table.end()) throw InternalError("every task has a prompt");
  return *it;
}

bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// The conversation in the turn-marker form, for templates llama.cpp does not know.
std::string hand_built_prompt(const PromptSet& record, std::string_view input) {
  std::string out;
  // Each turn is marker, role, newline, content, closing marker, newline; turn("user", "hi")
  // appends "<|turn>user\nhi<turn|>\n". Example replies take the role "model" here, where the
  // llama.cpp path uses "assistant".
  const auto turn = [&out](std::string_view role, std::string_view content) {
    out.append(kTurnOpen).append(role).append("\n").append(content);
    out.append(kTurnClose).append("\n");
  };
  turn("system", record.system);
  for (const PromptExample& example : record.examples) {
    turn("user", example.user);
    turn("model", example.reply);
  }
  turn("user", input);
  // The model's turn is left open with no closing marker, matching add_ass=true in the template
  // path.
  out.append(kTurnOpen).append("model\n");
  return out;
}

}  // namespace

std::optional<std::string> build_prompt(const ChatTemplate& chat_template,
                                        std::span<const PromptSet> table, SmartTask task,
                                        std::string_view input) {
  const PromptSet& record = prompt_record(table, task);

  // llama.cpp reads NUL-terminated texts: a text with a NUL byte cannot be
  // handed over whole.
  if (holds_nul(record.system) || holds_nul(input) ||
      std::any_of(record.examples.begin(), record.examples.end(),
                  [](const PromptExample& e) { return holds_nul(e.user) || holds_nul(e.reply); })) {
    return std::nullopt;
  }
  // input is a string_view that need not end in a NUL, so a std::string copy supplies the pointer
  // the last message holds. It and record must outlive both template calls.
  const std::string input_text(input);
  std::vector<llama_chat_message> messages;
  std::size_t content_bytes = record.system.size() + input.size();
  messages.push_back({"system", record.system.c_str()});
  for (const PromptExample& example : record.examples) {
    messages.push_back({"user", example.user.c_str()});
    messages.push_back({"assistant", example.reply.c_str()});
    content_bytes += example.user.size() + example.reply.size();
  }
  messages.push_back({"user", input_text.c_str()});

  // llama.cpp suggests twice the message text; it reports the length it needs
  // when that is not enough, and the call is repeated with that much room.
  std::string buffer(std::min(2 * content_bytes, kMaxTemplateBuffer), '\0');
  std::int32_t length = llama_chat_apply_template(chat_template.name.c_str(), messages.data(),
                                                  messages.size(), /*add_ass=*/true, buffer.data(),
                                                  static_cast<std::int32_t>(buffer.size()));
  // A result above the buffer size means the text was cut, so the buffer takes the reported length
  // and the call is repeated.
  if (length > static_cast<std::int32_t>(buffer.size())) {
    buffer.assign(static_cast<std::size_t>(length), '\0');
    length = llama_chat_apply_template(chat_template.name.c_str(), messages.data(), messages.size(),
                                       /*add_ass=*/true, buffer.data(),
                                       static_cast<std::int32_t>(buffer.size()));
  }
  if (length >= 0) {
    // The min keeps the resize within what was written, even if the second call still reports
    // more.
    buffer.resize(std::min(static_cast<std::size_t>(length), buffer.size()));
    return buffer;
  }

  // A negative length means llama.cpp could not apply the template; the hand-built form is used
  // only for templates that use turn markers.
  if (chat_template.text.find(kTurnOpen) != std::string::npos) {
    return hand_built_prompt(record, input);
  }
  debug_line("chat template failed: llama.cpp does not know the template (result " +
             std::to_string(length) + ")");
  return std::nullopt;
}

}  // namespace kestrova
