/*
 * Redirects the font metrics lookup for the lifetime of an object and builds small AFM texts to
 * put in such folders. The constructor saves the resource and the deferred error in its
 * initialisers, before its body overwrites them, and resets the fonts once the new sources are in
 * place.
 */
#include "support/afm_folders.h"

#include <utility>

#include "base/app_resources.h"
#include "x11/ps_fonts.h"

namespace qv::test {

AFMFolders::AFMFolders(const std::string& folder, std::vector<std::string> systemFolders)
    : systemFolders(std::move(systemFolders))
    , savedDirectory(xAppResources().afmDirectory)
    , savedDeferred(_psDeferredError) {
    installed.emplace(*this);
    xAppResources().afmDirectory = folder;
    _psDeferredError.clear();
    xResetPSFonts();
}

AFMFolders::~AFMFolders() {
    xAppResources().afmDirectory = savedDirectory;
    // Emptied by hand, since members are destroyed only after this body and the reset below has to
    // run with this source already gone.
    installed.reset();
    xResetPSFonts();
    _psDeferredError = savedDeferred;
}

std::string afmText(const std::string& fontName, const std::string& familyName,
                    const std::string& fullName, int widthA, int widthB) {
    // Ascender and Descender are 0, so the heights must come from the boxes: 720 from the top of
    // "d", -210 from the bottom of "p". StartCharMetrics has to match the four C lines.
    return "StartFontMetrics 3.0\n"
           "Comment made for a test\n"
           "FontName " +
           fontName + "\nFullName " + fullName + "\nFamilyName " + familyName +
           "\nWeight Regular\nItalicAngle 0.0\nIsFixedPitch false\n"
           "UnderlinePosition -100\nUnderlineThickness 50\nVersion 1.00\n"
           "EncodingScheme AdobeStandardEncoding\nFontBBox -100 -250 1000 950\n"
           "CapHeight 700\nXHeight 500\nAscender 0\nDescender 0\n"
           "StartCharMetrics 4\n"
           "C 65 ; WX " +
           std::to_string(widthA) + " ; N A ; B 10 0 650 700 ;\nC 66 ; WX " +
           std::to_string(widthB) +
           " ; N B ; B 10 0 600 700 ;\n"
           "C 100 ; WX 500 ; N d ; B 20 -10 480 720 ;\n"
           "C 112 ; WX 500 ; N p ; B 20 -210 480 480 ;\n"
           "EndCharMetrics\n"
           "StartKernData\nStartKernPairs 1\nKPX A B -20\nEndKernPairs\nEndKernData\n"
           "EndFontMetrics\n";
}

} // namespace qv::test
