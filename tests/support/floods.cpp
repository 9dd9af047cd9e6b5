/*
 * Builds stress inputs for readers. Most functions assemble n repeated XML fragments into an EAGLE
 * library through eagle_library. cfb_shared_chains instead builds a compound file with build_cfb,
 * then rewrites directory fields so that entries share chains and trees. Each call returns a
 * finished input and keeps no state.
 */
#include "floods.h"

#include <vector>

#include "eagle_text.h"

namespace testsupport {

std::string eagle_cross_references(int n) {
  std::string pads, connects, devices;
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    // Pads are named "0" to "n-1". Every connect names the same gate and pin, each with a
    // different pad.
    pads += "<smd name=\"" + id + "\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>";
    connects += "<connect gate=\"G\" pin=\"P\" pad=\"" + id + "\"/>";
    // These n devices name the package but have no connects, alongside device X, which holds all
    // the connects.
    devices += "<device name=\"" + id + "\" package=\"BIG\"/>";
  }
  return eagle_library(
      "<package name=\"BIG\">" + pads + "</package>",
      "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/></symbol>",
      "<deviceset name=\"A\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/>"
      "</gates><devices><device name=\"X\" package=\"BIG\"><connects>" +
          connects + "</connects></device>" + devices + "</devices></deviceset>");
}

std::string eagle_descriptions_and_gates(int n) {
  std::string less_than, gates, devices;
  for (int i = 0; i < n; ++i) {
    less_than += "&lt;a ";
    // Only gate G0 uses symbol S; every later gate names NONE, which the library never defines.
    gates += "<gate name=\"G" + std::to_string(i) + "\" symbol=\"" + (i ? "NONE" : "S") +
             "\" x=\"0\" y=\"0\"/>";
    devices += "<device name=\"" + std::to_string(i) + "\"/>";
  }
  return eagle_library(
      "<package name=\"P\"><description>" + less_than + "</description></package>",
      "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/></symbol>",
      "<deviceset name=\"A\"><description>&lt;b&gt;" + less_than + "</description><gates>" +
          gates + "</gates><devices>" + devices + "</devices></deviceset>");
}

std::string eagle_multiplied_names(int n) {
  std::string technologies;
  // Technology names run "0?", "1?" and onward. Example: with n = 2 the device set is "**" and the
  // device is "DD".
  for (int i = 0; i < n; ++i) technologies += "<technology name=\"" + std::to_string(i) + "?\"/>";
  return eagle_library(
      "<package name=\"P\"/>", "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/></symbol>",
      "<deviceset name=\"" + std::string(static_cast<std::size_t>(n), '*') +
          "\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/></gates><devices>"
          "<device name=\"" + std::string(static_cast<std::size_t>(n), 'D') +
          "\"><technologies>" + technologies + "</technologies></device></devices></deviceset>");
}

std::string eagle_attributes_in_letter_case(int n) {
  const std::string word = "abcdefghijklmnopqrstuvwx";
  std::string attributes;
  for (int i = 0; i < n; ++i) {
    std::string name = word;
    // Bit k of i upper-cases letter k, so i = 5 (binary 101) gives "AbCdefgh...". Names stay
    // distinct for i below 2^24, since the word has 24 letters.
    for (std::size_t bit = 0; bit < word.size(); ++bit)
      if ((static_cast<unsigned>(i) >> bit) & 1u) name[bit] = static_cast<char>(name[bit] - 'a' + 'A');
    attributes += "<attribute name=\"" + name + "\" value=\"" + std::to_string(i) + "\"/>";
  }
  return eagle_library(
      "", "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/></symbol>",
      "<deviceset name=\"A\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/></gates>"
      "<devices><device name=\"\"><technologies><technology name=\"\">" +
          attributes + "</technology></technologies></device></devices></deviceset>");
}

std::string eagle_overbar_lines(int n) {
  std::string lines;
  // Lines are joined by newlines with none leading, and n = 0 leaves the text empty.
  for (int i = 0; i < n; ++i) lines += i ? "\n!a!" : "!a!";
  return eagle_library(
      "", "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/>"
          "<text x=\"0\" y=\"0\" size=\"1.778\" layer=\"94\">" + lines + "</text></symbol>",
      "<deviceset name=\"A\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/></gates>"
      "<devices><device name=\"\"/></devices></deviceset>");
}

