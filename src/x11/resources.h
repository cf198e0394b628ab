#pragma once

// The interface file and the program's resource tables. A rid is a resource type in its upper
// 16 bits and a 1-based index into the table of that type in its lower 16 bits; the tables
// are generated together with the interface file, so both list the same names in one order.
// Widgets made from the file announce themselves through their creation callback, whose tag
// is their rid, and so meet their record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/seam.h"
#include "framework/forward.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming): the resource types keep the names the interface
// tables use
constexpr int32_t RT_String = 1;
constexpr int32_t RT_Label = 2;
constexpr int32_t RT_EText = 3;
constexpr int32_t RT_Button = 4;
constexpr int32_t RT_CheckB = 5;
constexpr int32_t RT_RadioB = 6;
constexpr int32_t RT_MImage = 8;
constexpr int32_t RT_UserItem = 9;
constexpr int32_t RT_List = 10;
constexpr int32_t RT_Popup = 11;
constexpr int32_t RT_PopupItem = 12;
constexpr int32_t RT_Cascade = 13;
constexpr int32_t RT_MenuItem = 14;
constexpr int32_t RT_Pulldown = 15;
constexpr int32_t RT_MenuBar = 16;
constexpr int32_t RT_Dialog = 17;
constexpr int32_t RT_OptionMenu = 18;
constexpr int32_t RT_OptionItem = 19;
// Type 20 has no table.
constexpr int32_t RT_CImage = 21;
// NOLINTEND(readability-identifier-naming)
constexpr int32_t RES_TYPE_LAST = 21;

constexpr int32_t RID_TYPE_SHIFT = 16;
constexpr int32_t RID_INDEX_MASK = 0xFFFF;

constexpr int32_t extractType(int32_t rid) {
    return rid >> RID_TYPE_SHIFT;
}
constexpr int32_t extractIndex(int32_t rid) {
    return rid & RID_INDEX_MASK;
}

// The draw and hit procedure of a user item or list; message is ItemDraw (1) or ItemHit (2).
using ItemHandler = void (*)(int32_t message);

// A picture's size; colour pictures also give their rectangle in the image atlas,
// monochrome ones their X bitmap bits.
struct ImageInfo {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    const unsigned char* bits = nullptr;
};

// The per-type word of a record: fixed data from the tables (handler, popup value table,
// picture) or a value the program keeps at run time (cached label text, dialog shell).
union ResExtra {
    void* value;
    ItemHandler handler;
    // int32 count, int32 0, then count pairs {value, entry rid}.
    const int32_t* popupTab;
    const ImageInfo* image;
};

struct ResRecord {
    // Record 0 of every table holds the table's record count here.
    uint16_t type = 0;
    // The UID object name; null for rows kept for later.
    const char* name = nullptr;
    // The widget or object made from the record at run time; null until then.
    void* internal = nullptr;
    ResExtra extra{};
};

// The table of each type, 1 to 21; null for 0 and 20. Generated.
extern ResRecord* const _resTables[RES_TYPE_LAST + 1];

// The table of a type; a type outside 1..21, or 20, is reported and yields null.
[[nodiscard]] ResRecord* xResTable(int32_t type);
// The record of `rid` in `table`, or in the table of its type when null; index 0 or one past
// the table's count is reported and yields null.
[[nodiscard]] ResRecord* xResTableEntry(int32_t rid, ResRecord* table = nullptr);
// Type 1..21 with a table and an index 1..count. Reports nothing.
[[nodiscard]] bool xIsValidRid(int32_t rid);
// Logs a bad id, type, table or index.
void xResMgrBadId();

// How many X-layer callbacks the interface file names; they are registered by name when the
// file opens.
constexpr size_t X_LAYER_CALLBACK_COUNT = 7;

// The callbacks the interface file names beyond the X layer's own (the dialogs' and menus'),
// registered when it opens. Provided by the code that holds their table
// (SeamDefault<InterfaceCallbacks>).
class InterfaceCallbacks {
public:
    InterfaceCallbacks() = default;
    virtual ~InterfaceCallbacks() = default;
    InterfaceCallbacks(const InterfaceCallbacks&) = delete;
    InterfaceCallbacks& operator=(const InterfaceCallbacks&) = delete;
    InterfaceCallbacks(InterfaceCallbacks&&) = delete;
    InterfaceCallbacks& operator=(InterfaceCallbacks&&) = delete;

    // Registers them with the open interface file; the resource manager's status (1 on
    // success).
    virtual int registerWithOpenFile() = 0;
};

template <>
struct SeamDefault<InterfaceCallbacks> {
    static InterfaceCallbacks& instance();
};

// Opens curlang.uid in the program folder on `display` (an X Display*), registers the
// X-layer callbacks and the dialog callbacks. Ends the program with the messages for a missing
// or invalid file. Opening an already open file does nothing.
void xResMgrOpenUID(void* display);
// Closes the interface file; string texts already fetched stay valid.
void xResMgrCloseUID();
// True while the interface file is open.
[[nodiscard]] bool xResMgrIsOpen();

// Fetches the named object under `parent` (both X Widgets); null on failure, which is logged.
[[nodiscard]] void* xFetchWidget(const char* name, void* parent);
// The same, noting in `made` the rid of every record the fetch gave a widget.
[[nodiscard]] void* xFetchWidgetNoting(const char* name, void* parent, std::vector<int32_t>& made);

// The size of an image resource (RT_MImage or RT_CImage); another type is logged and yields
// false with the sizes untouched.
[[nodiscard]] bool xResImageSize(int32_t rid, int32_t& width, int32_t& height);

// A monochrome image as a server pixmap in two colours; kept in the image's record.
struct MonoImage {
    unsigned long pixmap = 0;
    unsigned long foreground = 0;
    unsigned long background = 0;
};

// The pixmap of monochrome image `rid` in these colours, for `drawable` (an X Drawable) at
// `depth`: made on first use and again when the colours change (the old one is freed). Null
// for another type (logged) or an image without bits.
[[nodiscard]] const MonoImage* xGetMonoImagePixmap(int32_t rid, unsigned long foreground,
                                                   unsigned long background, unsigned long drawable,
                                                   int32_t depth);

// Draws image resource `rid` over the port's whole bounds in the default colours; the
// drawing procedures of picture items call it.
void xDrawImageRes(oGraphPort& port, int32_t rid);

// The number of literals fetched from the interface file so far (each string is fetched once).
[[nodiscard]] int32_t xResLiteralFetchCount();

} // namespace qv
