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

} // namespace qv
