/*
 * Reads the attributes of one EAGLE XML element and turns reading problems into notes. An Element
 * caches up to kCached attribute name and value pairs when it is built. get and has search that
 * cache first and go back to the node only when it overflowed. item() builds the element's name on
 * demand, with the names of its parents in front, and every left_out or approximated note calls
 * it. The free readers parse millimetres, booleans and layers, falling back or giving nothing on
 * bad text. note_unknown_* report whatever lies outside the caller's known list.
 */
#include "attributes.h"

#include <cmath>
#include <cstring>

#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace {

// EAGLE's internal unit is 1/320000 mm in 32 bits, so no real coordinate
// reaches 10 m; a larger one is damage, and would only upset the writers.
constexpr double kMaxMillimetres = 10000;

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True, with `value` set, when `text` is a number within `limit`. (A
// bool and the value, not an optional: an optional<double> returned from a
// function that is not inlined goes through memory and stalls each call.)
bool parse_number(std::string_view text, double limit, double& value) {
  // No number EAGLE writes comes near this length; a longer text is damage
  // and would only make the decimal conversion crawl.
  constexpr std::size_t kLongestNumber = 64;
  // Trimming comes before the length check, so surrounding spaces and tabs do not count toward the
  // 64 bytes.
  text = trim_ascii(text);
  if (text.size() > kLongestNumber) return false;
  std::optional<double> v = pinmorph::parse_float(text);
  // NaN, infinities and magnitudes past `limit` all fail here; for example "12000" against
  // kMaxMillimetres fails and `value` is left untouched.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > limit) return false;
  value = *v;
  return true;
}

std::string bad_number_reason(std::string_view name, std::string_view text) {
  std::string reason(name);
  pinmorph::append(reason, "=", quoted(text), " is not a number within 10 m");
  return reason;
}

// Attributes of EAGLE's managed (online) libraries: links to Autodesk's
// servers and their version bookkeeping, which KiCad has no use for.
bool managed_library_attribute(std::string_view name) {
  // This is only consulted for names the caller did not list as known (see
  // note_unknown_attributes).
  return name == "urn" || name == "library_version" || name == "library_locally_modified" ||
         name == "locally_modified";
}

// How notes name an element of its kind.
std::string own_item(pugi::xml_node node, std::size_t index) {
  const std::string_view kind = node.name();
  std::string item = shortened(kind);
  // A connect has no position of its own, so it is named by its gate and pin and returns before
  // any index or coordinate is added.
  if (kind == "connect") {
    pinmorph::append(item, " of gate ", quoted(attr(node, "gate")), " pin ",
                     quoted(attr(node, "pin")));
    return item;
  }
  if (kind == "text") {
    pinmorph::append(item, " ", quoted(node.text().get()));
  } else if (has_attr(node, "name")) {
    pinmorph::append(item, " ", quoted(attr(node, "name")));
  } else if (index > 0) {
    pinmorph::append(item, " ", std::to_string(index));
  }
  // Wires and similar elements carry x1/y1 rather than x/y, so their start point names them; with
  // neither pair present no position is appended.
  const char* x = has_attr(node, "x") ? "x" : "x1";
  const char* y = has_attr(node, "y") ? "y" : "y1";
  if (has_attr(node, x) && has_attr(node, y))
    pinmorph::append(item, " at (", shortened(attr(node, x)), ", ", shortened(attr(node, y)), ")");
  return item;
}

}  // namespace

Element::Element(pugi::xml_node node, NoteLog* notes, std::size_t index, const Element* parent)
    : node_(node), notes_(notes), index_(index), parent_(parent) {
  gather();
}

Element::Element(pugi::xml_node node, NoteLog* notes, std::string item)
    : node_(node), notes_(notes), fixed_item_(std::move(item)) {
  gather();
}

void Element::gather() {
  for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
    // Once 16 attributes are cached, the 17th sets overflow_ and the walk stops; get and has then
    // search the node for the rest.
    if (count_ == kCached) {
      overflow_ = true;
      break;
    }
    // The views refer to the document's own strings, so an Element must not outlive its pugixml
    // document.
    attrs_[count_++] = {a.name(), a.value()};
  }
}

std::string Element::item() const {
  // A name given at construction replaces both the index naming and the parent prefix.
  if (!fixed_item_.empty()) return fixed_item_;
  std::string own = own_item(node_, index_);
  if (!parent_) return own;
  // The recursion runs up through the parents, so a vertex reads as its polygon's name followed by
  // its own.
  std::string item = parent_->item();
  pinmorph::append(item, " ", own);
  return item;
}

