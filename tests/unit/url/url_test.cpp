// What the shell reads from parsed URLs (host text, path segments,
// serialised form) for the addresses it handles, and the parser entry points
// that URL patterns build on. The standard's own test data runs separately.
#include "platform/url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using varnel::url::parse;
using varnel::url::parse_host;
using varnel::url::parse_with_state_override;
using varnel::url::State;
using varnel::url::Url;

struct ShellCase {
  const char* input;
  const char* host;  // nullptr: the URL has no host
  std::vector<std::string> path;
  const char* href;
};

// Addresses as the room opener builds them: the page's URL with the desktop
// query appended, whatever the URL already held.
const ShellCase SHELL_CASES[] = {
    {"https://orvane.app/desktop?is_desktop_app=true&lang=ar", "orvane.app", {"desktop"},
     "https://orvane.app/desktop?is_desktop_app=true&lang=ar"},
    {"https://orvane.app/room/abc123?is_desktop_app=true&lang=ar", "orvane.app", {"room", "abc123"},
     "https://orvane.app/room/abc123?is_desktop_app=true&lang=ar"},
    // Escapes stay as written, so the room id is "a%20b" either way.
    {"https://orvane.app/room/a%20b?is_desktop_app=true", "orvane.app", {"room", "a%20b"},
     "https://orvane.app/room/a%20b?is_desktop_app=true"},
    {"https://orvane.app/room/a b?is_desktop_app=true", "orvane.app", {"room", "a%20b"},
     "https://orvane.app/room/a%20b?is_desktop_app=true"},
    {"https://orvane.app/room/%2e%2E/x?q", "orvane.app", {"x"}, "https://orvane.app/x?q"},
    // The appended query lands inside an existing fragment.
    {"https://orvane.app/room/x#frag?is_desktop_app=true&lang=ar", "orvane.app", {"room", "x"},
     "https://orvane.app/room/x#frag?is_desktop_app=true&lang=ar"},
    {"https://orvane.app/room/x??is_desktop_app=true", "orvane.app", {"room", "x"},
     "https://orvane.app/room/x??is_desktop_app=true"},
    // Hosts the room-host test compares byte for byte.
    {"http://127.1:1420/room/r?is_desktop_app=true", "127.0.0.1", {"room", "r"},
     "http://127.0.0.1:1420/room/r?is_desktop_app=true"},
    {"http://0x7f.0.0.1/", "127.0.0.1", {""}, "http://127.0.0.1/"},
    {"http://2130706433/", "127.0.0.1", {""}, "http://127.0.0.1/"},
    {"http://app.localhost/?x", "app.localhost", {""}, "http://app.localhost/?x"},
    {"http://localhost./room/r", "localhost.", {"room", "r"}, "http://localhost./room/r"},
    {"HTTPS://Sub.ORVANE.App./room/r", "sub.orvane.app.", {"room", "r"}, "https://sub.orvane.app./room/r"},
    {"https://orvane.app:443/room/r", "orvane.app", {"room", "r"}, "https://orvane.app/room/r"},
    {"https://bücher.orvane.app/", "xn--bcher-kva.orvane.app", {""}, "https://xn--bcher-kva.orvane.app/"},
    // Credentials never pass for the host, in either direction.
    {"https://orvane.app@evil.example/room/r", "evil.example", {"room", "r"},
     "https://orvane.app@evil.example/room/r"},
    {"https://evil.example\\@orvane.app/", "evil.example", {"@orvane.app", ""},
     "https://evil.example/@orvane.app/"},
    {"https://evil.example#@orvane.app/", "evil.example", {""}, "https://evil.example/#@orvane.app/"},
    {"mailto:someone@orvane.app?is_desktop_app=true", nullptr, {}, "mailto:someone@orvane.app?is_desktop_app=true"},
};

TEST(Url, ShellAddresses) {
  for (const auto& c : SHELL_CASES) {
    SCOPED_TRACE(c.input);
    const auto url = parse(c.input);
    ASSERT_TRUE(url.has_value());
    if (c.host == nullptr) {
      EXPECT_FALSE(url->host.has_value());
      EXPECT_TRUE(url->has_opaque_path());
    } else {
      ASSERT_TRUE(url->host.has_value());
      EXPECT_EQ(*url->host, c.host);
      EXPECT_EQ(url->path, c.path);
    }
    EXPECT_EQ(url->href(), c.href);
  }
}

TEST(Url, AddressesThatDoNotParseWithoutBase) {
  for (const char* input : {"/room/x?is_desktop_app=true", "room/x", "//orvane.app/room/x", "",
                            "https://", "https://orvane.app:99999/", "https://orv ane.app/",
                            "http://256.256.256.256/", "http://1.2.3.4.5/", "https://[::1/"}) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(parse(input).has_value());
  }
}

// Page input is not always UTF-8; it is read as a browser reads it and never
// breaks the parser.
TEST(Url, IllFormedUtf8) {
  const auto url = parse("https://orvane.app/room/\xFF\xC3?q=\xE2\x82#\xF0\x9F");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->pathname(), "/room/%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(url->search(), "?q=%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%EF%BF%BD");
  EXPECT_FALSE(parse("https://orv\xFF" "ane.app/").has_value());
  EXPECT_FALSE(parse("https://orv%FFane.app/").has_value());
}

