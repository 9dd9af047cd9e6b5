/*
 * Implements the output checks for fuzz targets; each check calls fail, which prints a tagged line
 * and aborts at the first problem. check_sexpr scans the bytes once, tracking whether it is inside
 * a string and the parenthesis depth. check_svg scans for characters XML forbids before parsing
 * with pugixml, and check_json leaves parsing to nlohmann's accept.
 */
#include "checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "pinmorph/text.h"

namespace fuzz {

void fail(std::string_view what, std::string_view why) {
  // The %.*s form prints a string_view, which need not end in a null byte.
  std::fprintf(stderr, "==output check== %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(why.size()), why.data());
  std::abort();
}

void check_utf8(std::string_view what, std::string_view text) {
  if (!pinmorph::is_valid_utf8(text)) fail(what, "not valid UTF-8");
}

void check_sexpr(std::string_view what, std::string_view text) {
  check_utf8(what, text);
  if (text.empty() || text.front() != '(') fail(what, "does not open with '('");
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Inside a string a backslash consumes the next byte, which must exist and must not be a
      // line break.
      if (c == '\\') {
        if (++i == text.size()) fail(what, "a string ends in a lone backslash");
        if (text[i] == '\n' || text[i] == '\r') fail(what, "a line break inside a string");
      } else if (c == '"') {
        in_string = false;
      } else if (c == '\n' || c == '\r') {
        fail(what, "a line break inside a string at byte " + std::to_string(i));
      }
      continue;
    }
    // The first byte is '(', so depth 0 after byte 0 means the list has closed. Only white space
    // may follow: "(a)\n" passes, while "(a)(b)" fails at byte 3.
    if (depth == 0 && i > 0) {
      if (c != '\n' && c != ' ' && c != '\r' && c != '\t')
        fail(what, "text after the closing parenthesis at byte " + std::to_string(i));
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Depth cannot go below zero: a ')' at depth 0 after byte 0 is caught as trailing text
      // above.
      --depth;
    }
  }
  if (in_string) fail(what, "a string is not closed");
  if (depth != 0) fail(what, std::to_string(depth) + " parentheses not closed");
}

void check_svg(std::string_view what, std::string_view text) {
  check_utf8(what, text);
  // XML 1.0 allows no control character but tab and line breaks, nor the
  // non-characters U+FFFE and U+FFFF: a browser refuses such a picture.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      fail(what, "control character " + std::to_string(c) + " at byte " + std::to_string(i));
    // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF. substr at i + 1 is at most
    // the size and returns empty there. The i + 2 test runs only when byte i + 1 exists.
    if (c == 0xEF && text.substr(i + 1, 1) == "\xBF" &&
        (text.substr(i + 2, 1) == "\xBE" || text.substr(i + 2, 1) == "\xBF"))
      fail(what, "non-character U+FFFE or U+FFFF at byte " + std::to_string(i));
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed)
    fail(what, std::string("not well-formed XML: ") + parsed.description() + " at byte " +
                   std::to_string(parsed.offset));
  if (std::string_view(doc.document_element().name()) != "svg") fail(what, "the root is not <svg>");
}

void check_json(std::string_view what, std::string_view text) {
  check_utf8(what, text);
  if (!nlohmann::json::accept(text)) fail(what, "not a JSON document");
}

}  // namespace fuzz
