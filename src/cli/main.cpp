// vorlane: checks JASS source files named on the command line.
#include <string>
#include <vector>

#include "cli/Driver.h"
#include "platform/Platform.h"
#include "types/Arena.h"

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  // The symbol tables' big blocks on whole pages from the system.
  SetBlockSource({AllocatePages, FreePages, true});
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const auto& argument : arguments) pointers.push_back(argument.c_str());
  return RunChecker(static_cast<int>(pointers.size()), pointers.data());
}
