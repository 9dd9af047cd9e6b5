// Parameters: the component's become the value (the "Comment" parameter),
// the datasheet and further fields, with references between them resolved;
// those of pins and models are noted.
#include <algorithm>
#include <map>
#include <set>

#include "converters.h"
#include "pinmorph/text.h"

namespace altium_schlib::detail {

namespace {

// A parameter of a pin. Altium joins a hidden pin to the net its
// HiddenNetName parameter names; KiCad joins a hidden power-input pin to the
// net of the pin's name, so that case is kept when the two agree.
void pin_parameter(Build& b, std::size_t record, const Parameter& p) {
  auto at = b.pin_of_record.find(record);
  if (at == b.pin_of_record.end()) {
    left_out(b, "parameter " + p.name + " (record " + std::to_string(p.record) + ")",
             "its pin (record " + std::to_string(record) + ") was not converted");
    return;
  }
  const parts::Pin& pin = b.symbol.pins[at->second];
  const std::string what = "pin " + pin.number + " parameter " + p.name;
  if (pinmorph::ascii_lower(p.name) != "hiddennetname") {
    left_out(b, what, parts::Gap::PinParameter, {.value = p.text});
  } else if (pin.visible) {
    left_out(b, what, "\"" + p.text + "\": Altium uses it only for hidden pins");
  } else if (pin.type != parts::PinType::PowerIn || pin.name != p.text) {
    approximated(b, what, parts::Gap::HiddenPinNet, {.value = p.text, .second = pin.name});
  }
}

}  // namespace

void collect_parameter(Build& b, const Item& item) {
  Fields f{item.props, {}};
  Parameter p;
  p.record = item.record->index;
  p.name = text(f, "NAME");
  p.text = text(f, "TEXT");
  const std::int64_t owner =
      integer(f, "OWNERINDEX", static_cast<std::int64_t>(b.component_record));
  if (owner != static_cast<std::int64_t>(b.component_record)) {
    const Item* owner_item = owner >= 0 && static_cast<std::uint64_t>(owner) < b.items.size()
                                 ? &b.items[static_cast<std::size_t>(owner)]
                                 : nullptr;
    const std::int64_t kind = owner_item ? owner_item->kind : -1;
    if (kind == kImplementation || kind == kImplementationParameters) {
      // Noted with its model by read_implementations.
      count(b, "model parameter");
      ++b.model_parameters[owner_item->record->index];
      return;
    }
    count(b, "parameter");
    if (kind == kPin)
      pin_parameter(b, owner_item->record->index, p);
    else
      left_out(b, "parameter " + p.name + " (record " + std::to_string(p.record) + ")",
               "it belongs to record " + std::to_string(owner) + ", which is not the component");
    return;
  }
  count(b, "parameter");
  place_field(b, f, p.field);
  if (!f.problems.empty() || !f.cosmetic.empty()) {
    const std::string what = "parameter " + p.name + " (record " + std::to_string(p.record) + ")";
    for (const std::string& problem : f.problems) approximated(b, what, problem + "; read as 0");
    note_cosmetic(b, f, what);
  }
  b.parameters.push_back(std::move(p));
}

namespace {

// The texts parameters show: "=Name" shows parameter Name's text, and
// "=A + ', ' + B" the texts of A and B with a literal between. Each
// parameter is resolved once; a reference loop, an unknown name or a text
// beyond the budget leaves the parameter's text as written.
struct Resolver {
  const std::vector<Parameter>& params;
  std::map<std::string, std::size_t> by_name;  // lower-cased name -> first parameter
  enum State : std::uint8_t { kNew, kVisiting, kDone, kFailed };
  std::vector<State> state;
  std::vector<std::string> resolved;
  std::size_t budget;  // bytes that resolving may still add
};

Resolver make_resolver(const std::vector<Parameter>& params) {
  Resolver r{params, {}, std::vector<Resolver::State>(params.size(), Resolver::kNew),
             std::vector<std::string>(params.size()), 64 * 1024};
  for (std::size_t i = 0; i < params.size(); ++i) {
    r.by_name.emplace(pinmorph::ascii_lower(params[i].name), i);
    r.budget += 2 * params[i].text.size();
  }
  return r;
}

const std::string* resolve(Resolver& r, std::size_t i);

std::optional<std::string> evaluate(Resolver& r, std::string_view value) {
  if (value.empty() || value[0] != '=') return std::string(value);
  std::string out;
  std::string_view rest = value.substr(1);
  auto spend = [&](std::size_t n) {
    if (n > r.budget) return false;
    r.budget -= n;
    return true;
  };
  while (true) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '\'') {
      // A quoted literal; '' inside stands for one quote.
      std::size_t i = 1;
      std::string literal;
      for (; i < rest.size(); ++i) {
        if (rest[i] != '\'') {
          literal += rest[i];
        } else if (i + 1 < rest.size() && rest[i + 1] == '\'') {
          literal += '\'';
          ++i;
        } else {
          break;
        }
      }
      if (i >= rest.size()) return std::nullopt;  // unterminated
      rest.remove_prefix(i + 1);
      out += literal;
    } else {
      const std::size_t plus = rest.find('+');
      std::string_view name = rest.substr(0, plus);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      auto it = r.by_name.find(pinmorph::ascii_lower(name));
      if (it == r.by_name.end()) return std::nullopt;
      const std::string* inner = resolve(r, it->second);
      if (!inner || !spend(inner->size())) return std::nullopt;
      out += *inner;
      rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus);
    }
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return out;
    if (rest.front() != '+') return std::nullopt;
    rest.remove_prefix(1);
  }
}

