/*
 * Checks how an interface file is judged against the checksum line written beside it, first on
 * bytes in memory and then on files reached through a link. Both parts start from the pair the
 * build made, which is read once and shared, and derive damaged versions from copies of it. The
 * disk tests install such a version in a temporary folder, where the link curlang.uid leads to
 * langs/en.uid and its .sum file, and expect one of four states: sound, damaged, missing or
 * unreadable.
 */
#include "x11/interface_file_check.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/program_folder.h"
#include "framework/file_access.h"

namespace qv {
namespace {

// The interface file the build compiled, and the checksum line it wrote beside it.
struct BuiltFile {
    std::string bytes;
    std::string checksum;
};

// The files are read on the first call and kept until the program ends, so the reference stays
// valid and tests must damage a copy.
const BuiltFile& builtFile() {
    static const BuiltFile file = [] {
        const std::string path = xProgramFolder() + "langs/en.uid";
        return BuiltFile{oReadWholeFile(path), oReadWholeFile(path + ".sum")};
    }();
    return file;
}

// `count` bytes flipped at places drawn from `seed`, as a damaged disk or copy leaves them.
std::string flipped(std::string bytes, int count, unsigned seed) {
    std::mt19937 random(seed);
    // Both ends of the range are included, hence size - 1. The string must not be empty, as 0 - 1
    // would wrap round to the largest size_t.
    std::uniform_int_distribution<size_t> place(0, bytes.size() - 1);
    // Zero is left out because an exclusive-or with it changes nothing. A place can be drawn
    // twice, so count is the most bytes that can differ.
    std::uniform_int_distribution<int> mask(1, 255);
    for (int n = 0; n < count; ++n) {
        bytes[place(random)] ^= static_cast<char>(mask(random));
    }
    return bytes;
}

TEST(InterfaceFileCheck, TheChecksumIsTheStandardCrc32) {
    // The nine digits are the customary check input of CRC-32, and this is its published result.
    EXPECT_EQ(xInterfaceFileCrc("123456789"), 0xCBF43926U);
    EXPECT_EQ(xInterfaceFileCrc(""), 0U);
}

TEST(InterfaceFileCheck, TheBuiltFileIsSound) {
    const BuiltFile& file = builtFile();
    EXPECT_EQ(xJudgeInterfaceFile(file.bytes, file.checksum), InterfaceFileState::SOUND);
}

TEST(InterfaceFileCheck, ADamagedFileIsRefused) {
    const BuiltFile& file = builtFile();
    const std::string& bytes = file.bytes;
    const std::string middleFlip = [&] {
        std::string b = bytes;
        // One bit changes and the length stays the same, so only the checksum can tell.
        b[b.size() / 2] ^= 0x01;
        return b;
    }();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"200 flipped bytes", flipped(bytes, 200, 1)},
        {"200 other flipped bytes", flipped(bytes, 200, 2)},
        {"one flipped bit", middleFlip},
        {"cut to half", bytes.substr(0, bytes.size() / 2)},
        {"cut to its header", bytes.substr(0, 4096)},
        {"cut by one byte", bytes.substr(0, bytes.size() - 1)},
        {"empty", ""},
        {"a record too many", bytes + std::string(4096, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xJudgeInterfaceFile(c.bytes, file.checksum), InterfaceFileState::DAMAGED);
    }
}

TEST(InterfaceFileCheck, AFileWhoseChecksumLineIsWrongIsRefused) {
    const BuiltFile& file = builtFile();
    const std::string size = std::to_string(file.bytes.size());
    // Each line fails to give a size and eight hex digits: "12 0000000", for example, has seven
    // digits, and " 00000000" has no size.
    const char* lines[] = {"", "\n", "garbage", "12 0000000", " 00000000", "x 00000000"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(xJudgeInterfaceFile(file.bytes, line), InterfaceFileState::DAMAGED);
    }
    // The right size with another checksum, and the right checksum in another spelling.
    std::string upper = file.checksum;
    // Only the hex letters a to f change here. A checksum made of digits alone would stay a
    // correct line, which is why the check below depends on upperDiffers.
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string otherCrc = size + " 00000000\n";
    const bool upperDiffers = upper != file.checksum;
    EXPECT_EQ(xJudgeInterfaceFile(file.bytes, otherCrc), InterfaceFileState::DAMAGED);
    if (upperDiffers) {
        EXPECT_EQ(xJudgeInterfaceFile(file.bytes, upper), InterfaceFileState::DAMAGED);
    }
    EXPECT_EQ(xJudgeInterfaceFile(file.bytes, file.checksum + "more"), InterfaceFileState::DAMAGED);
}

// A file that is not an interface file at all, even with a checksum line that fits it.
TEST(InterfaceFileCheck, AFileWithoutTheHeaderIsRefusedWhateverItsLine) {
    const std::string bytes(8192, 'x');
    char line[32];
    // The line is computed from these very bytes, so size and checksum both agree and only the
    // missing header can refuse the file. At most 20 digits, a space, 8 hex digits, a newline and
    // the closing zero make 31 bytes, which fit the 32.
    std::snprintf(line, sizeof line, "%zu %08x\n", bytes.size(), xInterfaceFileCrc(bytes));
    EXPECT_EQ(xJudgeInterfaceFile(bytes, line), InterfaceFileState::DAMAGED);
}

class InterfaceFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X, so the pattern must be a writable array.
        std::array<char, 32> pattern{"/tmp/qv-uidcheck-XXXXXX"};
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern.data();
        std::filesystem::create_directory(folder + "/langs");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Installs `bytes` as langs/en.uid with the built checksum line, linked as an install is.
    void install(const std::string& bytes, bool withChecksum = true) const {
        // The stream is a temporary, closed at the end of the statement, so the bytes are written
        // out before the file is checked. Opening it also empties an older file, which lets a
        // shorter version replace a longer one.
        std::ofstream(folder + "/langs/en.uid", std::ios::binary) << bytes;
        if (withChecksum) {
            std::ofstream(folder + "/langs/en.uid.sum") << builtFile().checksum;
        }
        // The target is relative and is resolved from the folder holding the link. Making a link
        // where one exists throws, so a caller that installs again removes the old link first.
        std::filesystem::create_symlink("langs/en.uid", link());
    }
    [[nodiscard]] std::string link() const { return folder + "/curlang.uid"; }

