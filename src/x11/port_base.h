#pragma once

// The X half of every graph port that draws on X: it owns the graphics context and caches
// what was last set in it, so that drawing changes server state only when something really
// changes. All halves are kept in one program-wide list, newest first.

#include <cstdint>
#include <functional>

#include "framework/colour.h"
#include "framework/graph_port.h"

struct _XGC;       // NOLINT(bugprone-reserved-identifier): an X type
struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type
struct _XRegion;   // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oWidget;

// Port kind bits, or-ed by each constructor of the chain.
// NOLINTBEGIN(readability-identifier-naming): the port kind bits keep their established names
constexpr uint16_t iWIDGET_PORT = 0x1;
constexpr uint16_t iWINDOW_PORT = 0x2;
constexpr uint16_t iSCROLLWINDOW_PORT = 0x4;
constexpr uint16_t iPIXMAP_PORT = 0x8;
constexpr uint16_t iDLGWIDGET_PORT = 0x10;
constexpr uint16_t iLISTBOX_PORT = 0x20;
// NOLINTEND(readability-identifier-naming)

// X drawing functions the halves set (the values of the X protocol).
constexpr int32_t X_FUNCTION_AND = 0x1;
constexpr int32_t X_FUNCTION_COPY = 0x3;
constexpr int32_t X_FUNCTION_INVERT = 0xA;
constexpr int32_t X_FUNCTION_UNKNOWN = -1;

class InternalPortBase {
public:
    InternalPortBase();
    virtual ~InternalPortBase();
    InternalPortBase(const InternalPortBase&) = delete;
    InternalPortBase& operator=(const InternalPortBase&) = delete;
    InternalPortBase(InternalPortBase&&) = delete;
    InternalPortBase& operator=(InternalPortBase&&) = delete;

    // The drawable to draw into.
    virtual unsigned long getDrawable() = 0;

    [[nodiscard]] bool isPortType(uint16_t bits) const { return (kind & bits) != 0; }

    // A null colour is opaque black (white for the background). With compare, a colour whose
    // red, green and blue equal the cached one changes nothing. Alpha 0 draws in the white
    // pixel. The foreground first ends a tiled fill.
    void setForeground(const oColor* color, bool compare);
    void setBackground(const oColor* color, bool compare);
    void setFunction(int32_t code);
    void setMode(TransferMode mode);
    // Fills on monochrome and colormapped displays use the colour's dither tile; on direct
    // displays this is setForeground with compare.
    void setFillColor(const oColor* color);

    uint16_t kind = 0;
    _XGC* gc = nullptr;
    int32_t function = X_FUNCTION_UNKNOWN;
    int32_t tiled = 0;
    oColor foreColor = DEFAULT_FORE_COLOR;
    oColor backColor = DEFAULT_BACK_COLOR;
    uint32_t forePixel = 0;
    uint32_t backPixel = 0;
    InternalPortBase* next = nullptr;

protected:
    // Applies the cached colours to a new GC without comparing.
    void applyCachedColours();
    void freeGC();
};

// Calls `fn` for every half whose kind has any of `kinds`, newest first, until it answers
// false.
void xForEachPort(const std::function<bool(InternalPortBase&)>& fn, uint16_t kinds);

// Whether `client`, a port as handed to Xt, still exists. In plug-in mode a window's widgets
// outlive its port (the browser owns the window), and Xt may still call them back.
[[nodiscard]] bool xIsLivePort(const void* client);

// The pixel a colour draws in: the white pixel for alpha 0, else the colour manager's.
[[nodiscard]] uint32_t xPixelOfColour(const oColor& color);

// The half of a port drawn through a widget (windows, list boxes, dialog items).
class InternalWidgetPort : public InternalPortBase {
public:
    explicit InternalWidgetPort(oWidget* owner);
    ~InternalWidgetPort() override = default;
    InternalWidgetPort(const InternalWidgetPort&) = delete;
    InternalWidgetPort& operator=(const InternalWidgetPort&) = delete;
    InternalWidgetPort(InternalWidgetPort&&) = delete;
    InternalWidgetPort& operator=(InternalWidgetPort&&) = delete;

    unsigned long getDrawable() override;
    // Every subclass answers these; the base only logs.
    virtual void click(int32_t x, int32_t y);
    virtual void redraw();
    [[nodiscard]] virtual _WidgetRec* drawArea() const;
    [[nodiscard]] oWidget* owner() const;

    // The GC on the draw area's window, or the root window before it has one.
    void createGC();
    // False for a null widget; otherwise attaches it and makes the GC.
    bool attachDrawArea(_WidgetRec* widget);

protected:
    _WidgetRec* area = nullptr;
    oWidget* ownerWidget = nullptr;
};

// Sets the region as the clip of the half's GC.
void xSetClipRegion(InternalPortBase* half, _XRegion* region);

} // namespace qv
