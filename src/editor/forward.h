#pragma once

#include "framework/owned.h"

namespace qv {

struct TextStyle;
struct PackedStyle;
struct eSelection;
class eEditContext;
class eExpr;
class eChar;
class eWord;
class eAsian;
class ePseudo;
class eUFO;
class eString;
class eSimpString;
class eDxString;
class eDxStringInfo;
class eTemplate;
class eExpandable;
class eMatrix;
class eSimpMatrix;
class eDxMatrix;
class ExprCodeWriter;

// The owning handle of an editor item that no container holds.
using OwnedItem = Owned<eExpr>;

// The notebook's rows and the notebook itself sit above the editor, which only keeps, compares
// and hands back which row it edits and in which notebook. The aliases repeat the engine's, so
// the compiler refuses them should the two part.
struct ObjBlock;
using ObjHandle = ObjBlock*;
using MathObj = ObjHandle*;
class Notebook;

} // namespace qv
