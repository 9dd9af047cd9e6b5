#include "scan.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "find.h"
#include "pattern.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle {

namespace {

// The Unicode word characters, as the body of a character class: Alphabetic
// (letters, letter numbers and Other_Alphabetic, which is marks plus the
// circled and squared Latin letters), marks, decimal digits, connector
// punctuation and the two join controls. RE2's own \b and \w know ASCII only.
constexpr std::string_view kWordClass =
    "\\pL\\p{Nl}\\pM\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}"
    "\\x{24B6}-\\x{24E9}\\x{1F130}-\\x{1F149}\\x{1F150}-\\x{1F169}\\x{1F170}-\\x{1F189}";

RE2::Options quiet_options() {
  RE2::Options o;  // UTF-8; negated classes also match line feeds
  o.set_log_errors(false);
  return o;
}

std::string attr_pattern(std::string_view name) {
  std::string p(name);
  p += "=\"([^\"]*)\"";
  return p;
}

bool ends_in_word_character(std::string_view tag) {
  if (tag.empty()) return false;
  unsigned char last = static_cast<unsigned char>(tag.back());
  if (last < 0x80)
    return (last >= '0' && last <= '9') || (last >= 'A' && last <= 'Z') ||
           (last >= 'a' && last <= 'z') || last == '_';
  std::string p = "(?s).*[";
  pinmorph::append(p, kWordClass, "]");
  RE2 re(p, quiet_options());
  return RE2::FullMatch(re2::StringPiece(tag.data(), tag.size()), re);
}

// `<{tag}\b[^>]*/?>`. The match always runs to the first ">" after the
// name, so the optional "/" adds nothing; the boundary becomes a class for
// the one character after the name: after a word character it is ">" or any
// character that is not a word character, after anything else it is a word
// character.
std::string element_pattern(std::string_view tag) {
  std::string p = "<";
  p += RE2::QuoteMeta(re2::StringPiece(tag.data(), tag.size()));
  if (ends_in_word_character(tag))
    pinmorph::append(p, "(?:>|[^>", kWordClass, "][^>]*>)");
  else
    pinmorph::append(p, "[", kWordClass, "][^>]*>");
  return p;
}

bool is_ascii_word(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_plain_tag(std::string_view tag) {
  if (tag.empty()) return false;
  for (char c : tag)
    if (!is_ascii_word(static_cast<unsigned char>(c))) return false;
  return true;
}

// Whether the one character `c` (valid UTF-8) is a Unicode word character.
// Its class is compiled on first use: real libraries rarely have anything
// but ASCII right after a tag name.
bool is_word_character(std::string_view c) {
  static const RE2 word_class(std::string("[").append(kWordClass).append("]"), quiet_options());
  return RE2::FullMatch(re2::StringPiece(c.data(), c.size()), word_class);
}

// The length of the UTF-8 sequence its lead byte announces; 0 for a byte
// that cannot lead one.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether every byte is ASCII; the attributes of a tag nearly always are.
bool is_ascii(std::string_view text) {
  std::uint64_t any = 0, word = 0;
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080u) == 0;
}

enum class Verdict { kMatch, kNoMatch, kAskPattern };

// Decides the candidate at `at` of a plain tag, `close` being the first ">"
// after it, as the pattern `<{tag}(?:>|[^>W][^>]*>)` would: when the name is
// followed by ">" or by a character that is not a word character, the match
// runs to `close`, provided the bytes up to it are characters at all. Bytes
// that are not valid UTF-8 are left to the pattern, which knows how it
// treats them.
Verdict judge_plain(std::string_view text, std::size_t at, std::size_t close,
                    const pattern::Element& e) {
  const std::size_t after = at + e.opening.size();  // <= close: the name holds no ">"
  if (after == close) return Verdict::kMatch;
  const auto lead = static_cast<unsigned char>(text[after]);
  std::size_t rest = after + 1;
  if (lead < 0x80) {
    if (is_ascii_word(lead)) return Verdict::kNoMatch;
  } else {
    const std::size_t len = sequence_length(lead);
    if (len == 0 || len > close - after) return Verdict::kAskPattern;
    const std::string_view c = text.substr(after, len);
    if (!pinmorph::is_valid_utf8(c)) return Verdict::kAskPattern;
    if (is_word_character(c)) return Verdict::kNoMatch;
    rest = after + len;
  }
  const std::string_view tail = text.substr(rest, close - rest);
  return is_ascii(tail) || pinmorph::is_valid_utf8(tail) ? Verdict::kMatch : Verdict::kAskPattern;
}

}  // namespace

