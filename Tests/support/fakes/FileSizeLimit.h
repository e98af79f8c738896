#pragma once

#include <cstdint>

/**
    Makes every write that would grow a file of this process beyond a size fail, as on a full
    disk, for as long as the object lives (the process limit, with its signal ignored, so that the
    write just returns an error). Child processes started meanwhile inherit it: end it first.
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (std::uint64_t maximumBytes);
    ~FileSizeLimit();

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    /** The limit was set. */
    bool isActive() const { return active; }

private:
    bool active = false;
    std::uint64_t previousSoftLimit = 0;
    void (*previousHandler) (int) = nullptr;
};