const std::string* resolve(Resolver& r, std::size_t i) {
  switch (r.state[i]) {
    case Resolver::kDone:
      return &r.resolved[i];
    case Resolver::kVisiting:  // a loop
    case Resolver::kFailed:
      return nullptr;
    case Resolver::kNew:
      break;
  }
  r.state[i] = Resolver::kVisiting;
  std::optional<std::string> v = evaluate(r, r.params[i].text);
  r.state[i] = v ? Resolver::kDone : Resolver::kFailed;
  if (v) r.resolved[i] = std::move(*v);
  return v ? &r.resolved[i] : nullptr;
}

}  // namespace

void finish_fields(Build& b) {
  parts::Symbol& s = b.symbol;
  Resolver resolver = make_resolver(b.parameters);
  // Names taken by the symbol's own fields.
  std::set<std::string> taken = {"reference", "value", "footprint", "datasheet", "description"};
  bool have_value = false;
  std::string help_url, link_url;
  // A comment "=Value" shows the Value parameter: the symbol's value says it
  // all, and that parameter needs no field of its own.
  std::string shown_by_comment;
  for (const Parameter& p : b.parameters)
    if (pinmorph::ascii_lower(p.name) == "comment" && p.text.starts_with('=')) {
      std::string_view named = std::string_view(p.text).substr(1);
      while (!named.empty() && named.front() == ' ') named.remove_prefix(1);
      while (!named.empty() && named.back() == ' ') named.remove_suffix(1);
      shown_by_comment = pinmorph::ascii_lower(named);
      break;
    }
  for (std::size_t i = 0; i < b.parameters.size(); ++i) {
    Parameter& p = b.parameters[i];
    auto what = [&] { return "parameter " + p.name + " (record " + std::to_string(p.record) + ")"; };
    std::string value = p.text;
    if (const std::string* v = resolve(resolver, i))
      value = *v;
    else
      approximated(b, what(), "\"" + p.text + "\" names parameters that cannot be resolved; kept as written");
    const std::string key = pinmorph::ascii_lower(p.name);
    if (key == "comment" && !have_value) {
      have_value = true;
      s.value = std::move(p.field);
      s.value.name = "Value";
      s.value.value = std::move(value);
      continue;
    }
    if (key == "datasheet" && s.datasheet.empty()) {
      s.datasheet = std::move(value);
      continue;
    }
    if (key == "helpurl" && help_url.empty()) help_url = value;
    if (key.starts_with("componentlink") && key.ends_with("url") && link_url.empty()) {
      // ComponentLinkNURL is a datasheet when ComponentLinkNDescription says so.
      auto d = resolver.by_name.find(key.substr(0, key.size() - 3) + "description");
      if (d != resolver.by_name.end() &&
          pinmorph::ascii_lower(b.parameters[d->second].text).find("datasheet") != std::string::npos)
        link_url = value;
    }
    if (key == shown_by_comment && key == "value") continue;
    parts::Field field = std::move(p.field);
    field.name = p.name.empty() ? "Parameter" : p.name;
    field.value = std::move(value);
    if (taken.count(pinmorph::ascii_lower(field.name))) {
      const std::string wanted = field.name;
      for (int n = 1; taken.count(pinmorph::ascii_lower(field.name)); ++n)
        field.name = wanted + (n == 1 ? " (parameter)" : " (parameter " + std::to_string(n) + ")");
      approximated(b, what(), "renamed \"" + field.name + "\": the name is taken");
    }
    taken.insert(pinmorph::ascii_lower(field.name));
    s.fields.push_back(std::move(field));
  }
  if (s.datasheet.empty()) s.datasheet = !link_url.empty() ? link_url : help_url;
  if (!have_value) {
    // No comment: the value is the component's name, hidden.
    s.value.value = s.source_name;
    s.value.visible = false;
  }
}

}  // namespace altium_schlib::detail
