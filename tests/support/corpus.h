// Locating the shared corpus of real libraries, which may be absent.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The corpus folder `sub` ("eagle" or "altium"), or empty when absent.
std::filesystem::path corpus_dir(const std::string& sub);

// Regular files in `dir` whose lower-cased extension is `ext` (with dot),
// sorted by name.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& dir,
                                                        const std::string& ext);

// The data rows of a tab-separated file (its first line names the columns),
// each split at tabs; empty when the file cannot be read.
std::vector<std::vector<std::string>> read_tsv_rows(const std::filesystem::path& file);

}  // namespace testsupport
