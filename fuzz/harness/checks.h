// What every output of a conversion must be, whatever the input: checks
// that abort with a message naming the output when it is not, so that
// libFuzzer keeps the input as a finding.
#pragma once

#include <string_view>

namespace fuzz {

// Aborts with "what: why" on standard error.
[[noreturn]] void fail(std::string_view what, std::string_view why);

// Valid UTF-8.
void check_utf8(std::string_view what, std::string_view text);

// One KiCad S-expression: a list that opens first, closes last (trailing
// white space allowed), with balanced parentheses outside double-quoted
// strings, every string closed (a backslash escapes the next character),
// and no line break inside a string; valid UTF-8.
void check_sexpr(std::string_view what, std::string_view text);

// A well-formed XML document (parsed with pugixml) whose root is <svg>,
// valid UTF-8 without the characters XML forbids.
void check_svg(std::string_view what, std::string_view text);

// A JSON document that parses again, valid UTF-8.
void check_json(std::string_view what, std::string_view text);

}  // namespace fuzz
