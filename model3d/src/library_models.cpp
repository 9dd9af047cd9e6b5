#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>

#include "pinmorph/model3d.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/text.h"
#include "step.h"

namespace pinmorph::model3d {

namespace {

using parts::Body;
using parts::ExtrudedBody;
using parts::KicadModel;
using parts::ModelBody;

constexpr double kPi = 3.14159265358979323846;

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

// Turns about X, then Y, then Z (degrees, counter-clockwise).
Matrix rotation(double x, double y, double z) {
  const double a = x * kPi / 180, b = y * kPi / 180, c = z * kPi / 180;
  const Matrix rx{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
  const Matrix ry{{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const Matrix rz{{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
  return multiply(rz, multiply(ry, rx));
}

// The turns about X, Y and Z that make `m` (inverse of rotation()).
std::array<double, 3> angles(const Matrix& m) {
  const double b = std::asin(std::clamp(-m[2][0], -1.0, 1.0));
  double a = 0, c = 0;
  if (std::abs(m[2][0]) < 1 - 1e-12) {
    a = std::atan2(m[2][1], m[2][2]);
    c = std::atan2(m[1][0], m[0][0]);
  } else {
    c = std::atan2(-m[0][1], m[1][1]);
  }
  return {a * 180 / kPi, b * 180 / kPi, c * 180 / kPi};
}

// Angles and lengths as KiCad gets them: rounded to a millionth, without
// a negative zero.
double tidy(double v) {
  const double r = std::round(v * 1e6) / 1e6;
  return r == 0 ? 0 : r;
}

// KiCad turns models clockwise for positive angles: the source's
// counter-clockwise turns are written negated.
KicadModel placement(const ModelBody& m, bool bottom, std::string path) {
  KicadModel k{.path = std::move(path), .offset = {}, .rotate = {}};
  std::array<double, 3> turn{m.rotate_x, m.rotate_y, m.rotate_z};
  double z = m.z;
  if (bottom) {
    // Upside down below the board: turned over about X after its own turns.
    turn = angles(multiply(rotation(180, 0, 0), rotation(m.rotate_x, m.rotate_y, m.rotate_z)));
    z = -kBoardThickness - m.z;
  }
  k.offset[0] = tidy(m.at.x);
  k.offset[1] = tidy(m.at.y);
  k.offset[2] = tidy(z);
  for (int i = 0; i < 3; ++i) k.rotate[i] = tidy(-turn[i]);
  return k;
}

bool has_step_extension(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return lower.ends_with(".step") || lower.ends_with(".stp");
}

// File names unique without regard to ASCII letter case; a taken one gets
// "_2", "_3"... before its extension.
class FileNames {
 public:
  std::string claim(const std::string& wanted) {
    const std::size_t dot = wanted.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? wanted : wanted.substr(0, dot);
    const std::string ext = stem.size() == wanted.size() ? "" : wanted.substr(stem.size());
    std::string name = wanted;
    for (std::size_t n = 2; !taken_.insert(ascii_lower(name)).second; ++n)
      name = stem + "_" + std::to_string(n) + ext;
    return name;
  }

 private:
  std::set<std::string> taken_;
};

// A model's file name: safe, and ending in .step when it is STEP without
// saying so, as KiCad knows a model's format by its extension.
std::string model_file_name(std::string_view source, bool is_step) {
  std::string name = parts::safe_file_name(source.empty() ? "model" : source);
  if (is_step && !has_step_extension(name)) name += ".step";
  return name;
}

// What a prism's STEP file is made of, as bytes: equal keys, equal files.
std::string prism_key(const Prism& p) {
  std::string key;
  auto put = [&key](const auto& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  put(p.z_low);
  put(p.z_high);
  put(p.colour.r);
  put(p.colour.g);
  put(p.colour.b);
  put(p.colour.a);
  for (const parts::Vertex& v : p.outline->vertices) {
    put(v.at.x);
    put(v.at.y);
    put(v.curve);
  }
  return key;
}

}  // namespace

std::string models_folder(std::string_view library_name) {
  return std::string(library_name) + ".3dshapes";
}

LibraryModels library_models(const parts::Library& lib, std::string_view library_name,
                             const StepMaker& make_step) {
  LibraryModels out;
  out.footprint_models.resize(lib.footprints.size());
  out.notes.resize(lib.footprints.size());
  out.bodies_left_out.resize(lib.footprints.size());
  const std::string folder = models_folder(library_name);
  const std::string prefix = "../" + folder + "/";
  FileNames names;
  std::vector<std::optional<std::string>> held(lib.model_files.size());
  std::map<std::string, std::string> missing;  // source name -> file name

  // First every model entry in body order, the extruded ones to be made,
  // all at once, then filled in.
  std::vector<Prism> prisms;
  struct Pending {
    std::size_t footprint, entry, body;
  };
  std::vector<Pending> pending;
  std::vector<std::size_t> over_cap(lib.footprints.size(), 0);
  for (std::size_t i = 0; i < lib.footprints.size(); ++i) {
    const std::vector<Body>& bodies = lib.footprints[i].bodies;
    for (std::size_t index = 0; index < bodies.size(); ++index) {
      const Body& body = bodies[index];
      if (const auto* m = std::get_if<ModelBody>(&body.shape)) {
        std::string file;
        if (m->file && *m->file < lib.model_files.size()) {
          const parts::ModelFile& source = lib.model_files[*m->file];
          std::optional<std::string>& name = held[*m->file];
          if (!name) {
            name = names.claim(
                model_file_name(source.name, source.bytes.starts_with("ISO-10303-21")));
            out.files.push_back({folder + "/" + *name, source.bytes});
          }
          file = *name;
        } else {
          auto [it, fresh] = missing.try_emplace(m->name);
          if (fresh) it->second = names.claim(model_file_name(m->name, true));
          file = it->second;
        }
        out.footprint_models[i].push_back(placement(*m, body.bottom, prefix + file));
        continue;
      }
      const auto& e = std::get<ExtrudedBody>(body.shape);
      if (prisms.size() == kMaxGeneratedBodies) {
        ++over_cap[i];
        out.bodies_left_out[i].push_back(index);
        continue;
      }
      Prism p{.outline = &e.outline, .z_low = e.z_from, .z_high = e.z_to, .colour = e.colour};
      if (body.bottom) {
        p.z_low = -kBoardThickness - e.z_to;
        p.z_high = -kBoardThickness - e.z_from;
      }
      prisms.push_back(p);
      pending.push_back({i, out.footprint_models[i].size(), index});
      out.footprint_models[i].push_back({});
    }
  }

  // One file a body: OpenCASCADE writes the colours of several solids in
  // an order that changes from run to run, one solid's never. Bodies that
  // make the same bytes share a file.
  // Bodies alike in outline, heights and colour (footprints of a family
  // often share them) give the same bytes: each is made once.
  std::vector<Prism> distinct;
  std::vector<std::size_t> made_as(prisms.size());  // index in `distinct`
  {
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t k = 0; k < prisms.size(); ++k) {
      auto [it, fresh] = seen.try_emplace(prism_key(prisms[k]), distinct.size());
      if (fresh) distinct.push_back(prisms[k]);
      made_as[k] = it->second;
    }
  }
  std::vector<Result<std::string>> steps;
  if (!distinct.empty()) steps = make_step(distinct);
  std::vector<std::optional<std::string>> file_of(distinct.size());  // its file's name, once made
  std::unordered_multimap<std::size_t, std::size_t> generated;  // hash -> index in out.files
  std::vector<std::size_t> unmade(lib.footprints.size(), 0);
  std::vector<std::string> why(lib.footprints.size());
  std::vector<std::vector<bool>> keep(lib.footprints.size());
  for (std::size_t i = 0; i < lib.footprints.size(); ++i)
    keep[i].assign(out.footprint_models[i].size(), true);
  for (std::size_t k = 0; k < pending.size(); ++k) {
    const auto [i, entry, index] = pending[k];
    const std::size_t d = made_as[k];
    if (d >= steps.size() || !steps[d]) {
      ++unmade[i];
      out.bodies_left_out[i].push_back(index);
      why[i] = d < steps.size() ? steps[d].error().message() : "no STEP file was made";
      keep[i][entry] = false;
      continue;
    }
    std::optional<std::string>& name = file_of[d];
    if (!name) {
      std::string& step = *steps[d];
      const std::size_t hash = std::hash<std::string>{}(step);
      for (auto [it, end] = generated.equal_range(hash); it != end && !name; ++it)
        if (out.files[it->second].bytes == step)
          name = out.files[it->second].path.substr(folder.size() + 1);
      if (!name) {
        name = names.claim(lib.footprints[i].name + ".step");
        generated.emplace(hash, out.files.size());
        out.files.push_back({folder + "/" + *name, std::move(step)});
      }
    }
    out.footprint_models[i][entry] = {.path = prefix + *name, .offset = {}, .rotate = {}};
  }
  for (std::size_t i = 0; i < lib.footprints.size(); ++i) {
    std::sort(out.bodies_left_out[i].begin(), out.bodies_left_out[i].end());
    std::vector<KicadModel> kept;
    for (std::size_t e = 0; e < keep[i].size(); ++e)
      if (keep[i][e]) kept.push_back(std::move(out.footprint_models[i][e]));
    out.footprint_models[i] = std::move(kept);
    auto bodies = [](std::size_t n) {
      return std::to_string(n) + " extruded 3d bod" + (n == 1 ? "y" : "ies");
    };
    if (unmade[i] > 0) out.notes[i].push_back({bodies(unmade[i]), "left out: " + why[i], false});
    if (over_cap[i] > 0)
      out.notes[i].push_back({bodies(over_cap[i]),
                              "left out: a library makes at most " +
                                  std::to_string(kMaxGeneratedBodies) + " bodies into models",
                              false});
  }
  return out;
}

}  // namespace pinmorph::model3d
