#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::test {

TempFolder::TempFolder(const std::string& stem) {
    std::string name = "/tmp/" + stem + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder from " + name);
    }
    folder = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void TempFolder::writeFile(const std::string& relative, const std::string& text) const {
    const std::filesystem::path target = std::filesystem::path(folder) / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + target.string());
    }
}

FileText readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return {true, text.str()};
}

} // namespace qv::test
