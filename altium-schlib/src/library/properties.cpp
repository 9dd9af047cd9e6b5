/*
 * Splits a text record's body into key and value views, sorts them by a case-insensitive key order
 * and reads them as raw bytes, decoded text, whole numbers, reals, millimetre lengths and flags.
 * parse_properties must run first; each read goes through find, whose binary search relies on the
 * same compare_keys order the sort used, so the two must stay in step. The views point into the
 * body given to parse_properties, which must outlive the Properties. Typed reads that meet a
 * present but unreadable value append a message to Fields::problems and return their fallback.
 */
#include "properties.h"

#include <algorithm>
#include <cmath>

#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_schlib::detail {

namespace {

constexpr std::string_view kUtf8Prefix = "%UTF8%";

// Upper-cases ASCII letters only; all other bytes, including UTF-8 lead and continuation bytes,
// pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Packs the first eight upper-cased bytes big-endian and pads short keys with zeros, so comparing
// heads as numbers orders them like comparing those bytes; for example "Ab" gives
// 0x4142000000000000.
std::uint64_t head_of(std::string_view key) {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < 8; ++i)
    h = (h << 8) | (i < key.size() ? static_cast<unsigned char>(upper(key[i])) : 0u);
  return h;
}

// Keys ordered by length, then by their heads, then by the rest of their
// bytes without regard to case: all that lookups need, and quick.
int compare_keys(std::string_view a, std::uint64_t a_head, std::string_view b, std::uint64_t b_head) {
  // Keys of different lengths never compare equal, and equal heads mean equal first eight bytes,
  // so the loop only checks from byte 8 on.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (a_head != b_head) return a_head < b_head ? -1 : 1;
  for (std::size_t i = 8; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(upper(a[i])), y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The first property of `key` with the given UTF-8 marking.
const Property* find(const Properties& p, std::string_view key, bool utf8) {
  const std::uint64_t head = head_of(key);
  // lower_bound lands on the first key equal under compare_keys; since the sort keeps equal keys
  // in record order, the scan returns the earliest one with the wanted marking and skips copies
  // with the other.
  auto it = std::lower_bound(p.items.begin(), p.items.end(), key,
                             [&](const Property& a, std::string_view k) {
                               return compare_keys(a.key, a.head, k, head) < 0;
                             });
  for (; it != p.items.end() && compare_keys(it->key, it->head, key, head) == 0; ++it)
    if (it->utf8 == utf8) return &*it;
  return nullptr;
}

// Numbers are written plainly; surrounding blanks are tolerated.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Trailing carriage returns and newlines are dropped as well, but at the front only spaces and
  // tabs.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string quoted(std::string_view raw) { return "\"" + decode_altium_text(raw) + "\""; }

}  // namespace

Properties parse_properties(std::string_view body) {
  while (!body.empty() && body.back() == '\0') body.remove_suffix(1);
  Properties out;
  // One slot per bar plus one bounds the parts next_property can return, so emplace_back never
  // reallocates.
  out.items.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), '|')) + 1);
  std::size_t pos = 0;
  while (const std::optional<pinmorph::altium::Property> part =
             pinmorph::altium::next_property(body, pos)) {
    // Each view is built from its pointer and length, never copied from
    // another view in memory: a view stored as two words and read back as
    // one block stalls the processor on every property.
    const char* const written = part->key.data();
    const std::size_t written_size = part->key.size();
    // The prefix counts only when the key is strictly longer than it, so a key that is exactly
    // "%UTF8%" stays a plain key of that name.
    const bool utf8 = written_size > kUtf8Prefix.size() &&
                      equal_ci({written, kUtf8Prefix.size()}, kUtf8Prefix);
    const std::size_t skip = utf8 ? kUtf8Prefix.size() : 0;
    const std::string_view key(written + skip, written_size - skip);
    Property& prop = out.items.emplace_back();
    prop.value = {part->value.data(), part->value.size()};
    prop.key = key;
    prop.utf8 = utf8;
    // The position is the sort's tie-break, since std::sort is not stable; without it duplicate
    // keys could come out in any order and find could return a later copy.
    prop.order = static_cast<std::uint32_t>(out.items.size() - 1);
    prop.head = head_of(key);
  }
  std::sort(out.items.begin(), out.items.end(), [](const Property& a, const Property& b) {
    const int c = compare_keys(a.key, a.head, b.key, b.head);
    return c != 0 ? c < 0 : a.order < b.order;
  });
  return out;
}

std::optional<std::string_view> raw_value(const Properties& p, std::string_view key) {
  const Property* prop = find(p, key, false);
  if (!prop) return std::nullopt;
  return prop->value;
}

std::string text_value(const Properties& p, std::string_view key) {
  // A "%UTF8%" copy is preferred over the plain value of the same key.
  if (const Property* wide = find(p, key, true)) return pinmorph::decode_utf8_lossy(wide->value);
  if (const Property* plain = find(p, key, false)) return decode_altium_text(plain->value);
  return {};
}

std::int64_t integer(Fields& f, std::string_view key, std::int64_t fallback) {
  const Property* prop = find(f.props, key, false);
  if (!prop) return fallback;
  if (std::optional<std::int64_t> v = pinmorph::parse_i64(trim_blanks(prop->value))) return *v;
  f.problems.push_back(std::string(prop->key) + " " + quoted(prop->value) +
                       " is not a whole number");
  return fallback;
}

double real(Fields& f, std::string_view key, double fallback) {
  const Property* prop = find(f.props, key, false);
  if (!prop) return fallback;
  std::optional<double> v = pinmorph::parse_float(trim_blanks(prop->value));
  // Texts that parse to infinity or NaN are reported like unreadable ones rather than returned.
  if (v && std::isfinite(*v)) return *v;
  f.problems.push_back(std::string(prop->key) + " " + quoted(prop->value) + " is not a number");
  return fallback;
}

double length(Fields& f, std::string_view key) {
  const double whole = real(f, key);
  const double frac = real(f, std::string(key) + "_FRAC");
  // LOCATION.X=12 with LOCATION.X_FRAC=50000 gives (12 + 0.5) * 0.254 = 3.175 mm; a missing _FRAC
  // reads as 0 through real's default.
  const double mm = (whole + frac / 100000.0) * kSchMmPerUnit;
  if (std::isfinite(mm)) return mm;
  f.problems.push_back(std::string(key) + " is out of range");
  return 0;
}

bool flag(const Fields& f, std::string_view key) {
  const Property* prop = find(f.props, key, false);
  if (!prop) return false;
  const std::string_view v = trim_blanks(prop->value);
  // Any other value, including one that does not read, is false, and no problem is recorded.
  return equal_ci(v, "T") || equal_ci(v, "TRUE");
}

std::string text(const Fields& f, std::string_view key) { return text_value(f.props, key); }

std::string problems_text(const Fields& f) {
  std::string out;
  for (const std::string& p : f.problems) out += (out.empty() ? "" : "; ") + p;
  return out;
}

}  // namespace altium_schlib::detail
