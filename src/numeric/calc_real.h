#pragma once

// The numeric evaluator's entries that ranges use: those of the interpreter.

#include "numeric/calc.h"
