#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

}  // namespace

std::string models_folder(std::string_view library_name) {
  return std::string(library_name) + ".3dshapes";
}

LibraryModels library_models(const parts::Library& lib, std::string_view library_name) {
  LibraryModels out;
  out.footprint_models.resize(lib.footprints.size());
  out.notes.resize(lib.footprints.size());
  const std::string folder = models_folder(library_name);
  const std::string prefix = "../" + folder + "/";
  FileNames names;
  std::vector<std::optional<std::string>> held(lib.model_files.size());
  std::map<std::string, std::string> missing;  // source name -> file name
  // Generated files by a hash of their bytes, to share equal ones.
  std::unordered_multimap<std::size_t, std::size_t> generated;
  std::size_t bodies_made = 0;

  for (std::size_t i = 0; i < lib.footprints.size(); ++i) {
    const parts::Footprint& fp = lib.footprints[i];
    std::size_t unmade = 0;
    std::string why;
    for (const Body& body : fp.bodies) {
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
      if (bodies_made == kMaxGeneratedBodies) {
        ++unmade;
        why = "a library makes at most " + std::to_string(kMaxGeneratedBodies) +
              " bodies into models";
        continue;
      }
      ++bodies_made;
      Prism p{.outline = &e.outline, .z_low = e.z_from, .z_high = e.z_to, .colour = e.colour};
      if (body.bottom) {
        p.z_low = -kBoardThickness - e.z_to;
        p.z_high = -kBoardThickness - e.z_from;
      }
      std::size_t skipped = 0;
      // One file a body: OpenCASCADE writes the colours of several solids
      // in an order that changes from run to run, one solid's never.
      Result<std::string> step = prisms_step(std::span(&p, 1), "extruded body", skipped);
      if (!step) {
        ++unmade;
        why = step.error().message();
        continue;
      }
      const std::size_t hash = std::hash<std::string>{}(*step);
      std::optional<std::string> name;
      for (auto [it, end] = generated.equal_range(hash); it != end && !name; ++it)
        if (out.files[it->second].bytes == *step)
          name = out.files[it->second].path.substr(folder.size() + 1);
      if (!name) {
        name = names.claim(fp.name + ".step");
        generated.emplace(hash, out.files.size());
        out.files.push_back({folder + "/" + *name, std::move(*step)});
      }
      out.footprint_models[i].push_back({.path = prefix + *name, .offset = {}, .rotate = {}});
    }
    if (unmade > 0)
      out.notes[i].push_back({std::to_string(unmade) + " extruded 3d bod" +
                                  (unmade == 1 ? "y" : "ies"),
                              "left out: " + why, false});
  }
  return out;
}

}  // namespace pinmorph::model3d
