// Well-formedness check of an XML text with xmllint (libxml2).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pinmorph/fileio.h"

namespace eagle_test {

// Writes the text to a new temporary file and runs xmllint on it; any nonzero exit status is a
// failure, and the file is removed on every path once created.
inline testing::AssertionResult is_well_formed_xml(const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / "eagle-xml-XXXXXX").string();
  // mkstemp fills in the trailing XXXXXX in place, so path names the created file afterwards.
  int fd = ::mkstemp(path.data());
  if (fd < 0) return testing::AssertionFailure() << "cannot create a temporary file";
  ::close(fd);
  if (std::optional<pinmorph::Error> e = pinmorph::write_file(path, text)) {
    std::remove(path.c_str());
    return testing::AssertionFailure() << e->alternate();
  }
  // Single quotes keep spaces in the path intact for the shell.
  std::string command = "xmllint --noout '" + path + "' 2>&1";
  int status = std::system(command.c_str());
  std::remove(path.c_str());
  if (status != 0) return testing::AssertionFailure() << "xmllint exit status " << status;
  return testing::AssertionSuccess();
}

}  // namespace eagle_test
