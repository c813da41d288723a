// "Did you mean" over the command table.
#include "commands/command_table.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kelvane {
namespace {

constexpr size_t kMaxSuggestionDistance = 2;

std::string WithoutUnderscores(std::string_view text) {
  std::string result(text);
  std::erase(result, '_');
  return result;
}

}  // namespace

size_t DamerauLevenshtein(std::string_view a, std::string_view b) {
  // Lowrance and Wagner: d has a border row and column of `infinity` in front.
  const size_t rows = a.size() + 2;
  const size_t columns = b.size() + 2;
  const size_t infinity = a.size() + b.size();
  std::vector<size_t> d(rows * columns);
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * columns + j]; };
  at(0, 0) = infinity;
  for (size_t i = 0; i <= a.size(); ++i) at(i + 1, 0) = infinity, at(i + 1, 1) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j + 1) = infinity, at(1, j + 1) = j;
  std::array<size_t, 256> last_row{};  // per byte: the last row of a that held it
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t last_column = 0;  // the last column of b that matched a[i - 1]
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t k = last_row[static_cast<unsigned char>(b[j - 1])];
      const size_t l = last_column;
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      if (cost == 0) last_column = j;
      at(i + 1, j + 1) = std::min({at(i, j) + cost, at(i + 1, j) + 1, at(i, j + 1) + 1,
                                   at(k, l) + (i - k - 1) + 1 + (j - l - 1)});
    }
    last_row[static_cast<unsigned char>(a[i - 1])] = i;
  }
  return at(a.size() + 1, b.size() + 1);
}

std::optional<size_t> ClosestName(std::string_view typed, std::span<const std::string_view> names) {
  std::optional<size_t> best;
  size_t best_distance = kMaxSuggestionDistance + 1;
  for (size_t i = 0; i < names.size(); ++i) {
    // Lengths that differ by more than the limit cannot come within it.
    const std::string_view name = names[i];
    const size_t gap =
        typed.size() > name.size() ? typed.size() - name.size() : name.size() - typed.size();
    if (gap > kMaxSuggestionDistance) continue;
    const size_t distance = DamerauLevenshtein(typed, name);
    // Fewer edits than the name has characters: ZZ is no typo of XG.
    if (distance > 0 && distance < name.size() && distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::string_view> SuggestCommand(std::string_view name) {
  const std::string bare = WithoutUnderscores(name);
  for (const Command& command : kCommands) {
    if (WithoutUnderscores(command.name) == bare) return command.name;
  }
  std::array<std::string_view, kCommands.size()> names;
  std::ranges::transform(kCommands, names.begin(), &Command::name);
  const std::optional<size_t> closest = ClosestName(name, names);
  if (!closest) return std::nullopt;
  return names[*closest];
}

}  // namespace kelvane
