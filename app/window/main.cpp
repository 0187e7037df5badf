// tolvaren: searches the standards-document site and resolves download addresses.
#include "app/window/program.h"

int main(int argc, char** argv) { tolvaren::run_program(argc, argv); }
