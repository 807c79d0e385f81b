#pragma once
// The program: the entry point calls this and nothing else.

namespace zarvo::lib {

// Returns only after the CPU build handed over to the CUDA build (0);
// otherwise the process ends with the event loop's exit code, or 101 when
// the framework cannot be started.
int run(int argc, char** argv);

}  // namespace zarvo::lib
