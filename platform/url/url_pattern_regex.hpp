// URL Pattern: the regular expressions of pattern components.
//
// Engine: ICU's regex (icu::RegexPattern), chosen over PCRE2. The standard
// compiles each component as an ECMAScript RegExp with the "v" flag. ICU is
// already linked for IDNA, matches by code point as the "v" flag does, and
// has nested classes with set difference and intersection ("--", "&&"), which
// PCRE2 as shipped in Debian 12 lacks. Neither engine reads ECMAScript syntax
// as-is (ICU's \d, \w, \s, \b, ".", "$" and \v mean other things, and both
// accept syntax that ECMAScript rejects, such as (?R) or \H), so the source is
// parsed here as ECMAScript and re-emitted in a form whose meaning ICU cannot
// read differently: literals as \x{...}, classes as explicit code point
// ranges. Syntax that ECMAScript rejects fails to compile.
//
// Known differences from ECMAScript: ICU folds case fully where ECMAScript
// folds simply (with ignoreCase "ß" may match "ss"); a backreference to a
// group that did not take part fails instead of matching empty; lookbehind
// must have a bounded length; property escapes accept ICU's looser names;
// a repeat count past 16777215 is taken as unbounded; groups and classes
// nested more than 128 deep are refused. Within a repeated atom:
// once the minimum count is met an iteration that can match empty may still
// do so when the minimum is not zero ("(a*)+" on "aa" gives ""), a
// backreference sees captures of earlier iterations, and a capture empty at
// the very end of an earlier iteration counts as one of the last. A match
// that needs more than its bound of work (below) is no match.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::url {

struct CompiledRegex;

// Compiled once, shared by copies; matching is safe from several threads.
struct PatternRegex {
  std::shared_ptr<const CompiledRegex> compiled;
};

// nullopt when `source` is not a valid ECMAScript "v"-flag regular expression.
std::optional<PatternRegex> compile_regex(std::string_view source, bool ignore_case);

// Values of the unnamed capturing groups, in order (nullopt for a group that
// took no part). Named groups only ever come from a pattern's own regexp text
// and are not reported: the component's group names line up with the unnamed
// groups.
using RegexGroups = std::vector<std::optional<std::string>>;

// What a match bounded by work gives. Some expressions backtrack
// exponentially (a group per "*" of a pattern, tried against each way of
// splitting the input), so every match may take only so many of the engine's
// own steps and so much of its backtracking stack: the same bound on every
// machine, a small fraction of a second on any. A match that runs out ends
// undecided, with no value; it is no match.
template <typename T>
struct BoundedMatch {
  std::optional<T> value; // when it matched
  bool undecided = false; // the engine stopped before deciding
};

// The same, where only whether it matched counts.
enum class MatchOutcome { match, no_match, undecided };

BoundedMatch<RegexGroups> regex_exec(const PatternRegex& regex, std::string_view input);

} // namespace varnel::url
