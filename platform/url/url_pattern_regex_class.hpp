// URL Pattern regex: character classes of the "v" flag (nested classes, set
// difference and intersection, strings), the escapes they share with atoms,
// and the ICU text of a class set.
#pragma once

#include "platform/url/url_pattern_regex_reader.hpp"

#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace varnel::url::regex {

// After "[": the class up to its closing "]", as a set of code points and
// strings. False when it is malformed or nests past MAX_NESTING.
bool read_class(RegexReader& reader, icu::UnicodeSet& set);

enum class Escape { none, set, malformed };

// After "\": \d \D \s \S \w \W \p{..} \P{..}. Leaves the position alone when
// it is none of them.
Escape read_class_escape(RegexReader& reader, icu::UnicodeSet& set);

// After "\": a CharacterEscape. `in_class` admits the escapes that only a "v"
// class allows.
bool read_character_escape(RegexReader& reader, char32_t& value, bool in_class);

// ECMAScript's word characters, [0-9A-Za-z_].
icu::UnicodeSet word_characters();

// Writes `c` as \x{...}, which ICU cannot read as anything but that code point.
void append_code_point(icu::UnicodeString& out, char32_t c);

// Writes `set` as ICU pattern text of explicit code points: its strings first,
// longest first, as a "v" class tries them, then its ranges.
void append_set(icu::UnicodeString& out, const icu::UnicodeSet& set);

} // namespace varnel::url::regex
