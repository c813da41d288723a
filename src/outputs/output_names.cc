// Finding an output by the name the list shows.
#include "outputs/output_names.h"

#include <charconv>

#include "common/stop.h"
#include "common/text.h"

namespace kelvane {
namespace {

// Case and blanks aside: "VirMIDI 0-1" and "virmidi0-1" are one name.
std::string Squeezed(std::string_view name) {
  std::string squeezed;
  for (char c : name) {
    if (c == ' ' || c == '\t') continue;
    // Only the ASCII letters a to z are raised; every other byte, such as those of a UTF-8 name,
    // is compared as it is, whatever the locale.
    squeezed.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return squeezed;
}

bool AllDigits(std::string_view text) {
  // Empty text needs its own test, since a search for a non-digit finds none there either.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A name's place among the outputs that share its name: "NAME #N" is the Nth, any other 1.
struct Numbered {
  std::string base;  // squeezed, without " #N"
  int ordinal = 1;
};

// Takes a name already squeezed, so the blank before "#" is gone: "UM-ONEMIDI1#2" gives
// "UM-ONEMIDI1" and 2. A name with no base before the "#", or no number after it, stays whole with
// ordinal 1.
Numbered SplitOrdinal(std::string squeezed) {
  const size_t hash = squeezed.rfind('#');
  if (hash == std::string::npos || hash == 0) return {std::move(squeezed), 1};
  const std::string_view digits = std::string_view(squeezed).substr(hash + 1);
  int ordinal = 0;
  // Four digits at most always fit an int.
  if (!AllDigits(digits) || digits.size() > 4 ||
      std::from_chars(digits.data(), digits.data() + digits.size(), ordinal).ec != std::errc()) {
    return {std::move(squeezed), 1};
  }
  // `digits` looks into `squeezed`, so the cut comes only after the number is read.
  squeezed.resize(hash);
  return {std::move(squeezed), ordinal};
}

}  // namespace

bool SameOutputName(std::string_view a, std::string_view b) { return Squeezed(a) == Squeezed(b); }

void NumberRepeatedNames(std::vector<NamedOutput>& outputs) {
  std::vector<std::string> names;
  // The names are taken before any gets its number. Otherwise "A", "a", "A" would end in a second
  // "#2", as "a #2" no longer equals "A".
  for (const NamedOutput& output : outputs) names.push_back(Squeezed(output.name));
  for (size_t i = 0; i < outputs.size(); ++i) {
    int seen = 1;
    for (size_t j = 0; j < i; ++j) seen += names[j] == names[i] ? 1 : 0;
    if (seen > 1) outputs[i].name += " #" + std::to_string(seen);
  }
}

void ThrowAmbiguousName(std::string_view form, std::string_view wanted,
                        const std::vector<NamedOutput>& outputs,
                        const std::vector<size_t>& candidates, std::string_view hint) {
  std::string report = "ERROR: " + std::string(form) + Printable(wanted) + " names " +
                       std::to_string(candidates.size()) + " outputs: ";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const NamedOutput& output = outputs[candidates[i]];
    if (i > 0) report += ", ";
    report.append("\"").append(Printable(output.name)).append("\" (");
    report.append(output.address).append(")");
  }
  report.append("; give more of the name or ").append(hint);
  throw RunStop(kExitBadUsage, report);
}

int FindNamedOutput(std::string_view form, std::string_view wanted,
                    const std::vector<NamedOutput>& outputs, std::string_view hint) {
  // A number is only ever an index: with seven outputs "7" gives -1 and is not then looked for
  // within the names.
  if (AllDigits(wanted)) {
    size_t index = 0;
    if (wanted.size() > 4 ||
        std::from_chars(wanted.data(), wanted.data() + wanted.size(), index).ec != std::errc()) {
      return -1;
    }
    return index < outputs.size() ? static_cast<int>(index) : -1;
  }
  const std::string squeezed = Squeezed(wanted);
  // An empty part would be found in every name.
  if (squeezed.empty()) return -1;
  std::vector<Numbered> names;
  for (const NamedOutput& output : outputs) names.push_back(SplitOrdinal(Squeezed(output.name)));
  // A whole name wins over every longer name that holds it ("VirMIDI 0-1", "VirMIDI 0-10").
  for (size_t i = 0; i < outputs.size(); ++i) {
    // Numbers are still on both sides here, so "um-one midi 1 #2" is a whole name too.
    if (Squeezed(outputs[i].name) == squeezed) return static_cast<int>(i);
  }
  const Numbered part = SplitOrdinal(squeezed);
  // The base is shorter only if a "#N" was cut off. This tells "um-one#1", which picks the
  // unnumbered first, from "um-one", which may match every repeat; both have ordinal 1.
  const bool numbered = part.base.size() < squeezed.size();
  std::vector<size_t> candidates;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool holds = numbered ? names[i].ordinal == part.ordinal &&
                                      names[i].base.find(part.base) != std::string::npos
                                : Squeezed(outputs[i].name).find(squeezed) != std::string::npos;
    if (holds) candidates.push_back(i);
  }
  if (candidates.empty()) return -1;
  if (candidates.size() > 1) ThrowAmbiguousName(form, wanted, outputs, candidates, hint);
  return static_cast<int>(candidates.front());
}

}  // namespace kelvane
