#pragma once

#include <cstddef>

/**
    The firmware bytes built into the program: the stored ZIP archive of images and the two
    loader programs that go to a unit before its images. The build generates their definitions
    (Tools/): by default a placeholder made of our own bytes, or a real archive and real loaders
    when the build is pointed at them.
*/
namespace EmbeddedFirmware
{
struct Blob
{
    const unsigned char* data;
    std::size_t size;
};

/** The stored ZIP archive of firmware images. */
extern const Blob archive;

/** The two loader programs, in the order they are uploaded (the small one first). */
extern const Blob loaders[2];

/** True when the build carries the placeholder, which must never reach a real unit. */
extern const bool isPlaceholder;
} // namespace EmbeddedFirmware
