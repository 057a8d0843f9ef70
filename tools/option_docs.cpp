// option_docs: the texts that come from zept's option table, for the build.
//   option_docs man TEMPLATE OUT   the manual page: TEMPLATE with its %%OPTION_SYNOPSIS%% and
//                                  %%OPTION_LIST%% lines replaced by the table's entries
//   option_docs bash OUT           the bash completion script
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/settings/options.h"

namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (out) return true;
  std::cerr << "option_docs: cannot write " << path << "\n";
  return false;
}

int manualPage(const std::string& templatePath, const std::string& outPath) {
  std::ifstream in(templatePath, std::ios::binary);
  if (!in) {
    std::cerr << "option_docs: cannot read " << templatePath << "\n";
    return 1;
  }
  std::ostringstream page;
  std::string line;
  int replaced = 0;
  while (std::getline(in, line)) {
    if (line == "%%OPTION_SYNOPSIS%%") {
      page << zept::host::manualSynopsis();
      ++replaced;
    } else if (line == "%%OPTION_LIST%%") {
      page << zept::host::manualOptionList();
      ++replaced;
    } else {
      page << line << "\n";
    }
  }
  if (replaced != 2) {
    std::cerr << "option_docs: " << templatePath
              << " needs a %%OPTION_SYNOPSIS%% and a %%OPTION_LIST%% line\n";
    return 1;
  }
  return writeFile(outPath, page.str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "man" && argc == 4) return manualPage(argv[2], argv[3]);
  if (what == "bash" && argc == 3) return writeFile(argv[2], zept::host::bashCompletion()) ? 0 : 1;
  std::cerr << "usage: option_docs man TEMPLATE OUT | option_docs bash OUT\n";
  return 2;
}
