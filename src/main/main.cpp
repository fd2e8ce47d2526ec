// vorlane: checks JASS source files named on the command line.
#include "main/Driver.h"

int main(int argc, char** argv) { return RunChecker(argc, argv); }