std::string_view Element::get(std::string_view name) const {
  for (std::size_t i = 0; i < count_; ++i)
    if (attrs_[i].first == name) return attrs_[i].second;
  // Without overflow the cache holds every attribute, so a miss means the attribute is absent.
  if (!overflow_) return {};
  for (pugi::xml_attribute a : node_.attributes())
    if (name == a.name()) return a.value();
  return {};
}

bool Element::has(std::string_view name) const {
  for (std::size_t i = 0; i < count_; ++i)
    if (attrs_[i].first == name) return true;
  if (!overflow_) return false;
  for (pugi::xml_attribute a : node_.attributes())
    if (name == a.name()) return true;
  return false;
}

std::string_view attr(pugi::xml_node node, const char* name) {
  return node.attribute(name).value();
}

bool has_attr(pugi::xml_node node, const char* name) { return !node.attribute(name).empty(); }

std::string utf8(std::string_view text) {
  if (pinmorph::is_valid_utf8(text)) return std::string(text);
  return pinmorph::decode_utf8_lossy(text);
}

std::string attr_utf8(pugi::xml_node node, const char* name) { return utf8(attr(node, name)); }

std::string attr_utf8(const Element& e, std::string_view name) { return utf8(e.get(name)); }

std::optional<double> required_mm(const Element& e, std::string_view name) {
  if (!e.has(name)) {
    std::string reason = "no ";
    pinmorph::append(reason, name, " attribute");
    e.left_out(std::move(reason));
    return std::nullopt;
  }
  double v = 0;
  // The text is fetched again only on failure, to quote it in the note.
  if (parse_number(e.get(name), kMaxMillimetres, v)) return v;
  e.left_out(bad_number_reason(name, e.get(name)));
  return std::nullopt;
}

double optional_mm(const Element& e, std::string_view name, double fallback) {
  // Absence is silent here, unlike in required_mm; only unreadable text is noted, and the note
  // names the fallback used.
  if (!e.has(name)) return fallback;
  double v = 0;
  if (parse_number(e.get(name), kMaxMillimetres, v)) return v;
  std::string reason = bad_number_reason(name, e.get(name));
  pinmorph::append(reason, "; ", pinmorph::shortest(fallback), " used");
  e.approximated(std::move(reason));
  return fallback;
}

double optional_number(const Element& e, std::string_view name, double fallback) {
  // Plain numbers share the 10000 bound of millimetres.
  return optional_mm(e, name, fallback);
}

bool optional_bool(const Element& e, std::string_view name, bool fallback) {
  if (!e.has(name)) return fallback;
  std::string_view v = e.get(name);
  // The match is exact and case-sensitive: "Yes" is noted and gives the fallback.
  if (v == "yes") return true;
  if (v == "no") return false;
  std::string reason(name);
  pinmorph::append(reason, "=", quoted(v), " is neither yes nor no; ", fallback ? "yes" : "no",
                   " used");
  e.approximated(std::move(reason));
  return fallback;
}

std::optional<int> required_layer(const Element& e) {
  // An absent layer reads as an empty view, which fails to parse; the has check below then picks
  // the note. For example, layer="0" or "256" gets the range note.
  std::optional<std::int64_t> v = pinmorph::parse_i64(trim_ascii(e.get("layer")));
  if (v && *v >= 1 && *v <= 255) return static_cast<int>(*v);
  if (!e.has("layer"))
    e.left_out("no layer attribute");
  else
    e.left_out("layer=" + quoted(e.get("layer")) + " is not an EAGLE layer number (1 to 255)");
  return std::nullopt;
}

void note_unknown_attributes(const Element& e, std::initializer_list<std::string_view> known) {
  // This walks the node itself rather than the cache, so attributes past the first 16 are checked
  // too.
  for (pugi::xml_attribute a : e.node().attributes()) {
    const std::string_view name = a.name();
    bool is_known = false;
    for (std::string_view k : known) is_known = is_known || k == name;
    if (!is_known && managed_library_attribute(name)) {
      e.left_out(pinmorph::parts::Gap::ManagedLibraryLink, {.value = std::string(name)});
    } else if (!is_known) {
      std::string reason = "unknown attribute ";
      pinmorph::append(reason, shortened(name), "=", quoted(a.value()), ": not converted");
      e.left_out(std::move(reason));
    }
  }
}

void note_unknown_children(const Element& e, std::initializer_list<std::string_view> known) {
  for (pugi::xml_node child : e.node().children()) {
    // Text, comments and other non-element children are never reported.
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    bool is_known = false;
    for (std::string_view k : known) is_known = is_known || k == name;
    if (is_known) continue;
    std::string reason = "unknown element <";
    pinmorph::append(reason, shortened(name), ">: not converted");
    e.left_out(std::move(reason));
  }
}

}  // namespace eagle::library
