// The main of the engine's own tests, which open no display.

#include "support/test_run.h"

int main(int argc, char** argv) {
    if (qv::test::ListFreshProcessSuites(argc, argv)) {
        return 0;
    }
    return qv::test::RunTests(argc, argv);
}
