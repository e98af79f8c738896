// Counts the allocations made on the audio path. This file replaces the global allocation
// functions of the app test program; they count only while a thread has armed them.
#include "app/AppCore.h"
#include "support/MessagePump.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countAllocations = false;
std::atomic<int> allocationsCounted{0};

void* allocateOrNull (std::size_t size) noexcept
{
    if (countAllocations)
        ++allocationsCounted;

    return std::malloc (size > 0 ? size : 1);
}

void* allocate (std::size_t size)
{
    if (auto* memory = allocateOrNull (size))
        return memory;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

// The non-throwing forms too (the standard library's temporary buffers use them), so that every
// block these deletes free came from the same malloc.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}

void operator delete (void* memory, const std::nothrow_t&) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, const std::nothrow_t&) noexcept
{
    std::free (memory);
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

TEST (AudioCallbackAllocation, TheCounterSeesAnAllocation)
{
    countAllocations = true;
    auto probe = std::make_unique<int> (1);
    countAllocations = false;

    EXPECT_EQ (allocationsCounted.exchange (0), 1);
}

TEST (AudioCallbackAllocation, PlayingAResampledRecordingAllocatesNothingOnTheAudioThread)
{
    TestWavFile::TemporaryFolder folder;
    NullDeviceCore test (NullDeviceCore::pacedByHand ({48000.0}), "Null Output"); // 44.1 kHz: the stream resamples
    auto& core = *test.core;
    auto& device = *core.deviceManager.getCurrentAudioDevice();
    auto& nullDevice = static_cast<NullAudioDeviceType::Device&> (device);

    const auto file = folder.getChildFile ("take.wav");
    ASSERT_TRUE (TestWavFile::write (file, TestWavFile::makeIndexSignal (2, 96000), 48000.0));
    core.player->file.set (file.getFullPathName());
    core.player->play();

    int soundingBlocks = 0;
    allocationsCounted = 0;
    ASSERT_TRUE (MessagePump::runUntil (
        [&]
        {
            countAllocations = true;
            nullDevice.renderBlock();
            countAllocations = false;

            if (nullDevice.getLastOutput().getMagnitude (0, 1024) > 0.0f)
                ++soundingBlocks;

            return soundingBlocks >= 40;
        }));

    EXPECT_EQ (allocationsCounted.load(), 0);
}