namespace pattern {

Attr::Attr(std::string_view name) {
  const bool word = !name.empty() && name.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789_") == std::string_view::npos;
  if (word)
    literal = std::string(name) + "=\"";
  else
    re = std::make_unique<RE2>(attr_pattern(name), quiet_options());
}

Element::Element(std::string_view tag)
    : opening(std::string("<").append(tag)),
      plain(is_plain_tag(tag)),
      source(element_pattern(tag)) {}

const RE2& Element::re() const {
  std::call_once(compiled_, [this] { re_ = std::make_unique<RE2>(source, quiet_options()); });
  return *re_;
}

// Compiled patterns are immutable and RE2 is safe to share, so one instance
// of each serves every call.
const Element& smd_element() {
  static const Element e("smd");
  return e;
}
const Element& pad_element() {
  static const Element e("pad");
  return e;
}
const Element& wire_element() {
  static const Element e("wire");
  return e;
}
const Element& pin_element() {
  static const Element e("pin");
  return e;
}
const Element& connect_element() {
  static const Element e("connect");
  return e;
}

std::optional<std::string_view> attr(std::string_view text, const Attr& a) {
  if (!a.literal.empty()) {
    std::size_t at = text.find(a.literal);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t begin = at + a.literal.size();
    std::size_t end = text.find('"', begin);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(begin, end - begin);
  }
  if (!a.re->ok()) return std::nullopt;
  re2::StringPiece groups[2];
  if (!a.re->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                  groups, 2))
    return std::nullopt;
  // A group that took part points into the text, also when it is empty; a
  // null position means the group did not take part (possible only when the
  // name itself holds a group).
  if (groups[1].data() == nullptr) return std::nullopt;
  return std::string_view(groups[1].data(), groups[1].size());
}

std::optional<double> fattr(std::string_view text, const Attr& a) {
  std::optional<std::string_view> v = attr(text, a);
  if (!v) return std::nullopt;
  return pinmorph::parse_float(pinmorph::trim_white_space(*v));
}

double rot_deg(std::string_view tag, const Attr& rot) {
  std::optional<std::string_view> v = attr(tag, rot);
  if (!v) return 0;
  std::size_t skip = v->find_first_not_of("MRS");
  std::string_view rest = skip == std::string_view::npos ? std::string_view() : v->substr(skip);
  return pinmorph::parse_float(rest).value_or(0);
}

std::optional<std::string_view> next_element(std::string_view text, std::size_t pos,
                                             const Element& e) {
  if (pos > text.size() || (!e.plain && !e.re().ok())) return std::nullopt;
  // The leftmost match starts at the first candidate "<tag" where the
  // pattern matches. In valid UTF-8 a candidate fails either at the
  // character after the name, or because no ">" follows it, and then no
  // later candidate can match either. Every byte is looked at a bounded
  // number of times, so a scan over the text stays linear.
  const re2::StringPiece whole(text.data(), text.size());
  std::size_t close = 0;  // the first ">" at or after the candidate, once known
  bool close_known = false;
  for (std::size_t at = find(text, e.opening, pos); at != std::string_view::npos;
       at = find(text, e.opening, at + 1)) {
    if (!close_known || close < at) {
      close = text.find('>', at);
      close_known = true;
    }
    if (close == std::string_view::npos) return std::nullopt;
    const Verdict verdict = e.plain ? judge_plain(text, at, close, e) : Verdict::kAskPattern;
    if (verdict == Verdict::kMatch) return text.substr(at, close + 1 - at);
    if (verdict == Verdict::kNoMatch) continue;
    re2::StringPiece m;
    if (e.re().Match(whole, at, text.size(), RE2::ANCHOR_START, &m, 1))
      return std::string_view(m.data(), m.size());
  }
  return std::nullopt;
}

}  // namespace pattern

std::optional<std::string_view> block(std::string_view text, std::string_view name) {
  std::string open = "<";
  open += name;
  std::size_t start = find(text, open);
  if (start == std::string_view::npos) return std::nullopt;
  std::string close = "</";
  pinmorph::append(close, name, ">");
  std::size_t end = find(text, close, start);
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(start, end + close.size() - start);
}

std::optional<std::string> attr(std::string_view text, std::string_view name) {
  pattern::Attr a(name);
  std::optional<std::string_view> v = pattern::attr(text, a);
  if (!v) return std::nullopt;
  return std::string(*v);
}

std::optional<double> fattr(std::string_view text, std::string_view name) {
  return pattern::fattr(text, pattern::Attr(name));
}

double rot_deg(std::string_view tag) { return pattern::rot_deg(tag, pattern::Attr("rot")); }

std::map<std::string, std::string, std::less<>> connect_map(std::string_view text) {
  const pattern::Element& connect = pattern::connect_element();
  pattern::Attr pin("pin");
  pattern::Attr pad("pad");
  std::map<std::string, std::string, std::less<>> map;
  pattern::for_each_element(text, connect, [&](std::string_view tag) {
    std::optional<std::string_view> name = pattern::attr(tag, pin);
    std::optional<std::string_view> pads = pattern::attr(tag, pad);
    if (name && pads) map.insert_or_assign(std::string(*name), std::string(*pads));
  });
  return map;
}

std::map<std::string_view, std::string_view, std::less<>> connect_pads(
    std::string_view text, std::vector<std::string_view> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const pattern::Element& connect = pattern::connect_element();
  pattern::Attr pin("pin");
  pattern::Attr pad("pad");
  std::map<std::string_view, std::string_view, std::less<>> map;
  pattern::for_each_element(text, connect, [&](std::string_view tag) {
    std::optional<std::string_view> name = pattern::attr(tag, pin);
    if (!name || !std::binary_search(names.begin(), names.end(), *name)) return;
    if (std::optional<std::string_view> pads = pattern::attr(tag, pad))
      map.insert_or_assign(*name, *pads);
  });
  return map;
}

std::string xesc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::vector<std::string_view> elements(std::string_view text, std::string_view tag) {
  std::vector<std::string_view> out;
  pattern::for_each_element(text, pattern::Element(tag),
                            [&](std::string_view m) { out.push_back(m); });
  return out;
}

}  // namespace eagle
