#include "support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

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

bool fileComesToHold(const std::string& path, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
        if (readWholeFile(path).text.find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace qv::test
