#include "framework/png_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include <png.h>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_stack.h"

namespace qv {
namespace {

constexpr size_t MESSAGE_MAX = 256;
constexpr int BIT_DEPTH = 8;
constexpr size_t RGBA_BYTES = 4;

// Everything one PNG operation shares with libpng's callbacks. Only trivially destructible
// members: libpng errors leave the operation by longjmp, which runs no destructors.
struct PngRun {
    std::jmp_buf jump{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    // Memory input.
    const uint8_t* input = nullptr;
    size_t inputLength = 0;
    size_t inputPos = 0;
    // Memory output (owned by the caller, filled through the write callback).
    std::vector<uint8_t>* output = nullptr;
    // Rows to read into or write from.
    png_bytep* rows = nullptr;
    // Decoding checks.
    int32_t expectWidth = 0;
    int32_t expectHeight = 0;
    bool anySize = false;
    // The heap libpng may hold while decoding, and what it holds now.
    size_t memoryBudget = 0;
    size_t memoryHeld = 0;
    // The reason of the failure, armed as the error parameter.
    char message[MESSAGE_MAX] = {};
    int32_t code = oPNGError;
};

PngRun& runOf(png_structp png) {
    return *static_cast<PngRun*>(png_get_error_ptr(png));
}

void setMessage(PngRun& run, const char* text) {
    std::strncpy(run.message, text != nullptr ? text : "", MESSAGE_MAX - 1);
    run.message[MESSAGE_MAX - 1] = '\0';
}

// Leaves the operation: back to the frame-free wrapper that started it.
[[noreturn]] void failRun(PngRun& run, const char* text) {
    setMessage(run, text);
    std::longjmp(run.jump, 1);
}

extern "C" void pngError(png_structp png, png_const_charp message) {
    failRun(runOf(png), message);
}

extern "C" void pngWarning(png_structp /*png*/, png_const_charp /*message*/) {
}

extern "C" void pngRead(png_structp png, png_bytep data, png_size_t length) {
    PngRun& run = *static_cast<PngRun*>(png_get_io_ptr(png));
    if (length > run.inputLength - run.inputPos) {
        // The data ends inside a chunk: never read past it.
        failRun(run, PNG_READ_PAST_END);
    }
    std::memcpy(data, run.input + run.inputPos, length);
    run.inputPos += length;
}

extern "C" void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    PngRun& run = *static_cast<PngRun*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        run.output->insert(run.output->end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        failRun(run, PNG_OUT_OF_MEMORY);
    }
}

extern "C" void pngFlush(png_structp /*png*/) {
}

// libpng's allocations while decoding: each block carries its size in front, so the run can
// refuse any that would take it past its budget. A refused block is a libpng error ("out of
// memory"), which the decoder reports as a PNG error.
constexpr size_t BLOCK_HEADER = 16;

extern "C" png_voidp pngAllocate(png_structp png, png_alloc_size_t size) {
    PngRun& run = *static_cast<PngRun*>(png_get_mem_ptr(png));
    if (size > run.memoryBudget - run.memoryHeld) {
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(size + BLOCK_HEADER));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    run.memoryHeld += size;
    return block + BLOCK_HEADER;
}

extern "C" void pngRelease(png_structp png, png_voidp data) {
    if (data == nullptr) {
        return;
    }
    PngRun& run = *static_cast<PngRun*>(png_get_mem_ptr(png));
    uint8_t* block = static_cast<uint8_t*>(data) - BLOCK_HEADER;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    run.memoryHeld -= size;
    std::free(block);
}

// A chunk may declare any length up to 2 GB; none can hold more than the file's own bytes,
// inflated at most by deflate's ratio, with a margin for what frames the compressed data.
size_t chunkBound(size_t inputLength) {
    if (inputLength > PNG_MAX_CHUNK_BYTES / PNG_INFLATE_RATIO) {
        return PNG_MAX_CHUNK_BYTES;
    }
    return std::min(inputLength * PNG_INFLATE_RATIO + PNG_CHUNK_MARGIN, PNG_MAX_CHUNK_BYTES);
}

// After every row: the user-abort poll. Its code leaves through the wrapper like a libpng
// error, once the exception is over (a longjmp must not leave a handler).
extern "C" void pngRowDone(png_structp png, png_uint_32 /*row*/, int /*pass*/) {
    int32_t code = 0;
    try {
        xCheckAbort();
    } catch (const QvError& e) {
        code = e.code;
    } catch (...) {
        code = oPNGError;
    }
    if (code != 0) {
        PngRun& run = runOf(png);
        run.code = code;
        failRun(run, "interrupted");
    }
}

// Writes the header, the text chunk, the rows and the end. Frame-free: only trivial locals.
void writeBody(PngRun& run, int32_t width, int32_t height, const char* text, bool alpha) {
    png_set_write_fn(run.png, &run, pngWrite, pngFlush);
    png_set_write_status_fn(run.png, pngRowDone);
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_zTXt;
    chunk.key = const_cast<char*>(PNG_TEXT_KEY);
    chunk.text = const_cast<char*>(text);
    chunk.text_length = std::strlen(text);
    png_set_text(run.png, run.info, &chunk, 1);
    png_set_IHDR(run.png, run.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), BIT_DEPTH,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(run.png, run.info);
    png_write_image(run.png, run.rows);
    png_write_end(run.png, run.info);
}

// The frame-free wrapper: a libpng error lands here and turns into false.
bool guardedWrite(PngRun& run, int32_t width, int32_t height, const char* text, bool alpha) {
    if (setjmp(run.jump) != 0) {
        return false;
    }
    writeBody(run, width, height, text, alpha);
    return true;
}

// Reads the header and checks it. Frame-free.
void readHeader(PngRun& run, png_uint_32& width, png_uint_32& height) {
    png_set_read_fn(run.png, &run, pngRead);
    png_set_read_status_fn(run.png, pngRowDone);
    png_set_user_limits(run.png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_set_chunk_malloc_max(run.png, chunkBound(run.inputLength));
    png_read_info(run.png, run.info);
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(run.png, run.info, &width, &height, &depth, &colourType, nullptr, nullptr,
                 nullptr);
    if (depth != BIT_DEPTH ||
        (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)) {
        failRun(run, PNG_UNUSABLE_FORMAT);
    }
    if (run.anySize) {
        return;
    }
    if (width != static_cast<png_uint_32>(run.expectWidth) ||
        height != static_cast<png_uint_32>(run.expectHeight)) {
        failRun(run, PNG_SIZE_MISMATCH);
    }
    png_set_strip_alpha(run.png);
    png_read_update_info(run.png, run.info);
}

// Reads the rows and the end. Frame-free.
void readRows(PngRun& run) {
    png_read_image(run.png, run.rows);
    png_read_end(run.png, run.endInfo);
}

bool guardedReadHeader(PngRun& run, png_uint_32& width, png_uint_32& height) {
    if (setjmp(run.jump) != 0) {
        return false;
    }
    readHeader(run, width, height);
    return true;
}

bool guardedReadRows(PngRun& run) {
    if (setjmp(run.jump) != 0) {
        return false;
    }
    readRows(run);
    return true;
}

// Owns the libpng structures of one operation; releasing them never fails.
class PngStructs {
public:
    PngStructs(PngRun& run, bool reading)
        : run(run)
        , reading(reading) {
        if (reading) {
            // Every text chunk is kept until the end: their total is bounded with the rest.
            run.memoryBudget = PNG_WORK_BYTES + chunkBound(run.inputLength);
            run.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &run, pngError, pngWarning,
                                               &run, pngAllocate, pngRelease);
        } else {
            run.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &run, pngError, pngWarning);
        }
        if (run.png == nullptr) {
            fail(reading ? "png_create_read_struct failed" : "create_write failed");
        }
        run.info = png_create_info_struct(run.png);
        if (run.info == nullptr) {
            fail(reading ? "read_info_ptr failed" : "create_write_info failed");
        }
        if (reading) {
            run.endInfo = png_create_info_struct(run.png);
            if (run.endInfo == nullptr) {
                fail("end_info_ptr failed");
            }
        }
    }
    ~PngStructs() { release(); }
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;
    PngStructs(PngStructs&&) = delete;
    PngStructs& operator=(PngStructs&&) = delete;

