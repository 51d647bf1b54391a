/*
 * Compiles one component's pattern string to a regex and matches text against it. The regexp
 * source, the group names and the normalised string all come from one parsed part list with the
 * same options, which keeps captures and names in step.
 */
#include "platform/url/url_pattern_component.hpp"

#include "platform/url/url_pattern_generate.hpp"

namespace varnel::url {

std::optional<PatternComponent> compile_component(std::string_view input,
                                                  const EncodingCallback& encode,
                                                  const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::nullopt;
  GeneratedRegexp generated = generate_regular_expression(*parts, options);
  auto regex = compile_regex(generated.source, options.ignore_case);
  if (!regex) return std::nullopt;
  PatternComponent component{generate_pattern_string(*parts, options), std::move(*regex),
                             std::move(generated.names), false};
  for (const Part& part : *parts)
    if (part.type == PartType::regexp) component.has_regexp_groups = true;
  return component;
}

MatchOutcome matches_special_scheme(const PatternComponent& protocol) {
  // Stops at the first scheme that matches or is undecided. For "http{s}?", "ftp" and "file" fail
  // and "http" settles it.
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    auto match = regex_exec(protocol.regex, scheme);
    if (match.value) return MatchOutcome::match;
    if (match.undecided) return MatchOutcome::undecided;
  }
  return MatchOutcome::no_match;
}

BoundedMatch<ComponentResult> match_component(const PatternComponent& component,
                                              std::string_view input) {
  auto groups = regex_exec(component.regex, input);
  if (!groups.value) return {.value = std::nullopt, .undecided = groups.undecided};
  ComponentResult result{std::string(input), {}};
  // Capture i belongs to name i, and the loop ends at the shorter list. Captures are moved out, as
  // groups is not used again.
  for (std::size_t i = 0; i < groups.value->size() && i < component.group_names.size(); ++i)
    result.groups.emplace_back(component.group_names[i], std::move((*groups.value)[i]));
  return {.value = std::move(result)};
}

} // namespace varnel::url
