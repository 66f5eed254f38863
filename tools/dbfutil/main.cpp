// dbfutil's entry point.
#include "tools/dbfutil/program.h"

int main(int argc, char** argv) {
    cf::dbfutil::runProgram(argc, argv);
}
