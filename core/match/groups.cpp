#include "core/match/groups.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kestrova {

namespace {

// The latest answer per subject key, built once so that every lookup costs one
// subject key instead of a walk over all answers.
class AnswerIndex {
 public:
  AnswerIndex(ChipKind kind, const Answers& answers) : kind_(kind), answers_(answers) {
    for (const AnswerItem& item : answers.items) {
      if (std::holds_alternative<AnswerNo>(item.answer)) has_no_ = true;
      latest_.insert_or_assign(subject_key(item.question), &item.answer);
    }
  }
  // The subject forms (normal_form) of the texts this pass's questions were
  // answered about: a pair whose texts are not both among them has no answer.
  std::unordered_set<std::string> answered_texts() const {
    std::unordered_set<std::string> texts;
    for (const AnswerItem& item : answers_.items) {
      const auto add = [&](const auto& q) {
        texts.insert(normal_form(q.a));
        texts.insert(normal_form(q.b));
      };
      if (const auto* q = std::get_if<SamePerson>(&item.question); q && kind_ != ChipKind::Job) {
        add(*q);
      } else if (const auto* q = std::get_if<SameSite>(&item.question);
                 q && kind_ == ChipKind::Job) {
        add(*q);
      }
    }
    return texts;
  }
  // Whether any answer is a No: without one, nothing can be vetoed.
  bool has_no() const { return has_no_; }

  const Answer* find(std::string_view a, std::string_view b) const {
    if (latest_.empty()) return nullptr;
    const auto it = latest_.find(subject_key(pair_question(kind_, a, b)));
    return it == latest_.end() ? nullptr : it->second;
  }
  bool is_no(std::string_view a, std::string_view b) const {
    const Answer* answer = find(a, b);
    return answer != nullptr && std::holds_alternative<AnswerNo>(*answer);
  }

 private:
  ChipKind kind_;
  const Answers& answers_;
  bool has_no_ = false;
  std::unordered_map<std::string, const Answer*> latest_;
};

// The id whose text stands for a group of two: see group_display_names.
NameId better_form(NameId x, NameId y, std::span<const FormRank> ranks) {
  if (ranks[x] != ranks[y]) return ranks[x] > ranks[y] ? x : y;
  return std::min(x, y);
}

// Per root id, the id of its group's display text (other entries unused).
std::vector<NameId> best_ids(std::span<const FormRank> ranks, GroupForest& forest) {
  std::vector<NameId> best(ranks.size());
  std::vector<bool> seen(ranks.size(), false);
  for (NameId id = 0; id < ranks.size(); ++id) {
    const NameId root = forest.find(id);
    if (!seen[root]) {
      seen[root] = true;
      best[root] = id;
    } else if (ranks[id] > ranks[best[root]]) {
      best[root] = id;
    }
  }
  return best;
}

std::vector<std::string> display_names(std::span<const std::string> names,
                                       std::span<const FormRank> ranks, GroupForest& forest) {
  const std::vector<NameId> best = best_ids(ranks, forest);
  std::vector<std::string> display;
  display.reserve(names.size());
  for (NameId id = 0; id < names.size(); ++id) display.push_back(names[best[forest.find(id)]]);
  return display;
}

// A set of pair codes by open addressing: the work list below asks it once or
// twice per pair, and a node per entry would cost more than the question.
class CodeSet {
 public:
  explicit CodeSet(std::size_t expected) {
    while ((std::size_t{1} << bits_) < 2 * expected) ++bits_;
    slots_.assign(std::size_t{1} << bits_, kEmpty);
  }
  // Whether the code was new.
  bool insert(std::uint64_t code) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    if (!place(code)) return false;
    ++size_;
    return true;
  }

 private:
  // No two ids of a pass reach UINT32_MAX, so no code is all ones.
  static constexpr std::uint64_t kEmpty = UINT64_MAX;

  bool place(std::uint64_t code) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((code * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    while (slots_[i] != kEmpty) {
      if (slots_[i] == code) return false;
      i = (i + 1) & mask;
    }
    slots_[i] = code;
    return true;
  }
  void grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    ++bits_;
    slots_.assign(std::size_t{1} << bits_, kEmpty);
    for (std::uint64_t code : old) {
      if (code != kEmpty) place(code);
    }
  }

