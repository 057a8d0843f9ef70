// Values known by a name of their own, as the options, the configuration file and a
// recording's header spell them: one table of names for each kind of value, read both ways,
// and the message that lists the names when a word is none of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zept::host {

template <typename T>
struct Named {
  std::string_view name;
  T value;
};

// The value of that name in the table; nullopt for any other word.
template <typename T, size_t N>
constexpr std::optional<T> valueNamed(const Named<T> (&table)[N], std::string_view name) {
  for (const Named<T>& entry : table) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

// The name of a value in the table ("" for one it lacks).
template <typename T, size_t N>
constexpr std::string_view nameOf(const Named<T> (&table)[N], T value) {
  for (const Named<T>& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return {};
}

// What a word that is none of the names is: "neither 'a' nor 'b'", "none of 'a', 'b' and 'c'".
template <typename T, size_t N>
std::string noneOfNames(const Named<T> (&table)[N]) {
  static_assert(N >= 2);
  const auto quoted = [](std::string_view name) { return "'" + std::string(name) + "'"; };
  if constexpr (N == 2) return "neither " + quoted(table[0].name) + " nor " + quoted(table[1].name);
  std::string text = "none of " + quoted(table[0].name);
  for (size_t i = 1; i + 1 < N; ++i) text += ", " + quoted(table[i].name);
  return text + " and " + quoted(table[N - 1].name);
}

}  // namespace zept::host
