// The command-line driver: argument scanning, settings, detection, the EAGLE
// branch and the report line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Runs the program on `args` (the arguments after the program name); what
// would go to standard output and standard error is appended to `out` and
// `err`. Returns the exit status.
int run(const std::vector<std::string>& args, std::string& out, std::string& err);

// The program's usage text, shown for "--help" and unknown commands.
std::string_view usage();

// The input path's last component removed; "." when there is none.
std::string default_out_dir(std::string_view path);
// The stem of the last component, or "part" when there is no file name.
std::string default_part_name(std::string_view path);
// The lower-cased extension of the last component, or empty.
std::string extension(std::string_view path);

}  // namespace cli