  unsigned bits_ = 4;
  std::size_t size_ = 0;
  std::vector<std::uint64_t> slots_;
};

struct Edge {
  NameId i = 0;
  NameId j = 0;
  MatchReason reason = MatchReason::Spelling;
};

class Resolver {
 public:
  Resolver(ChipKind kind, std::span<const std::string> names, const PairLists& pairs,
           const Answers& answers)
      : kind_(kind), names_(names), pairs_(pairs), answers_(kind, answers) {
    ranks_.reserve(names.size());
    for (const std::string& name : names) ranks_.push_back(form_rank(name));
  }

  GroupResult run(const Judge& judge, std::size_t question_room) {
    const std::unordered_set<std::uint64_t> vetoed = vetoes();
    GroupForest forest(names_.size());
    std::vector<Edge> edges = merge_sure_pairs(forest, vetoed);

    // Work list: the unsure pairs, then the short names whose full names lie
    // apart (or whose match was vetoed).
    std::vector<IdPair> fit_work;
    for (const auto& [k, full] : pairs_.fits) {
      bool apart = false;
      const NameId root = forest.find(full.front());
      for (NameId x : full) apart = apart || forest.find(x) != root;
      if (apart || vetoed.contains(id_pair_code(k, full.front()))) {
        for (NameId x : full) fit_work.emplace_back(k, x);
      }
    }
    const std::size_t work_size = pairs_.unsure.size() + fit_work.size();

    GroupResult out;
    // Display names kept per root and updated on each union, so each decision
    // names the groups as they stand without walking every name again.
    std::vector<NameId> best = best_ids(ranks_, forest);
    // Sized for the pairs of the listed questions: past them, most pairs are
    // counted without a code (see plain below).
    CodeSet seen(std::min(work_size, kMaxPassQuestions));
    // Questions are asked once per pair of texts; equal texts share the id
    // of their first name.
    std::vector<NameId> text_id(names_.size());
    {
      std::unordered_map<std::string_view, NameId> first_with;
      first_with.reserve(names_.size());
      for (NameId id = 0; id < names_.size(); ++id) {
        text_id[id] = first_with.try_emplace(names_[id], id).first->second;
      }
    }
    CodeSet asked(std::min(work_size, kMaxPassQuestions));
    // The questions' texts, by id; worded once their number is known.
    std::vector<IdPair> to_ask;
    // The names the questions not listed link, one to another.
    std::vector<bool> unlisted(names_.size());
    GroupForest unlisted_links(names_.size());
    // Once the list is full and nothing but an answer can join two groups,
    // the names that stay alone whatever the rest of the work list holds:
    // empty until then.
    std::vector<bool> plain;
    const auto weigh = [&](NameId a, NameId b) {
      const NameId ra = forest.find(a);
      const NameId rb = forest.find(b);
      if (ra == rb) return;
      if (!plain.empty() && plain[ra] && plain[rb]) {
        // Two names alone in their groups, with texts no other name and no
        // answer has, are a question of their own that no other pair asks:
        // counted without a code in either set.
        ++out.questions_more;
        unlisted[ra] = unlisted[rb] = true;
        unlisted_links.unite(ra, rb);
        return;
      }
      if (!seen.insert(id_pair_code(std::min(ra, rb), std::max(ra, rb)))) return;
      if (held_apart(forest, ra, rb)) return;
      const std::string& da = names_[best[ra]];
      const std::string& db = names_[best[rb]];
      std::optional<MatchReason> joined;
      bool decided = false;
      for (const auto& [x, y] : {std::pair{&da, &db}, std::pair{&names_[a], &names_[b]}}) {
        const Answer* answer = answers_.find(*x, *y);
        if (answer == nullptr || std::holds_alternative<AnswerPick>(*answer)) continue;
        decided = true;
        if (std::holds_alternative<AnswerYes>(*answer)) joined = MatchReason::Answered;
        break;
      }
      // The groups as they stand are shown by two names the pass tells
      // apart: they are two people (jobs), whatever joined the pair's names
      // to them.
      const bool shown_by_others =
          !((best[ra] == a && best[rb] == b) || (best[ra] == b && best[rb] == a));
      if (!decided && shown_by_others && pairs_.unlike && pairs_.unlike(best[ra], best[rb])) return;
      if (!decided) {
        switch (judge ? judge(da, db) : Verdict::NoOpinion) {
          case Verdict::Same:
            joined = MatchReason::Model;
            break;
          case Verdict::Different:
            break;
          case Verdict::NoOpinion:
            if (!asked.insert(id_pair_code(text_id[best[ra]], text_id[best[rb]]))) break;
            if (to_ask.size() < kMaxPassQuestions) {
              to_ask.emplace_back(best[ra], best[rb]);
              if (to_ask.size() == kMaxPassQuestions && !judge)
                plain = plain_names(forest, text_id);
            } else {
              ++out.questions_more;
              unlisted[best[ra]] = unlisted[best[rb]] = true;
              unlisted_links.unite(best[ra], best[rb]);
            }
            break;
        }
      }
      if (joined) {
        const NameId kept = better_form(best[ra], best[rb], ranks_);
        forest.unite(a, b);
        best[ra] = kept;
        edges.push_back({a, b, *joined});
      }
    };
    for (const auto& [a, b] : pairs_.unsure) weigh(a, b);
    for (const auto& [a, b] : fit_work) weigh(a, b);

    // Built in place: a question made apart and moved in costs a second
    // variant move per question, and there can be hundreds of thousands.
    out.questions.reserve(to_ask.size() + std::min(question_room, kMaxPassQuestions));
    for (const auto& [a, b] : to_ask) {
      if (kind_ == ChipKind::Job) {
        out.questions.emplace_back(std::in_place_type<SameSite>, names_[a], names_[b]);
      } else {
        out.questions.emplace_back(std::in_place_type<SamePerson>, names_[a], names_[b]);
      }
    }
    for (NameId id = 0; id < names_.size(); ++id) {
      if (unlisted[id] && unlisted_links.find(id) != id)
        out.unlisted.emplace_back(id, unlisted_links.find(id));
    }
    out.display = display_names(names_, ranks_, forest);
    out.roots.reserve(names_.size());
    for (NameId id = 0; id < names_.size(); ++id) out.roots.push_back(forest.find(id));
    // A chip says why its name is the name shown: the reason of an edge that
    // joins the two directly, else of the first edge that touches it.
    std::unordered_map<NameId, MatchReason> direct;
    for (const Edge& edge : edges) {
      if (names_[edge.j] == out.display[edge.i]) direct.try_emplace(edge.i, edge.reason);
      if (names_[edge.i] == out.display[edge.j]) direct.try_emplace(edge.j, edge.reason);
    }
    std::unordered_set<std::string_view> chipped;
    for (const Edge& edge : edges) {
      for (NameId x : {edge.i, edge.j}) {
        if (names_[x] == out.display[x] || !chipped.insert(names_[x]).second) continue;
        const auto joined = direct.find(x);
        out.chips.push_back({names_[x], out.display[x], kind_,
                             joined != direct.end() ? joined->second : edge.reason});
      }
    }
    return out;
  }