std::string eagle_shared_field(int n, int gates) {
  std::string value, gate_list;
  // The newline is written as the &#10; reference so that it stays inside the XML attribute value.
  // Example: n = 3 gives "line&#10;line&#10;line".
  for (int i = 0; i < n; ++i) value += i ? "&#10;line" : "line";  // a line break
  // Every gate uses symbol S, whose >F text shows the same attribute in each gate.
  for (int g = 0; g < gates; ++g)
    gate_list += "<gate name=\"G" + std::to_string(g) + "\" symbol=\"S\" x=\"0\" y=\"0\"/>";
  return eagle_library(
      "", "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/>"
          "<text x=\"0\" y=\"2\" size=\"1.778\" layer=\"95\">&gt;F</text></symbol>",
      "<deviceset name=\"A\"><gates>" + gate_list +
          "</gates><devices><device name=\"\"><technologies><technology name=\"\">"
          "<attribute name=\"F\" value=\"" + value +
          "\"/></technology></technologies></device></devices></deviceset>");
}

std::string eagle_many_small_parts(int sets, int technologies) {
  std::string techs, devicesets;
  for (int t = 0; t < technologies; ++t)
    techs += "<technology name=\"T" + std::to_string(t) + "\"/>";
  // Each name is the index, 180 x characters and a trailing "*". The technology list is built once
  // and repeated in every device.
  for (int i = 0; i < sets; ++i)
    devicesets += "<deviceset name=\"" + std::to_string(i) + std::string(180, 'x') +
                  "*\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/></gates><devices>"
                  "<device name=\"\" package=\"P\"><connects><connect gate=\"G\" pin=\"A\" "
                  "pad=\"1\"/></connects><technologies>" +
                  techs + "</technologies></device></devices></deviceset>";
  return eagle_library(
      "<package name=\"P\"><smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" "
      "layer=\"1\"/></package>",
      "<symbol name=\"S\"><pin name=\"A\" x=\"0\" y=\"0\"/>"
      "<text x=\"0\" y=\"0\" size=\"1.778\" layer=\"95\">&gt;NAME</text>"
      "<text x=\"0\" y=\"-2\" size=\"1.778\" layer=\"96\">&gt;VALUE</text></symbol>",
      devicesets);
}

CfbImage cfb_shared_chains(int n, const std::string& big) {
  std::vector<CfbNode> children{cfb_stream("Big", big)};
  for (int i = 0; i < n; ++i)
    children.push_back(
        cfb_storage("P" + std::to_string(i), {cfb_stream("Data", ""), cfb_stream("More", "")}));
  // Data and More are empty, so they hold start kCfbEndOfChain and size 0 until patched below.
  CfbImage img = build_cfb(cfb_storage("Root Entry", std::move(children)));
  const auto field = [&](const std::string& path, std::size_t at) {
    return img.entry_offset(img.entry_id(path)) + at;
  };
  // The patches read /P0, so n must be at least 1; otherwise entry_id throws.
  const std::uint32_t big_start = img.start_of("/Big");
  const std::uint32_t shared_tree = get_u32(img.bytes, field("/P0", cfb_entry::kChild));
  for (int i = 0; i < n; ++i) {
    const std::string p = "/P" + std::to_string(i);
    // Data takes Big's own size, so both fall on the same side of the 4096-byte cutoff and the
    // copied start refers to the same area. Only the low four bytes of the 8-byte size are
    // written, and the high bytes were already zero.
    if (i % 2 == 0) {
      put_u32(img.bytes, field(p + "/Data", cfb_entry::kStart), big_start);
      put_u32(img.bytes, field(p + "/Data", cfb_entry::kSize),
              static_cast<std::uint32_t>(big.size()));
    } else {
      // P0 is even, so its own Data is patched too, and each odd storage then reaches that same
      // child tree.
      put_u32(img.bytes, field(p, cfb_entry::kChild), shared_tree);
    }
  }
  return img;
}

}  // namespace testsupport
