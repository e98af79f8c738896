#pragma once

#include "support/simulator/SimulatedUnit.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

/**
    The firmware side of a simulated unit: the update commands on report 1 ('S', 'O', 'R', 'Z',
    '7', '8', '6'), the loader on report 3 ('U' with two framed loader blobs, 'F', 'V'/'A' with a
    CRC-32 over main or radio memory, 'P'/'N' block headers), bulk data on report 5 paced by
    credit reports and closed by acknowledgements, and over-the-air chunks on report 7.

    A unit remembers its main and radio memory (unwritten bytes read 0xFF) and where its
    over-the-air upload should resume, across reboots. 'R' reboots the unit at once, without a
    reply: it leaves USB and comes back 1.5 s later with the same serial. 'Z' replies first and
    restarts with the new image at the next service(), so whoever drives an update calls service()
    between the host's steps.

    The handlers register themselves in the shared handler table; these functions reach a unit's
    firmware state from tests.
*/
namespace SimulatedFirmware
{
/** How long a rebooting unit stays off USB: longer than a rescan, well within the host's 5 s. */
constexpr std::uint32_t rebootAwayMs = 1500;

struct Faults
{
    /** Commands (report 1 or loader letters) that get no reply at all. */
    std::set<std::uint8_t> silent;
    /** Commands answered with 'N' where a success has 'A'. */
    std::set<std::uint8_t> refused;
    /** Commands answered under another first byte. */
    std::set<std::uint8_t> wrongLetter;
    /** Verify replies carry a CRC that never matches. */
    bool badCrc = false;
    /** The last loader blob is taken (the loader runs) but not acknowledged. */
    bool lastBlobAckMissing = false;
    /** 'F' never reports the loader ready. */
    bool loaderNeverReady = false;
    /** Credit reports for another block and with impossible counters come before each real one. */
    bool strayCredits = false;
    /** Acknowledgements with another letter and another value come before each real one. */
    bool strayAcks = false;
    /** After a reboot the unit stays off USB. */
    bool neverComesBack = false;
    /** The status sent when the over-the-air image is complete ('D'; 'I' or 'F' are failures); 0: none, only the
     * offset. */
    std::uint8_t otaFinalStatus = 'D';
    /** When set, 'O' answers this offset in place of the one the unit kept. */
    std::optional<std::uint32_t> otaOffsetReply;
    /** The first byte of the offset replies to over-the-air chunks: 'A', or 'C', which means the same; any other is
     * a reply the host does not know. */
    std::uint8_t otaOffsetLetter = 'A';
    /** How long after an over-the-air chunk its reply comes. */
    int otaReplyDelayMs = 0;
};

void setFaults (SimulatedUnit& unit, const Faults& faults);

/** Restarts a unit that was told to take its new image ('Z') once its reply is out. */
void service (SimulatedUnit& unit);

/** The same, but only once the host has read every report the unit sent: for a host that runs on
    its own, so that whoever calls this need not know when the reply has been read. */
void serviceOnceRead (SimulatedUnit& unit);

/** Bytes of main (radio false) or radio memory. */
std::vector<std::uint8_t> readMemory (SimulatedUnit& unit, bool radio, std::uint32_t start, std::uint32_t length);
void writeMemory (SimulatedUnit& unit, bool radio, std::uint32_t start, const std::vector<std::uint8_t>& bytes);

/** Where the unit wants its over-the-air upload to resume. */
std::uint32_t getOtaOffset (SimulatedUnit& unit);
void setOtaOffset (SimulatedUnit& unit, std::uint32_t offset);

/** The over-the-air image as received so far (its full length, 0 where nothing came). */
std::vector<std::uint8_t> getOtaImage (SimulatedUnit& unit);

/** Chunks that started the over-the-air image from offset 0. */
int getNumOtaStarts (SimulatedUnit& unit);

/** Times the unit went off USB to reboot. */
int getNumReboots (SimulatedUnit& unit);

/** What queries '8' and '6' answer in byte 2 (a healthy unit: non-zero, then 0). */
void setQueryAnswers (SimulatedUnit& unit, std::uint8_t answer8, std::uint8_t answer6);
} // namespace SimulatedFirmware