 private:
  // The sure matches that a No undoes: for each match of a trial grouping, a
  // No to either name and its trial display name, or to the two names.
  std::unordered_set<std::uint64_t> vetoes() {
    std::unordered_set<std::uint64_t> vetoed;
    if (!answers_.has_no()) return vetoed;
    GroupForest trial(names_.size());
    const std::vector<Edge> edges = merge_sure_pairs(trial, vetoed);
    const std::vector<std::string> display = display_names(names_, ranks_, trial);
    for (const Edge& e : edges) {
      if (answers_.is_no(names_[e.i], display[e.i]) || answers_.is_no(names_[e.i], names_[e.j]) ||
          answers_.is_no(names_[e.j], display[e.j])) {
        vetoed.insert(id_pair_code(e.i, e.j));
      }
    }
    return vetoed;
  }

  // The names alone in their groups, with a text no other name has, that no
  // answer names and no pair held apart holds. Without a judge, only an answer
  // joins groups, and an answer joins only groups holding a name it names: these
  // stay alone, and a pair of two of them is new each time the passes give it.
  std::vector<bool> plain_names(GroupForest& forest, std::span<const NameId> text_id) const {
    std::vector<std::uint32_t> members(names_.size(), 0);
    std::vector<std::uint32_t> same_text(names_.size(), 0);
    for (NameId id = 0; id < names_.size(); ++id) {
      ++members[forest.find(id)];
      ++same_text[text_id[id]];
    }
    std::vector<bool> plain(names_.size());
    for (NameId id = 0; id < names_.size(); ++id) {
      plain[id] = members[id] == 1 && forest.find(id) == id && same_text[text_id[id]] == 1;
    }
    for (const auto& [x, y] : pairs_.apart) plain[x] = plain[y] = false;
    const std::unordered_set<std::string> answered = answers_.answered_texts();
    if (!answered.empty()) {
      for (NameId id = 0; id < names_.size(); ++id) {
        if (plain[id] && answered.contains(normal_form(names_[id]))) plain[id] = false;
      }
    }
    return plain;
  }

