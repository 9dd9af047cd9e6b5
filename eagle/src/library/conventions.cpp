#include "conventions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

namespace {

parts::HAlign flipped(parts::HAlign h) {
  if (h == parts::HAlign::Left) return parts::HAlign::Right;
  if (h == parts::HAlign::Right) return parts::HAlign::Left;
  return h;
}

parts::VAlign flipped(parts::VAlign v) {
  if (v == parts::VAlign::Bottom) return parts::VAlign::Top;
  if (v == parts::VAlign::Top) return parts::VAlign::Bottom;
  return v;
}

// Turns a text that would read upside down by 180 degrees, keeping the
// area it covers: the anchor moves to the opposite corner of the text.
void make_readable(double& angle, Alignment& align, VerticalText vertical) {
  const bool upside_down =
      vertical == VerticalText::Up ? angle > 90 && angle <= 270 : angle >= 90 && angle < 270;
  if (!upside_down) return;
  angle = normalized_angle(angle - 180);
  align.h = flipped(align.h);
  align.v = flipped(align.v);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tags that start a new line: blocks where they open and where they close
// (so that paragraphs stand apart), list items and table rows where they
// open, line breaks.
bool breaks_line(std::string_view tag, bool closing) {
  for (std::string_view t :
       {"p", "div", "ul", "ol", "table", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote"})
    if (tag == t) return true;
  for (std::string_view t : {"br", "li", "tr", "hr"})
    if (tag == t) return !closing;
  return false;
}

// Decodes the HTML entity at the start of `text` (which starts with "&")
// into `out`; returns the bytes used, or 0 when it is no entity.
std::size_t decode_entity(std::string_view text, std::string& out) {
  const std::size_t semi = text.find(';');
  if (semi == std::string_view::npos || semi > 10) return 0;
  const std::string_view name = text.substr(1, semi - 1);
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"lt", "<"},           {"gt", ">"},           {"amp", "&"},
      {"quot", "\""},        {"apos", "'"},         {"nbsp", " "},
      {"deg", "\xC2\xB0"},   {"micro", "\xC2\xB5"}, {"plusmn", "\xC2\xB1"},
      {"Omega", "\xCE\xA9"}, {"copy", "\xC2\xA9"},  {"reg", "\xC2\xAE"}};
  for (const auto& [n, v] : kNamed) {
    if (name == n) {
      out += v;
      return semi + 1;
    }
  }
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 7) return 0;
    std::uint32_t cp = 0;
    for (char c : digits) {
      std::uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<std::uint32_t>(c - '0');
      else if (hex && c >= 'a' && c <= 'f')
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F')
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return 0;
      cp = cp * (hex ? 16 : 10) + d;
    }
    pinmorph::append_utf8(out, cp == 0 ? char32_t{0xFFFD} : static_cast<char32_t>(cp));
    return semi + 1;
  }
  return 0;
}

