// url-parse: reads one JSON value per line, a URL string or [url, base], and
// prints one JSON object per line with the URL API's getters, or
// {"failure":true} when the URL does not parse.
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/url/url.hpp"

namespace {

using Json = nlohmann::ordered_json;
namespace url = varnel::url;

struct Request {
  std::string input;
  std::optional<std::string> base;
};

// An empty result means the line has the wrong shape, which main tells apart from a URL that fails
// to parse. "/x", ["/x"] and ["/x", null] all give a request without a base, while ["/x", 5]
// passes neither inner test and falls through to nullopt.
std::optional<Request> read_request(const std::string& line) {
  // With exceptions turned off, bad JSON yields a discarded value, neither string nor array, so it
  // too ends at nullopt.
  const Json value = Json::parse(line, nullptr, false);
  if (value.is_string()) return Request{value.get<std::string>(), std::nullopt};
  if (value.is_array() && (value.size() == 1 || value.size() == 2) && value[0].is_string()) {
    // The size is tested first because a one-element array has no value[1] to read.
    if (value.size() == 1 || value[1].is_null()) return Request{value[0].get<std::string>(), std::nullopt};
    if (value[1].is_string()) return Request{value[0].get<std::string>(), value[1].get<std::string>()};
  }
  return std::nullopt;
}

Json describe(const std::optional<url::Url>& parsed) {
  if (!parsed) return Json{{"failure", true}};
  return Json{
      {"href", parsed->href()},          {"origin", parsed->origin()},
      {"protocol", parsed->protocol()},  {"username", parsed->username},
      {"password", parsed->password},    {"host", parsed->host_port()},
      {"hostname", parsed->hostname()},  {"port", parsed->port_text()},
      {"pathname", parsed->pathname()},  {"search", parsed->search()},
      {"hash", parsed->hash()},
  };
}

} // namespace

int main() {
  int status = 0;
  std::string line;
  std::size_t number = 0;
  while (std::getline(std::cin, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto request = read_request(line);
    // Stays empty for a malformed line, so describe still prints a failure object and output lines
    // keep pace with input lines. Only the malformed case sets the exit status to 1.
    std::optional<url::Url> parsed;
    if (!request) {
      std::cerr << "url-parse: line " << number << " is neither a JSON string nor [url, base]\n";
      status = 1;
    } else if (request->base) {
      parsed = url::parse(request->input, *request->base);
    } else {
      parsed = url::parse(request->input);
    }
    std::cout << describe(parsed).dump() << '\n';
  }
  return status;
}
