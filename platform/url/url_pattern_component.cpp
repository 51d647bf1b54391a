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

bool matches_special_scheme(const PatternComponent& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    if (regex_exec(protocol.regex, scheme)) return true;
  return false;
}

std::optional<ComponentResult> match_component(const PatternComponent& component,
                                               std::string_view input) {
  auto groups = regex_exec(component.regex, input);
  if (!groups) return std::nullopt;
  ComponentResult result{std::string(input), {}};
  for (std::size_t i = 0; i < groups->size() && i < component.group_names.size(); ++i)
    result.groups.emplace_back(component.group_names[i], std::move((*groups)[i]));
  return result;
}

} // namespace varnel::url
