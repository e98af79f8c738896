#pragma once

#include "device/HexBlock.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

class HidDevices;

/**
    The loader that a firmware update first uploads into a unit, as the host talks to it:
    16-byte commands on report 3, each acknowledged by the unit, that prepare the upload of the
    loader programs, ask whether the loader runs, and verify and write image blocks, whose data
    goes as bulk reports paced by the unit's credits (BulkTransfer). Runs on the updater's thread;
    every wait takes its time from the transport's clock.
*/
class Vel2Loader
{
public:
    static constexpr juce::uint8 reportId = 3;
    static constexpr int commandSize = 16;
    static constexpr juce::uint32 replyTimeoutMs = 2000;

    /** The letters of the loader's commands. */
    struct Command
    {
        static constexpr juce::uint8 prepareUpload = 'U'; // byte 1 'S': the loader programs follow
        static constexpr juce::uint8 status = 'F';        // reply byte 2: 1 when the loader runs
        static constexpr juce::uint8 verifyMain = 'V';    // reply bytes 2 to 5: CRC-32 of the range
        static constexpr juce::uint8 verifyRadio = 'A';
        static constexpr juce::uint8 writeMain = 'P';
        static constexpr juce::uint8 writeRadio = 'N';
    };

    /** The unit's two processors, each with an image of its own. */
    enum class Processor
    {
        Main,
        Radio
    };

    /** What a block's verification found. */
    enum class Verification
    {
        NoReply,
        Differs,
        Present
    };

    /** Talks to the unit that the transport knows under this id. */
    Vel2Loader (HidDevices& hid, int id);

    /** Sends a command: the letter, then count bytes (at most 15), zero-filled; true when the unit acknowledged it. */
    bool sendLoaderCommand (juce::uint8 letter, const juce::uint8* bytes, int count);

    /** Tells the unit that the two loader programs follow (BulkTransfer's sendBlob sends them). */
    bool prepareUpload();

    /** Whether the loader answers that it runs. */
    bool isReady();

    /**
        Compares a block with the processor's memory by CRC-32. The main processor checks 16-bit
        words: a block of odd length is checked with one erased byte (0xFF) more.
    */
    Verification verifyBlock (juce::uint32 startAddress, const std::vector<juce::uint8>& data, Processor processor);

    /** Verifies the blocks in order: Present when every one is, else what the first other one gave. */
    Verification verifyBlocks (const std::vector<HexBlock>& blocks, Processor processor);

    /**
        Writes a block: its header, then its data as the unit's credits allow, then waits for the
        unit's acknowledgement. The unit writes whole 256-byte pages, so the block's data is first
        filled up to the end of its last page with erased bytes (0xFF).
    */
    bool writeBlock (HexBlock& block, Processor processor);

    /** Prepares the radio image for its blocks: an empty write of the header only. */
    bool prepareRadioImage();

private:
    enum class Header
    {
        WithData,
        Only
    };

    bool sendBlockHeader (Processor processor, juce::uint32 startAddress, juce::uint32 length, Header header);
    bool sendData (const HexBlock& block);
    bool waitForWritten (Processor processor, juce::uint32 startAddress);

    HidDevices& hid;
    const int id;
    std::array<juce::uint8, commandSize> reply{};

    JUCE_DECLARE_NON_COPYABLE (Vel2Loader)
};
