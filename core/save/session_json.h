#pragma once
// The JSON forms of the session records, for the code that sends them on (the
// page's report); kept apart so that only that code pulls in the JSON library.
#include <nlohmann/json.hpp>

#include "core/model/session.h"

namespace kestrova {

// A question is an object led by "type"; an answer is "yes", "no" or
// {"pick": text}.
nlohmann::ordered_json question_json(const Question& question);
nlohmann::ordered_json answer_json(const Answer& answer);

}  // namespace kestrova
