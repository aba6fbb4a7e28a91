/*
 * Turns finding and overlap kinds into display labels and stable names, and builds the text of
 * each finding. write_finding chooses a sentence by the plan's kind and wording, takes person and
 * job names from NameIndex and date labels from DateLabels, and fills the Finding's message,
 * person, site and sites. The string builders add up the exact length first, then write every part
 * into an empty string in one pass, so the length they count must match what they write.
 */
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/join.h"
#include "core/check/analyze.h"
#include "core/check/analyze_internal.h"
#include "core/check/name_index.h"

namespace kestrova {

// The return after the switch covers a value that no case names, which reads as "Unstaffed".
std::string_view finding_label(FindingKind kind) {
  switch (kind) {
    case FindingKind::DoubleBooked:
      return "Double-booked";
    case FindingKind::AssignedWhileOff:
      return "Assigned while off";
    case FindingKind::NotBooked:
      return "Not booked";
    case FindingKind::Unstaffed:
      return "Unstaffed";
  }
  return "Unstaffed";
}

// Gives the enumerator's own spelling, for use as a stable key, where finding_label gives wording
// for people.
std::string_view finding_kind_name(FindingKind kind) {
  switch (kind) {
    case FindingKind::DoubleBooked:
      return "DoubleBooked";
    case FindingKind::AssignedWhileOff:
      return "AssignedWhileOff";
    case FindingKind::NotBooked:
      return "NotBooked";
    case FindingKind::Unstaffed:
      return "Unstaffed";
  }
  return "Unstaffed";
}

std::string_view overlap_label(OverlapKind kind) {
  switch (kind) {
    case OverlapKind::DuplicateEntry:
      return "Listed twice";
    case OverlapKind::SplitDay:
      return "Split day";
    case OverlapKind::InternalPlusSite:
      return "Shop and a job";
    case OverlapKind::SubcontractorMultiSite:
      return "Subcontractor at two jobs";
  }
  return "Subcontractor at two jobs";
}

std::string_view overlap_kind_name(OverlapKind kind) {
  switch (kind) {
    case OverlapKind::DuplicateEntry:
      return "DuplicateEntry";
    case OverlapKind::SplitDay:
      return "SplitDay";
    case OverlapKind::InternalPlusSite:
      return "InternalPlusSite";
    case OverlapKind::SubcontractorMultiSite:
      return "SubcontractorMultiSite";
  }
  return "SubcontractorMultiSite";
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 more not-booked days".
std::string more_not_booked_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " more not-booked day" : " more not-booked days");
}

// Three names {A, B, C} give "A, B and C", two give "A and B", one stands alone, and none give an
// empty string.
std::string join_names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

namespace analyze_detail {

namespace {

// How a message says that someone is away.
std::string_view off_phrase(OffKind kind) {
  // A kind that no case names falls back to plain "off".
  switch (kind) {
    case OffKind::Off:
      return "off";
    case OffKind::PTO:
      return "on PTO";
    case OffKind::Vacation:
      return "on vacation";
    case OffKind::Sick:
      return "out sick";
    case OffKind::Holiday:
      return "off for the holiday";
    case OffKind::Out:
      return "out";
  }
  return "off";
}

// The texts one after another, into `out` (empty), in one allocation, copied
// straight into it.
void concat_into(std::string& out, std::initializer_list<std::string_view> parts) {
  // The parts are measured first, so that resize_and_overwrite is asked for the exact final
  // length.
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  // The size is the one written: the room given may be larger than asked for.
  out.resize_and_overwrite(size, [&parts](char* start, std::size_t) {
    char* p = start;
    for (std::string_view part : parts) p = put_text(p, part);
    return static_cast<std::size_t>(p - start);
  });
}

// The texts before, the names as join_names joins them, then the texts after,
// into `out` (empty), in one allocation.
void concat_joined_into(std::string& out, std::initializer_list<std::string_view> before,
                        const std::vector<std::string>& names,
                        std::initializer_list<std::string_view> after) {
  constexpr std::string_view kComma = ", ", kAnd = " and ";
  std::size_t size = 0;
  for (std::string_view part : before) size += part.size();
  for (const std::string& name : names) size += name.size();
  // n names need n - 1 separators: the last is " and " and the other n - 2 are ", ". Three names
  // take one comma and one " and ". With zero or one name nothing is added, which matches the loop
  // below.
  if (names.size() >= 2) size += (names.size() - 2) * kComma.size() + kAnd.size();
  for (std::string_view part : after) size += part.size();
  out.resize_and_overwrite(size, [&](char* start, std::size_t) {
    char* p = start;
    for (std::string_view part : before) p = put_text(p, part);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) p = put_text(p, i + 1 == names.size() ? kAnd : kComma);
      p = put_text(p, names[i]);
    }
    for (std::string_view part : after) p = put_text(p, part);
    return static_cast<std::size_t>(p - start);
  });
}

}  // namespace

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  concat_into(out, parts);
  return out;
}

