#include "floods.h"

#include <vector>

#include "eagle_text.h"

namespace testsupport {

std::string eagle_cross_references(int n) {
  std::string pads, connects, devices;
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    pads += "<smd name=\"" + id + "\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>";
    connects += "<connect gate=\"G\" pin=\"P\" pad=\"" + id + "\"/>";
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

CfbImage cfb_shared_chains(int n, const std::string& big) {
  std::vector<CfbNode> children{cfb_stream("Big", big)};
  for (int i = 0; i < n; ++i)
    children.push_back(
        cfb_storage("P" + std::to_string(i), {cfb_stream("Data", ""), cfb_stream("More", "")}));
  CfbImage img = build_cfb(cfb_storage("Root Entry", std::move(children)));
  const auto field = [&](const std::string& path, std::size_t at) {
    return img.entry_offset(img.entry_id(path)) + at;
  };
  const std::uint32_t big_start = img.start_of("/Big");
  const std::uint32_t shared_tree = get_u32(img.bytes, field("/P0", cfb_entry::kChild));
  for (int i = 0; i < n; ++i) {
    const std::string p = "/P" + std::to_string(i);
    if (i % 2 == 0) {
      put_u32(img.bytes, field(p + "/Data", cfb_entry::kStart), big_start);
      put_u32(img.bytes, field(p + "/Data", cfb_entry::kSize),
              static_cast<std::uint32_t>(big.size()));
    } else {
      put_u32(img.bytes, field(p, cfb_entry::kChild), shared_tree);
    }
  }
  return img;
}

}  // namespace testsupport
