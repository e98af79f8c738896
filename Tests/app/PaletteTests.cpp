/*
 * Checks, for each palette id from -1 to 40, the ARGB value that getColour returns under each
 * appearance. Each PaletteCase row holds an id with its expected dark and light values, and gtest
 * runs the single TEST_P once per row. An AppearanceGuard is made with true for the dark check and
 * with false for the light check. Both ends of the table, -1 and 40, expect zero in both
 * appearances, so those ids are pinned down as well.
 */
#include "support/AppearanceGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct PaletteCase
{
    // The id handed to getColour; it may be negative, as the first row's -1 is.
    int id;
    // Expected getARGB() while the guard built with true is alive.
    juce::uint32 dark;
    // Expected getARGB() while the guard built with false is alive.
    juce::uint32 light;
};

// Empty on purpose: TEST_P needs a fixture type that carries the PaletteCase parameter, and
// nothing more is shared between cases.
class PaletteColour : public ::testing::TestWithParam<PaletteCase>
{
};

// Gives each instance a readable suffix, since gtest accepts only letters, digits and underscores
// in parameter names, so "-1" would be rejected. For example id -1 gives "minus1" and id 7 gives
// "id7", which makes the full name AllIds/PaletteColour.GivesTheValueOfTheCurrentAppearance/id7.
std::string caseName (const ::testing::TestParamInfo<PaletteCase>& info)
{
    return info.param.id < 0 ? "minus" + std::to_string (-info.param.id) : "id" + std::to_string (info.param.id);
}
} // namespace

TEST_P (PaletteColour, GivesTheValueOfTheCurrentAppearance)
{
    const auto& c = GetParam();
    {
        // The inner braces end this guard's life before the light one is made, so the two guards
        // never exist at the same time.
        AppearanceGuard dark (true);
        EXPECT_EQ (getColour (c.id).getARGB(), c.dark);
    }
    // This guard lives until the end of the test, so the light check runs with only this one
    // alive.
    AppearanceGuard light (false);
    EXPECT_EQ (getColour (c.id).getARGB(), c.light);
}

// Each PaletteCase in the list becomes one test instance, named through caseName; adding an id
// means adding a row here with both expected values.
INSTANTIATE_TEST_SUITE_P (AllIds,
                          PaletteColour,
                          ::testing::Values (PaletteCase{-1, 0x00000000, 0x00000000},
                                             PaletteCase{0, 0xffffffff, 0xff767676},
                                             PaletteCase{1, 0xff9c9c9c, 0xffc4c4c4},
                                             PaletteCase{2, 0xffffffff, 0xff000000},
                                             PaletteCase{3, 0xffffffff, 0xff181818},
                                             PaletteCase{4, 0xffffffff, 0xff8c8c8c},
                                             PaletteCase{5, 0xff4a4a4a, 0xffffffff},
                                             PaletteCase{6, 0xffffffff, 0xff8c8c8c},
                                             PaletteCase{7, 0xff444548, 0xfff9f9f9},
                                             PaletteCase{8, 0xffffe6ab, 0xffaf9862},
                                             PaletteCase{9, 0xffaf9862, 0xffaf9862},
                                             PaletteCase{10, 0xffe4e4e4, 0xffe4e4e4},
                                             PaletteCase{11, 0xff8c8c8c, 0xff8c8c8c},
                                             PaletteCase{12, 0xff000000, 0xfff9f9f9},
                                             PaletteCase{13, 0xff8c8c8c, 0xff8c8c8c},
                                             PaletteCase{14, 0xfff3f3f3, 0xff565656},
                                             PaletteCase{15, 0xff656565, 0xffdfdfdf},
                                             PaletteCase{16, 0xff3f3f3f, 0xffffffff},
                                             PaletteCase{17, 0xff4681cd, 0xff4681cd},
                                             PaletteCase{18, 0xff65c979, 0xff65c979},
                                             PaletteCase{19, 0xffcd5e46, 0xffcd5e46},
                                             PaletteCase{20, 0xffcecece, 0xff8c8c8c},
                                             PaletteCase{21, 0xff696a6d, 0xffebebeb},
                                             PaletteCase{22, 0xff303134, 0xffffffff},
                                             PaletteCase{23, 0xff232323, 0xfffafafa},
                                             PaletteCase{24, 0xffab9975, 0xffab9975},
                                             PaletteCase{25, 0xffe8e0ce, 0xffe8e0ce},
                                             PaletteCase{26, 0xff161616, 0xffcbcbcb},
                                             PaletteCase{27, 0xff666666, 0xff666666},
                                             PaletteCase{28, 0xff787c7c, 0xff787c7c},
                                             PaletteCase{29, 0xff3e77ea, 0xff3e77ea},
                                             PaletteCase{30, 0xffd45947, 0xffd45947},
                                             PaletteCase{31, 0xffffffff, 0xff181818},
                                             PaletteCase{32, 0xff3d8ae4, 0xff3d8ae4},
                                             PaletteCase{33, 0xff696a6d, 0xffebebeb},
                                             PaletteCase{34, 0xff444548, 0xfff9f9f9},
                                             PaletteCase{35, 0xff5296db, 0xff3081d4},
                                             PaletteCase{36, 0xffaf9763, 0xffaf9763},
                                             PaletteCase{37, 0xff696a6d, 0xffebebeb},
                                             PaletteCase{38, 0xff706f72, 0xffe4e4e5},
                                             PaletteCase{39, 0xff545454, 0xff545454},
                                             PaletteCase{40, 0x00000000, 0x00000000}),
                          caseName);