// True when the text holds something that looks like an HTML tag: then
// EAGLE shows it as rich text, where line ends are mere spaces.
bool looks_like_html(std::string_view text) {
  const std::size_t last_close = text.rfind('>');
  if (last_close == std::string_view::npos) return false;
  for (std::size_t i = text.find('<'); i < last_close; i = text.find('<', i + 1)) {
    const char c = text[i + 1];
    if (c == '/' || c == '!' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// Joins the lines trimmed, without blank lines at either end or two in a
// row.
std::string tidy_lines(std::string_view text) {
  std::string out;
  bool pending_blank = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    if (line.empty()) {
      pending_blank = !out.empty();
    } else {
      if (!out.empty()) out += pending_blank ? "\n\n" : "\n";
      out += line;
      pending_blank = false;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

double normalized_angle(double angle) {
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a = 0;  // fmod of a tiny negative value plus 360
  return a == 0 ? 0 : a;  // no negative zero
}

std::optional<Rotation> parse_rotation(std::string_view text) {
  Rotation rot;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'R'; ++i) {
    if (text[i] == 'S')
      rot.spin = true;
    else if (text[i] == 'M')
      rot.mirror = true;
    else
      return std::nullopt;
  }
  // No angle EAGLE writes comes near 32 characters.
  if (i == text.size() || text.size() - i > 32) return std::nullopt;
  std::optional<double> angle = pinmorph::parse_float(text.substr(i + 1));
  if (!angle || !std::isfinite(*angle) || std::fabs(*angle) > 1e6) return std::nullopt;
  rot.angle = normalized_angle(*angle);
  return rot;
}

Rotation read_rotation(const Element& e) {
  if (!e.has("rot")) return {};
  std::optional<Rotation> rot = parse_rotation(e.get("rot"));
  if (rot) return *rot;
  e.approximated("rot=" + quoted(e.get("rot")) + " is not an EAGLE orientation; R0 used");
  return {};
}

std::optional<Alignment> parse_alignment(std::string_view text) {
  using parts::HAlign;
  using parts::VAlign;
  if (text == "center") return Alignment{HAlign::Center, VAlign::Center};
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view v = text.substr(0, dash), h = text.substr(dash + 1);
  Alignment a;
  if (v == "bottom")
    a.v = VAlign::Bottom;
  else if (v == "center")
    a.v = VAlign::Center;
  else if (v == "top")
    a.v = VAlign::Top;
  else
    return std::nullopt;
  if (h == "left")
    a.h = HAlign::Left;
  else if (h == "center")
    a.h = HAlign::Center;
  else if (h == "right")
    a.h = HAlign::Right;
  else
    return std::nullopt;
  return a;
}

void orient_text(parts::TextStyle& style, Rotation rot, Alignment align, TextPlace place,
                 VerticalText vertical) {
  double angle = rot.angle;
  if (place == TextPlace::Board) {
    // Seen from the side it is written on, the text is an ordinary one.
    if (!rot.spin) make_readable(angle, align, vertical);
    style.mirrored = rot.mirror;
    if (rot.mirror) angle = normalized_angle(-angle);
  } else {
    if (rot.mirror) {
      angle = normalized_angle(-angle);
      align.h = flipped(align.h);
    }
    if (!rot.spin) make_readable(angle, align, vertical);
    style.mirrored = false;
  }
  style.rotation = angle;
  style.h_align = align.h;
  style.v_align = align.v;
}

DisplayText display_text(std::string_view eagle_text) {
  DisplayText out;
  out.text.reserve(eagle_text.size());
  bool open = false;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < eagle_text.size(); ++i) {
    const char c = eagle_text[i];
    if (c == '\\' && i + 1 < eagle_text.size() && eagle_text[i + 1] == '!') {
      out.text += '!';
      ++i;
    } else if (c == '!') {
      if (open && out.text.size() > begin) out.overbars.push_back({begin, out.text.size()});
      open = !open;
      begin = out.text.size();
    } else {
      out.text += c;
    }
  }
  if (open && out.text.size() > begin) out.overbars.push_back({begin, out.text.size()});
  return out;
}

std::string_view shown_pin_name(std::string_view name) { return name.substr(0, name.find('@')); }

std::string plain_text(std::string_view description) {
  if (!looks_like_html(description)) return tidy_lines(description);
  std::string flat;
  flat.reserve(description.size());
  bool space = false;  // a run of white space is pending
  auto put = [&](std::string_view piece) {
    if (space && !flat.empty() && flat.back() != '\n') flat += ' ';
    space = false;
    flat += piece;
  };
  // Past the last ">", a "<" starts no tag; knowing where that is keeps
  // a text of many "<" from being searched again and again.
  const std::size_t last_close = description.rfind('>');
  for (std::size_t i = 0; i < description.size();) {
    const char c = description[i];
    if (is_space(c)) {
      space = true;
      ++i;
    } else if (c == '<') {
      if (last_close == std::string_view::npos || i > last_close) {
        put("<");
        ++i;
        continue;
      }
      const std::size_t close = description.find('>', i);
      std::string_view tag = description.substr(i + 1, close - i - 1);
      const bool closing = !tag.empty() && tag.front() == '/';
      if (closing) tag.remove_prefix(1);
      const std::size_t name_end = tag.find_first_of(" \t\r\n/");
      const std::string name = pinmorph::ascii_lower(tag.substr(0, name_end));
      if (breaks_line(name, closing)) {
        flat += '\n';
        space = false;
      }
      i = close + 1;
    } else if (c == '&') {
      std::string decoded;
      const std::size_t used = decode_entity(description.substr(i), decoded);
      put(used ? std::string_view(decoded) : std::string_view("&"));
      i += used ? used : 1;
    } else {
      std::size_t end = i;
      while (end < description.size() && !is_space(description[end]) && description[end] != '<' &&
             description[end] != '&')
        ++end;
      put(description.substr(i, end - i));
      i = end;
    }
  }
  return tidy_lines(flat);
}

namespace {

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

std::size_t saturating_mul(std::size_t a, std::size_t b) {
  return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

// Appends as much of `piece` as fits below `limit` bytes.
void append_within(std::string& out, std::string_view piece, std::size_t limit) {
  if (out.size() < limit) out.append(piece.substr(0, limit - out.size()));
}

// The longest start of `text` of at most `limit` bytes that ends on a
// character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// How much of the technology and of the device a cut name ends with.
constexpr std::size_t kShownInTail = 48;

std::string without(std::string_view text, std::string_view dropped) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (dropped.find(c) == std::string_view::npos) out += c;
  return out;
}

}  // namespace

PartNames::PartNames(std::string_view deviceset)
    : deviceset_(deviceset),
      stars_(static_cast<std::size_t>(std::count(deviceset.begin(), deviceset.end(), '*'))),
      marks_(static_cast<std::size_t>(std::count(deviceset.begin(), deviceset.end(), '?'))) {}

const std::string& PartNames::pattern(bool drop_stars, bool drop_marks) {
  std::optional<std::string>& cached = patterns_[(drop_stars ? 1 : 0) + (drop_marks ? 2 : 0)];
  if (!cached) {
    std::string dropped;
    if (drop_stars) dropped += '*';
    if (drop_marks) dropped += '?';
    cached = dropped.empty() ? deviceset_ : without(deviceset_, dropped);
  }
  return *cached;
}

PartName PartNames::name(std::string_view device, std::string_view technology,
                         std::size_t limit) {
  // The length first, from the counts alone.
  const auto tech_marks =
      static_cast<std::size_t>(std::count(technology.begin(), technology.end(), '?'));
  const std::size_t middle =
      stars_ > 0 ? saturating_add(deviceset_.size() - stars_, saturating_mul(stars_, technology.size()))
                 : saturating_add(deviceset_.size(), technology.size());
  const std::size_t marks = saturating_add(marks_, saturating_mul(std::max<std::size_t>(stars_, 1), tech_marks));
  PartName out;
  out.full_size = marks > 0 ? saturating_add(middle - std::min(middle, marks), saturating_mul(marks, device.size()))
                            : saturating_add(middle, device.size());

  // Then the name, up to `limit` bytes and the character that crosses
  // it. A "*" or "?" whose replacement is empty is dropped from the pattern
  // beforehand, so that every step adds to the name and the walk ends
  // after `limit` steps at most.
  const std::size_t made = limit + 4;
  std::string technology_shown;
  for (std::size_t i = 0; i < technology.size() && technology_shown.size() < made; ++i) {
    if (technology[i] == '?')
      append_within(technology_shown, device, made);
    else
      technology_shown += technology[i];
  }
  std::string& name = out.text;
  const std::string& walked = pattern(technology_shown.empty(), device.empty());
  for (std::size_t i = 0; i < walked.size() && name.size() < made; ++i) {
    if (walked[i] == '*')
      append_within(name, technology_shown, made);
    else if (walked[i] == '?')
      append_within(name, device, made);
    else
      name += walked[i];
  }
  if (stars_ == 0) append_within(name, technology_shown, made);
  if (marks == 0) append_within(name, device, made);
  if (name.size() <= limit) return out;
  // Cut, the name ends in "..." and the technology and device, so that
  // the parts of a device set stay apart when their names' beginnings are
  // alike.
  std::string tail = "...";
  tail += cut_at_character(technology, kShownInTail);
  tail += cut_at_character(device, kShownInTail);
  if (tail.size() * 2 > limit) tail.clear();
  name.resize(cut_at_character(name, limit - tail.size()).size());
  name += tail;
  return out;
}

}  // namespace eagle::library
