#pragma once

namespace qv {

// The program's entry: start-up, the run loop and the exit status.
int xMain(int argc, char** argv);

} // namespace qv