    std::string folder;
};

TEST_F(InterfaceFileOnDisk, EachStateIsToldFromTheFiles) {
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::MISSING);
    std::filesystem::create_symlink("langs/fr.uid", link()); // a dangling language link
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::MISSING);
    // This removes the link itself and not what it points to.
    std::filesystem::remove(link());
    install(builtFile().bytes);
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::SOUND);
}

TEST_F(InterfaceFileOnDisk, AFileWithoutItsChecksumLineIsRefused) {
    install(builtFile().bytes, /*withChecksum=*/false);
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::DAMAGED);
}

TEST_F(InterfaceFileOnDisk, ADamagedCopyIsRefused) {
    install(flipped(builtFile().bytes, 200, 3));
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::DAMAGED);
}

// The file on disk is read a piece at a time: a change in any piece, the first record, the
// last byte, or a length off by a byte or a record, is seen.
TEST_F(InterfaceFileOnDisk, DamageAnywhereInTheFileIsSeenOnDisk) {
    const std::string& bytes = builtFile().bytes;
    // A case below changes the byte at 1048576 + 17 = 1048593, which has to lie within the file.
    ASSERT_GT(bytes.size(), size_t{1} << 20);
    const auto changedAt = [&bytes](size_t at) {
        std::string b = bytes;
        b[at] ^= 0x10;
        return b;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a header byte", changedAt(1)},
        {"a byte past the first megabyte", changedAt((size_t{1} << 20) + 17)},
        {"the last byte", changedAt(bytes.size() - 1)},
        {"one byte more", bytes + '\0'},
        {"one record more", bytes + std::string(4096, '\0')},
        {"one byte less", bytes.substr(0, bytes.size() - 1)},
        {"one record less", bytes.substr(0, bytes.size() - 4096)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(link());
        install(c.bytes);
        EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::DAMAGED);
    }
    std::filesystem::remove(link());
    // The unchanged bytes go through the same reinstalling last, which shows that the damage
    // caused the refusals and not the replacing of files.
    install(bytes);
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::SOUND);
}

TEST_F(InterfaceFileOnDisk, AFolderInItsPlaceCannotBeRead) {
    // A folder is found under the name but cannot be read as a file, a state told apart from both
    // missing and damaged.
    std::filesystem::create_directory(link());
    EXPECT_EQ(xCheckInterfaceFile(link()), InterfaceFileState::UNREADABLE);
}

} // namespace
} // namespace qv
