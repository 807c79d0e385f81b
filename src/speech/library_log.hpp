#pragma once
// Routes the log output of whisper.cpp and ggml into the program's log, once
// per process, before the first model is opened.

namespace zarvo::speech {

void route_library_log();

}  // namespace zarvo::speech