    // Releases the structures, then throws the run's failure.
    [[noreturn]] void fail() {
        release();
        // Only PNG failures carry a reason; an interrupt is just that.
        xSetErrorParam(run.code == oPNGError ? run.message : nullptr);
        xThrowError(run.code);
    }

private:
    [[noreturn]] void fail(const char* text) {
        setMessage(run, text);
        fail();
    }

    void release() noexcept {
        if (run.png == nullptr) {
            return;
        }
        if (reading) {
            png_destroy_read_struct(&run.png, &run.info, &run.endInfo);
        } else {
            png_destroy_write_struct(&run.png, &run.info);
        }
        run.png = nullptr;
        run.info = nullptr;
        run.endInfo = nullptr;
    }

    PngRun& run;
    bool reading = false;
};

std::vector<png_bytep> rowPointers(uint8_t* pixels, int32_t height, size_t rowBytes) {
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = pixels + i * rowBytes;
    }
    return rows;
}

// The first "ExprEncoding" text, before or after the image data.
std::string findText(const PngRun& run) {
    for (png_infop info : {run.info, run.endInfo}) {
        png_textp texts = nullptr;
        int count = 0;
        png_get_text(run.png, info, &texts, &count);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(texts[i].key, PNG_TEXT_KEY) == 0) {
                return std::string(texts[i].text, texts[i].text_length);
            }
        }
    }
    return {};
}

} // namespace

