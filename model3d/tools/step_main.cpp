// tarnel-pinmorph-step: makes the STEP files of extruded bodies for the
// program, which runs it when a library has such bodies (see
// step_protocol.h). It is a program of its own because OpenCASCADE comes
// as shared libraries only: the main program stays static and starts fast.
#include <unistd.h>

#include <fcntl.h>

#include <iostream>
#include <iterator>
#include <string>

#include "pinmorph/heap.h"
#include "step.h"
#include "step_protocol.h"

int main() {
  using namespace pinmorph::model3d;
  // OpenCASCADE's shapes and STEP entities fill some megabytes of heap.
  pinmorph::heap::use_huge_pages();
  // Standard output carries the answer: whatever else writes there goes to
  // nowhere instead.
  const int answer = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (answer < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) return 1;
  std::cin >> std::noskipws;
  const std::string request((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
  const auto prisms = protocol::decode_prisms(request);
  if (!prisms) return 2;
  std::string out;
  for (const protocol::OwnedPrism& p : *prisms) {
    const Prism prism{.outline = &p.outline, .z_low = p.z_low, .z_high = p.z_high,
                      .colour = p.colour};
    protocol::encode_result(out, prism_step(prism, "extruded body"));
  }
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = write(answer, out.data() + done, out.size() - done);
    if (n <= 0) return 3;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
