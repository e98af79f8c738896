#include "app/Palette.h"

#include <array>
#include <cstdint>

bool darkAppearance = false;

namespace
{
struct PaletteEntry
{
    std::uint32_t dark;
    std::uint32_t light;
};

// Indexed by palette id. Uses: 0 status and message text, 19 destructive button, 22 window and
// alert background, 28 button face, 31 text on window and alert backgrounds, 32 confirming button,
// 33 pop-up menu background, 34 call-out box and progress window background, 35 highlighted menu
// item, 39 title bar; the screens name the others they draw with.
constexpr std::array<PaletteEntry, 40> palette{{
    {0xffffffff, 0xff767676}, // 0
    {0xff9c9c9c, 0xffc4c4c4}, // 1
    {0xffffffff, 0xff000000}, // 2
    {0xffffffff, 0xff181818}, // 3
    {0xffffffff, 0xff8c8c8c}, // 4
    {0xff4a4a4a, 0xffffffff}, // 5
    {0xffffffff, 0xff8c8c8c}, // 6
    {0xff444548, 0xfff9f9f9}, // 7
    {0xffffe6ab, 0xffaf9862}, // 8
    {0xffaf9862, 0xffaf9862}, // 9
    {0xffe4e4e4, 0xffe4e4e4}, // 10
    {0xff8c8c8c, 0xff8c8c8c}, // 11
    {0xff000000, 0xfff9f9f9}, // 12
    {0xff8c8c8c, 0xff8c8c8c}, // 13
    {0xfff3f3f3, 0xff565656}, // 14
    {0xff656565, 0xffdfdfdf}, // 15
    {0xff3f3f3f, 0xffffffff}, // 16
    {0xff4681cd, 0xff4681cd}, // 17
    {0xff65c979, 0xff65c979}, // 18
    {0xffcd5e46, 0xffcd5e46}, // 19
    {0xffcecece, 0xff8c8c8c}, // 20
    {0xff696a6d, 0xffebebeb}, // 21
    {0xff303134, 0xffffffff}, // 22
    {0xff232323, 0xfffafafa}, // 23
    {0xffab9975, 0xffab9975}, // 24
    {0xffe8e0ce, 0xffe8e0ce}, // 25
    {0xff161616, 0xffcbcbcb}, // 26
    {0xff666666, 0xff666666}, // 27
    {0xff787c7c, 0xff787c7c}, // 28
    {0xff3e77ea, 0xff3e77ea}, // 29
    {0xffd45947, 0xffd45947}, // 30
    {0xffffffff, 0xff181818}, // 31
    {0xff3d8ae4, 0xff3d8ae4}, // 32
    {0xff696a6d, 0xffebebeb}, // 33
    {0xff444548, 0xfff9f9f9}, // 34
    {0xff5296db, 0xff3081d4}, // 35
    {0xffaf9763, 0xffaf9763}, // 36
    {0xff696a6d, 0xffebebeb}, // 37
    {0xff706f72, 0xffe4e4e5}, // 38
    {0xff545454, 0xff545454}, // 39
}};
} // namespace

juce::Colour getColour (int id)
{
    if (id < 0 || id >= static_cast<int> (palette.size()))
        return juce::Colour (0x00000000u);

    const auto& entry = palette[static_cast<size_t> (id)];
    return juce::Colour (darkAppearance ? entry.dark : entry.light);
}