std::vector<uint8_t> oPNGEncode(const uint8_t* pixels, int32_t width, int32_t height,
                                size_t rowBytes, std::string_view text, PngAlpha alpha) {
    const bool withAlpha = alpha == PngAlpha::RGBA;
    const size_t pixelBytes = withAlpha ? RGBA_BYTES : RGB_BYTES;
    PngRun run;
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        rowBytes < pixelBytes * static_cast<size_t>(width)) {
        setMessage(run, "no pixels to encode");
        xSetErrorParam(run.message);
        xThrowError(oPNGError);
    }
    std::vector<uint8_t> output;
    output.reserve(1024);
    const std::string textCopy(text);
    std::vector<png_bytep> rows = rowPointers(const_cast<uint8_t*>(pixels), height, rowBytes);
    run.output = &output;
    run.rows = rows.data();
    PngStructs structs(run, /*reading=*/false);
    if (!guardedWrite(run, width, height, textCopy.c_str(), withAlpha)) {
        structs.fail();
    }
    return output;
}

void oPNGDecodeInto(uint8_t* rows, int32_t width, int32_t height, size_t rowBytes,
                    std::span<const uint8_t> data) {
    PngRun run;
    run.input = data.data();
    run.inputLength = data.size();
    run.expectWidth = width;
    run.expectHeight = height;
    PngStructs structs(run, /*reading=*/true);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    if (!guardedReadHeader(run, w, h)) {
        structs.fail();
    }
    if (png_get_rowbytes(run.png, run.info) > rowBytes) {
        setMessage(run, PNG_SIZE_MISMATCH);
        structs.fail();
    }
    std::vector<png_bytep> pointers = rowPointers(rows, height, rowBytes);
    run.rows = pointers.data();
    if (!guardedReadRows(run)) {
        structs.fail();
    }
}

PngPicture oPNGDecode(std::span<const uint8_t> data) {
    PngRun run;
    run.input = data.data();
    run.inputLength = data.size();
    run.anySize = true;
    PngStructs structs(run, /*reading=*/true);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    if (!guardedReadHeader(run, w, h)) {
        structs.fail();
    }
    PngPicture picture;
    picture.width = static_cast<int32_t>(w);
    picture.height = static_cast<int32_t>(h);
    picture.rowBytes = png_get_rowbytes(run.png, run.info);
    picture.hasAlpha = png_get_color_type(run.png, run.info) == PNG_COLOR_TYPE_RGB_ALPHA;
    if (picture.rowBytes * h > PNG_MAX_PIXEL_BYTES) {
        setMessage(run, PNG_TOO_LARGE);
        structs.fail();
    }
    picture.pixels.resize(picture.rowBytes * h);
    std::vector<png_bytep> pointers =
        rowPointers(picture.pixels.data(), picture.height, picture.rowBytes);
    run.rows = pointers.data();
    if (!guardedReadRows(run)) {
        structs.fail();
    }
    picture.text = findText(run);
    return picture;
}

} // namespace qv
