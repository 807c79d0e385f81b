/*
 * Passes the command line to zarvo::lib::run and returns its result as the exit status.
 */
#include "lib/run.hpp"

int main(int argc, char** argv) { return zarvo::lib::run(argc, argv); }