std::string concat_joined(std::initializer_list<std::string_view> before,
                          const std::vector<std::string>& names,
                          std::initializer_list<std::string_view> after) {
  std::string out;
  concat_joined_into(out, before, names, after);
  return out;
}

std::vector<std::string> job_names(const std::vector<Id>& jobs, const NameIndex& names) {
  std::vector<std::string> out;
  out.reserve(jobs.size());
  for (const Id job : jobs) out.push_back(names.job_name(job));
  return out;
}

// The Finding's message must start empty, since the builders write into it. Unstaffed findings set
// only site, NotBooked findings set only person, and the remaining kinds also list sites.
void write_finding(const FindingPlan& plan, const Output& out, const NameIndex& names,
                   DateLabels& labels, Finding& finding) {
  const std::string& label = labels(plan.date);
  if (plan.kind == FindingKind::Unstaffed) {
    const std::string& site = names.job_name(plan.site);
    // An OpenSlot plan reports a slot the job still has to fill. Any other wording says nobody is
    // on the job at all.
    if (plan.wording == FindingPlan::Wording::OpenSlot) {
      concat_into(finding.message, {site, " still needs someone on ", label, "."});
    } else {
      concat_into(finding.message, {"Nobody is on ", site, " on ", label, "."});
    }
    finding.site = site;
    return;
  }
  const std::string& name = names.person_name(plan.person);
  finding.person = name;
  if (plan.kind == FindingKind::NotBooked) {
    concat_into(finding.message, {name, " has nothing on ", label, "."});
    return;
  }
  std::vector<std::string>& sites = finding.sites;
  sites.reserve(plan.site_count);
  // The plan's sites are the run of out.sites starting at first_site, site_count long, so that run
  // must lie within out.sites.
  for (const Id job : std::span<const Id>(out.sites).subspan(plan.first_site, plan.site_count))
    sites.push_back(names.job_name(job));
  if (plan.kind == FindingKind::DoubleBooked && plan.wording == FindingPlan::Wording::NightBefore) {
    // The night before runs into this date's morning: the night is named by
    // the date it starts on.
    const std::string& night = labels(*plan.date.add_days(-1));
    concat_joined_into(finding.message, {name, " is at "}, sites,
                       {" on ", label, ": the night from ", night, " runs into the morning."});
  } else if (plan.kind == FindingKind::DoubleBooked) {
    // A plain double booking: "Name is at X and Y on label."
    concat_joined_into(finding.message, {name, " is at "}, sites, {" on ", label, "."});
  } else {
    // Any kind not handled above, such as AssignedWhileOff, reads as "Name is on PTO on label but
    // is also on X.", with the phrase taken from off_phrase.
    concat_joined_into(finding.message,
                       {name, " is ", off_phrase(plan.off), " on ", label, " but is also on "},
                       sites, {"."});
  }
}

}  // namespace analyze_detail

}  // namespace kestrova
