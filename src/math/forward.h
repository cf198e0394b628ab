#pragma once

// Forward declarations of the symbolic engine.

namespace qv {

struct ObjBlock;
// A master pointer: the current address of one object's block.
using ObjHandle = ObjBlock*;
// A math object: the address of its master pointer, which stays put while the block moves.
using MathObj = ObjHandle*;

class Notebook;
struct SelRec;

} // namespace qv
