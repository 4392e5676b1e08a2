// load_alone NAME...
//
// Loads each module NAME from this program's folder and calls it
// with no input; every module must load and raise its own error through the
// host. The folder holds nothing but this program, the host's two libraries
// and the modules, so a module that needs any other library fails to load.
#include <iostream>
#include <string>

#include "host/standin/mexcall.h"

int main(int argc, char** argv) {
  int failed = 0;
  for (int k = 1; k < argc; ++k) {
    try {
      const mexcall::Module module(".", argv[k]);
      const mexcall::Result r = module.call(1, std::vector<const mxArray*>{});
      std::cout << argv[k]
                << ": loaded; with no input: " << (r.ok ? std::string("no error") : r.error)
                << '\n';
      failed += r.ok ? 1 : 0;
    } catch (const std::exception& e) {
      std::cout << argv[k] << ": " << e.what() << '\n';
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
