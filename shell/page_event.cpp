#include "shell/page_event.hpp"

#include <nlohmann/json.hpp>

namespace varnel {
namespace {

// Streams the payload through nlohmann's SAX parser, which keeps its own
// explicit stack: ignored members may nest to any depth without recursion
// here, and no document tree is built.
class PayloadReader {
public:
  using json = nlohmann::json;

  std::optional<std::string> result() {
    if (kind_ == Kind::object && url_) return std::move(url_);
    if (kind_ == Kind::array && elements_ == 1) return std::move(url_);
    return std::nullopt;
  }

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(json::number_integer_t) { return scalar(); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(); }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(); }
  bool binary(json::binary_t&) { return false; }

  bool string(json::string_t& value) {
    if (depth_ != 1) return depth_ > 1; // a bare string at the top fails
    if (kind_ == Kind::array) {
      if (++elements_ > 1) return false;
      url_ = std::move(value);
    } else if (at_url_) {
      url_ = std::move(value);
    }
    return true;
  }

  bool start_object(std::size_t) { return open(Kind::object); }
  bool start_array(std::size_t) { return open(Kind::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    if (depth_ != 1) return true;
    at_url_ = name == "url";
    return !(at_url_ && url_); // a second "url" member fails
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

private:
  enum class Kind { none, object, array };

  // A value directly inside the record must be the url string: a non-string
  // there fails, elsewhere it belongs to an ignored member.
  bool member_value_allowed() const {
    if (depth_ == 0) return false;
    if (depth_ > 1) return true;
    return kind_ == Kind::object && !at_url_;
  }

  bool scalar() { return member_value_allowed(); }

  bool open(Kind kind) {
    if (depth_ == 0) {
      kind_ = kind;
    } else if (!member_value_allowed()) {
      return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  Kind kind_ = Kind::none;
  std::size_t depth_ = 0;
  bool at_url_ = false;
  std::size_t elements_ = 0;
  std::optional<std::string> url_;
};

} // namespace

std::optional<std::string> decode_payload_url(std::string_view text) {
  // The JSON reader skips a leading byte-order mark and takes a NUL byte for
  // the end of its input; neither belongs in valid JSON text.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
    return std::nullopt;
  PayloadReader reader;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
  return reader.result();
}

} // namespace varnel
