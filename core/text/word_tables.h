#pragma once
// The name lists as tables made when the program is built, from
// core/data/first_names.txt and surnames.txt by word_table.cpp: the sets
// word_set_from_text gives for those documents.
#include "core/text/word_set.h"

namespace kestrova::word_tables {

const WordSet& first_names();
const WordSet& surnames();

}  // namespace kestrova::word_tables
