/*
 * Locates the optional test corpus and reads its listings without throwing when paths are missing.
 * corpus_dir checks a folder under PINMORPH_CORPUS_DIR, files_with_extension lists matching files,
 * and read_tsv_rows splits tab-separated tables.
 */
#include "corpus.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "pinmorph/text.h"

namespace testsupport {

std::filesystem::path corpus_dir(const std::string& sub) {
  std::filesystem::path dir = std::filesystem::path(PINMORPH_CORPUS_DIR) / sub;
  std::error_code ec;
  // The error_code overload makes a missing folder give an empty path instead of an exception.
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& dir,
                                                        const std::string& ext) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // A directory that cannot be opened yields no entries. ext must be lower-case with its dot,
  // because the lowered extension is compared to it.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && pinmorph::ascii_lower(e.path().extension().string()) == ext)
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::vector<std::string>> read_tsv_rows(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string>& cols = rows.emplace_back();
    std::size_t start = 0;
    // A trailing tab yields a final empty column, and an empty line yields one empty column.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cols.push_back(line.substr(start, tab - start));
    cols.push_back(line.substr(start));
  }
  return rows;
}

}  // namespace testsupport
