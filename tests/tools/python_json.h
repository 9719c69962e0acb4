// Reads JSON a program printed with python3's own parser, so that a test checks the text is JSON
// by a reader that is not the kit's: each expression over the parsed value `d` gives one line.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_output.h"

namespace tessel::test {

// `directory` holds the two scratch files. A parse error shows as python's message in the lines.
inline std::vector<std::string> pythonJson(const std::string& directory, const std::string& json,
                                           const std::vector<std::string>& expressions) {
  const std::string file = directory + "/parsed.json";
  const std::string script = directory + "/read_json.py";
  std::ofstream(file) << json;
  std::ofstream out(script);
  out << "import json, sys\nd = json.load(open(sys.argv[1]))\n";
  for (const std::string& expression : expressions) out << "print(" << expression << ")\n";
  out.close();
  const std::string text = commandOutput("python3 " + script + " " + file + " 2>&1");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessel::test
