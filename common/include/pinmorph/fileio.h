// Whole-file reading and writing with operating-system errors as values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pinmorph/error.h"

namespace pinmorph {

// The whole content of the file at `path`, or its operating-system error.
Result<std::string> read_file(const std::string& path);

// Writes `content` to `path`, creating or truncating the file (mode 0666
// as reduced by the file-creation mask). Returns the operating-system error
// on failure.
std::optional<Error> write_file(const std::string& path, std::string_view content);

// Creates `path` and all missing parents (mode 0777 as reduced by the
// file-creation mask). Failures are ignored: they show up at the first write.
void create_directories(const std::string& path);

// Joins a directory and a file name: an empty directory gives the name
// alone, an absolute name replaces the directory, otherwise one "/" goes
// between them unless the directory already ends with one.
std::string join_path(std::string_view dir, std::string_view name);

// A path as shown in messages: its bytes decoded as lossy UTF-8.
std::string display_path(std::string_view path);

}  // namespace pinmorph