  std::vector<Edge> merge_sure_pairs(GroupForest& forest,
                                     const std::unordered_set<std::uint64_t>& vetoed) const {
    std::vector<Edge> edges;
    for (const SurePair& p : pairs_.sure) {
      if (vetoed.contains(id_pair_code(p.i, p.j))) continue;
      if (held_apart(forest, forest.find(p.i), forest.find(p.j))) continue;
      forest.unite(p.i, p.j);
      edges.push_back({p.i, p.j, p.reason});
    }
    for (const auto& [k, full] : pairs_.fits) {
      const NameId root = forest.find(full.front());
      bool one_group = true;
      for (NameId x : full) one_group = one_group && forest.find(x) == root;
      if (!one_group || vetoed.contains(id_pair_code(k, full.front()))) continue;
      if (held_apart(forest, root, forest.find(k))) continue;
      forest.unite(full.front(), k);
      edges.push_back({k, full.front(),
                       pairs_.middle_initial.contains(k) ? MatchReason::MiddleInitial
                                                         : MatchReason::OnlyMatch});
    }
    return edges;
  }

  // Whether joining the groups of two roots would put a pair the user holds
  // apart into one group.
  bool held_apart(GroupForest& forest, NameId ra, NameId rb) const {
    if (ra == rb) return false;
    for (const auto& [x, y] : pairs_.apart) {
      const NameId rx = forest.find(x);
      const NameId ry = forest.find(y);
      if ((rx == ra && ry == rb) || (rx == rb && ry == ra)) return true;
    }
    return false;
  }

  ChipKind kind_;
  std::span<const std::string> names_;
  const PairLists& pairs_;
  AnswerIndex answers_;
  std::vector<FormRank> ranks_;
};

}  // namespace

GroupForest::GroupForest(std::size_t size) : parent_(size) {
  for (std::size_t i = 0; i < size; ++i) parent_[i] = static_cast<NameId>(i);
}

NameId GroupForest::find(NameId x) {
  NameId root = x;
  while (parent_[root] != root) root = parent_[root];
  while (parent_[x] != root) {
    const NameId next = parent_[x];
    parent_[x] = root;
    x = next;
  }
  return root;
}

void GroupForest::unite(NameId a, NameId b) {
  const NameId ra = find(a);
  const NameId rb = find(b);
  if (ra != rb) parent_[rb] = ra;
}

Question pair_question(ChipKind kind, std::string_view a, std::string_view b) {
  if (kind == ChipKind::Job) return SameSite{std::string(a), std::string(b)};
  return SamePerson{std::string(a), std::string(b)};
}

std::vector<std::string> group_display_names(std::span<const std::string> names,
                                             GroupForest& forest) {
  std::vector<FormRank> ranks;
  ranks.reserve(names.size());
  for (const std::string& name : names) ranks.push_back(form_rank(name));
  return display_names(names, ranks, forest);
}

std::size_t most_questions(const PairLists& pairs) {
  std::size_t most = pairs.unsure.size();
  for (const auto& [name, full] : pairs.fits) most += full.size();
  return most;
}

GroupResult resolve_groups(ChipKind kind, std::span<const std::string> names, PairLists pairs,
                           const Answers& answers, const Judge& judge, std::size_t question_room) {
  return Resolver(kind, names, pairs, answers).run(judge, question_room);
}

}  // namespace kestrova