struct HostCase {
  const char* input;
  std::optional<std::string> domain; // parsed as a special URL's host
  std::optional<std::string> opaque; // parsed as an opaque host
};

// The standard's own host examples, plus the forms that patterns feed in.
const HostCase HOST_CASES[] = {
    {"EXAMPLE.COM", "example.com", "EXAMPLE.COM"},
    {"example%2Ecom", "example.com", "example%2Ecom"},
    {"faß.example", "xn--fa-hia.example", "fa%C3%9F.example"},
    {"0", "0.0.0.0", "0"},
    {"%30", "0.0.0.0", "%30"},
    {"0x", "0.0.0.0", "0x"},
    {"0xffffffff", "255.255.255.255", "0xffffffff"},
    {"[0:0::1]", "[::1]", "[::1]"},
    {"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]", "[1:0:0:2::3]"},
    {"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]", "[::ffff:c0a8:1]"},
    {"[0:0::1%5D", std::nullopt, std::nullopt},
    {"[0:0::%31]", std::nullopt, std::nullopt},
    {"09", std::nullopt, "09"},
    {"example.255", std::nullopt, "example.255"},
    {"example^example", std::nullopt, std::nullopt},
    {"a b", std::nullopt, std::nullopt},
    {"a%20b", std::nullopt, "a%20b"},
    {"", std::nullopt, ""},
};

TEST(Url, ParseHost) {
  for (const auto& c : HOST_CASES) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_host(c.input, false), c.domain);
    EXPECT_EQ(parse_host(c.input, true), c.opaque);
  }
}

struct OverrideCase {
  const char* start;  // URL the parser works on
  const char* input;
  State state;
  bool ok;            // the parser's result
  const char* href;   // the URL afterwards
};

// Runs as the URL setters and the pattern canonicalisers do. On failure the
// URL may be partly changed, so only successful runs state the result.
const OverrideCase OVERRIDE_CASES[] = {
    {"https://a.example/p", "http:", State::scheme_start, true, "http://a.example/p"},
    {"https://a.example/p", "foo:", State::scheme_start, true, "https://a.example/p"},
    {"foo://a/p", "https:", State::scheme_start, true, "foo://a/p"},
    {"https://a.example:80/p", "http:", State::scheme_start, true, "http://a.example/p"},
    {"https://a.example/p", "1http:", State::scheme_start, false, nullptr},
    {"https://a.example/p", "b.example:8080", State::host, true, "https://b.example:8080/p"},
    {"https://a.example/p", "b.example:8080", State::hostname, false, nullptr},
    {"https://a.example/p", "B.Example/ignored", State::hostname, true, "https://b.example/p"},
    {"https://a.example/p", "", State::hostname, false, nullptr},
    {"foo://a/p", "", State::hostname, true, "foo:///p"},
    {"foo://u@a/p", "", State::hostname, false, nullptr},
    {"file://a/p", "localhost", State::hostname, true, "file:///p"},
    {"https://a.example/p", "8080", State::port, true, "https://a.example:8080/p"},
    {"https://a.example:8080/p", "443", State::port, true, "https://a.example/p"},
    {"https://a.example/p", "8080/rest", State::port, true, "https://a.example:8080/p"},
    {"https://a.example/p", "80x", State::port, true, "https://a.example:80/p"},
    {"https://a.example/p", "x80", State::port, false, nullptr},
    {"https://a.example/p", "65536", State::port, false, nullptr},
    {"https://a.example/p", "/a/./b/../c d?#", State::path_start, true, "https://a.example/a/c%20d%3F%23"},
    {"https://a.example/p", "q=a b#c'", State::query, true, "https://a.example/p?q=a%20b%23c%27"},
    {"foo://a/p", "q=a b#c'", State::query, true, "foo://a/p?q=a%20b%23c'"},
    {"https://a.example/p", "a b#c", State::fragment, true, "https://a.example/p#a%20b#c"},
    {"data:x", "a b?c", State::opaque_path, true, "data:xa b?c"},
    // States that read a base fail cleanly, as an override has none.
    {"https://a.example/p", "x", State::no_scheme, false, nullptr},
    {"https://a.example/p", "x", State::relative, false, nullptr},
    {"https://a.example/p", "x", State::relative_slash, false, nullptr},
};

TEST(Url, ParseWithStateOverride) {
  for (const auto& c : OVERRIDE_CASES) {
    SCOPED_TRACE(std::string(c.start) + " <- " + c.input);
    auto url = parse(c.start);
    ASSERT_TRUE(url.has_value());
    if (c.state == State::path_start) url->path.clear();
    if (c.state == State::query) url->query.emplace();
    if (c.state == State::fragment) url->fragment.emplace();
    EXPECT_EQ(parse_with_state_override(c.input, *url, c.state), c.ok);
    if (c.ok) {
      EXPECT_EQ(url->href(), c.href);
    }
  }
}

TEST(Url, BlobOrigin) {
  EXPECT_EQ(parse("blob:https://orvane.app:443/uuid")->origin(), "https://orvane.app");
  EXPECT_EQ(parse("blob:ftp://orvane.app/uuid")->origin(), "null");
  EXPECT_EQ(parse("file:///tmp/x")->origin(), "null");
}

} // namespace
