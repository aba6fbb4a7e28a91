#pragma once
// Prompt text: a task's system message, its few-shot examples and the input
// as the last user turn, laid out by the model's chat template through
// llama.cpp and ending with the opening of the model's turn. For a template
// llama.cpp cannot apply that uses turn markers, the same conversation is
// laid out by hand in that form. Reads only what it is given; thread-safe.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib.h"

namespace kestrova {

// The opening and closing of a turn in the hand-built form.
inline constexpr std::string_view kTurnOpen = "<|turn>";
inline constexpr std::string_view kTurnClose = "<turn|>";

// The prompt for `input` (a rendered input object, or "{}" and "[]" when the
// task's shared prefix is worked out), from the first record of `table` for
// the task. Nothing when a text holds a NUL byte, or when the template fails
// and has no turn marker (with the debug line "chat template failed: ...").
// A table without a record for the task is a programming error.
std::optional<std::string> build_prompt(const ChatTemplate& chat_template,
                                        std::span<const PromptSet> table, SmartTask task,
                                        std::string_view input);

}  // namespace kestrova
