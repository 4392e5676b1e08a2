// Every message a module's help file lists under "Errors" must be in the
// fuzz harness's table for that module, or the fuzz targets would take a
// documented refusal for a finding. Usage: messages_check SOURCE_DIR
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "fuzz/messages.h"

namespace {

// The quoted texts between the help's "Errors" line and its "Example" line.
std::set<std::string> listed(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> out;
  bool errors = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("Errors") != std::string::npos) errors = true;
    if (line.find("Example") != std::string::npos) errors = false;
    if (!errors) continue;
    for (std::size_t a = line.find('"'); a != std::string::npos; a = line.find('"', a + 1)) {
      const std::size_t b = line.find('"', a + 1);
      if (b == std::string::npos) break;
      out.insert(line.substr(a + 1, b - a - 1));
      a = b;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE_DIR\n", argv[0]);
    return 2;
  }
  int missing = 0;
  for (const fuzz::Messages& m : fuzz::documented_messages()) {
    const std::string help = std::string(argv[1]) + "/" + m.module + "/" + m.module + ".m";
    const std::set<std::string> docs = listed(help);
    if (docs.empty()) {
      std::fprintf(stderr, "%s: no messages found\n", help.c_str());
      ++missing;
    }
    // A table's '#' stands for the number the help file names by a letter.
    const auto in = [](const std::vector<std::string>& patterns, const std::string& text) {
      return std::any_of(patterns.begin(), patterns.end(),
                         [&](const std::string& p) { return fuzz::matches(p, text, true); });
    };
    for (const std::string& d : docs) {
      if (in(m.texts, d)) continue;
      std::fprintf(stderr, "%s: \"%s\" is documented but not in fuzz/messages.h\n", m.module,
                   d.c_str());
      ++missing;
    }
    for (const std::string& t : m.texts) {
      const bool found = std::any_of(docs.begin(), docs.end(), [&](const std::string& d) {
        return fuzz::matches(t, d, true);
      });
      if (!found)
        std::printf("%s: \"%s\" is accepted but not (yet) documented\n", m.module, t.c_str());
    }
  }
  return missing == 0 ? 0 : 1;
}
