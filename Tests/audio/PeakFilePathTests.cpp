/*
 * Checks getPeakFilePath, which makes a peak file's path from a recording's path by replacing, in
 * the file name only, every REC with PEA and every UGG with EGG. The replacement is
 * case-sensitive. Folder names are kept, as the REC.UGG folder case shows, and a path ending in a
 * separator comes back unchanged.
 */
#include "audio/library/PeakFilePath.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
struct PeakPathCase
{
    const char* name;
    const char* recording;
    const char* expected;
};

class PeakFilePath : public ::testing::TestWithParam<PeakPathCase>
{
};
} // namespace

TEST_P (PeakFilePath, RenamesTheFileNameOnly)
{
    EXPECT_EQ (getPeakFilePath (GetParam().recording), juce::String (GetParam().expected));
}

// recThenUggOverlap shows both replacements applied across one name: XREC.UGGREC becomes
// XPEA.EGGPEA.
INSTANTIATE_TEST_SUITE_P (
    Paths,
    PeakFilePath,
    ::testing::Values (
        PeakPathCase{"recording", "/media/u/TX/REC00012.UGG", "/media/u/TX/PEA00012.EGG"},
        PeakPathCase{"folderWithRecKept", "/media/RECORDS/REC.UGG/REC00012.UGG", "/media/RECORDS/REC.UGG/PEA00012.EGG"},
        PeakPathCase{"everyOccurrence", "/a/RECREC.UGG.UGG", "/a/PEAPEA.EGG.EGG"},
        PeakPathCase{"caseSensitive", "/a/rec00012.ugg", "/a/rec00012.ugg"},
        PeakPathCase{"extensionOnly", "/a/TAKE1.UGG", "/a/TAKE1.EGG"},
        PeakPathCase{"noFolder", "REC1.UGG", "PEA1.EGG"},
        PeakPathCase{"recThenUggOverlap", "/a/XREC.UGGREC", "/a/XPEA.EGGPEA"},
        PeakPathCase{"folderOnly", "/REC/", "/REC/"}),
    CaseName());
