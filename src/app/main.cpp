/*
 * Passes the arguments to xMain, whose result becomes the exit status.
 */
#include "app/start_up.h"

int main(int argc, char** argv) {
    return qv::xMain(argc, argv);
}
