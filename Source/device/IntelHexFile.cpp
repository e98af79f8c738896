/*
 * Reads whitespace-separated records, strips the ':' mark and turns each pair of hex digits into a
 * byte. It checks that all bytes of a record, checksum included, sum to zero modulo 256. A valid
 * record is dispatched on its type byte. Data records go to insertData(), which places bytes at
 * the address register's upper 16 bits plus the record's offset. Address records replace that
 * register, and start records set the entry point once. Every problem becomes a numbered message
 * through addError() or addWarning().
 */
#include "device/IntelHexFile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace
{
// Values of a record's fourth byte.
enum RecordType : std::uint8_t
{
    data = 0x00,
    endOfFileRecord = 0x01,
    extendedSegmentAddress = 0x02,
    startSegmentAddress = 0x03,
    extendedLinearAddress = 0x04,
    startLinearAddress = 0x05
};

// Length, offset (2) and type before the data, the checksum after it.
constexpr size_t fixedBytes = 5;

// Two uppercase hex digits for messages; the 3-char buffer leaves room for the terminator.
std::string hexByte (std::uint8_t value)
{
    char text[3];
    std::snprintf (text, sizeof (text), "%02X", (unsigned) value);
    return text;
}

std::string hexAddress (std::uint32_t value)
{
    char text[9];
    std::snprintf (text, sizeof (text), "%08X", (unsigned) value);
    return text;
}

// Accepts either letter case; -1 marks anything else, which hexPairToByte() reports as an error.
int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

std::istream& IntelHexFile::decode (std::istream& in, IntelHexFile& file)
{
    std::string token;

    // operator>> skips whitespace and yields only non-empty tokens, so front() always has a
    // character. A record with spaces inside it is split into several tokens.
    while (in >> token)
    {
        // Counts tokens, not text lines; this count is the number shown in every message.
        ++file.lineNumber;

        if (token.front() == ':')
        {
            token.erase (0, 1);
        }
        else
        {
            file.addWarning ("Line without record mark ':' found @ line " + file.lineText());

            // Only a first token without ':' stops decoding. Later such tokens are warned about
            // and then decoded with their first character kept as a digit.
            if (file.lineNumber == 1)
            {
                file.addError ("Intel HEX File decode aborted; ':' missing in first line.");
                break;
            }
        }

        file.decodeRecord (token);
    }

    return in;
}

bool IntelHexFile::isAtLastAddress() const
{
    return content.empty() || cursor == std::prev (content.cend());
}

void IntelHexFile::decodeRecord (const std::string& record)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t sum = 0;

    // Pairs are read left to right. An odd final character is left out of bytes and only reported.
    for (size_t i = 0; i + 1 < record.size(); i += 2)
    {
        bytes.push_back (hexPairToByte (record[i], record[i + 1]));
        sum = (std::uint8_t) (sum + bytes.back());
    }

    if (record.size() % 2 != 0)
        addError ("Odd number of characters in line " + lineText());

    // A valid record sums to 0 modulo 256. For example, :0100000041BE gives
    // 0x01+0x00+0x00+0x00+0x41+0xBE = 0x100, which is 0.
    if (sum != 0)
    {
        const auto checksum = bytes.back();
        addError ("Checksum error @ line " + lineText() + "; calculated 0x" +
                  hexByte ((std::uint8_t) (sum - checksum)) + " expected 0x" + hexByte (checksum));
        return;
    }

    // Without this a record cut short would be read past its end.
    if (bytes.size() < fixedBytes || bytes.size() < fixedBytes + bytes[0])
    {
        addError ("Record too short @ line " + lineText());
        return;
    }

    const int length = bytes[0];
    // The offset is big-endian in bytes 1 and 2; byte 3 is the type and the payload starts at byte
    // 4.
    const auto offset = (std::uint16_t) ((bytes[1] << 8) | bytes[2]);
    const std::vector<std::uint8_t> payload (bytes.begin() + 4, bytes.begin() + 4 + length);

    switch (bytes[3])
    {
        case data:
            // The data goes on as text: characters 8 onward, after the 8 digits of length, offset
            // and type.
            insertData (length, offset, record.substr (8, (size_t) length * 2));
            break;

        case endOfFileRecord:
            // A second end-of-file record is reported but changes nothing; records after it are
            // still decoded.
            if (endOfFile)
                addError ("Additional End Of File record @ line " + lineText() + " found.");
            else
                endOfFile = true;
            break;

        case extendedSegmentAddress:
            if (length == 2)
                addressRegister =
                    ((std::uint32_t) (payload[0] << 12) & 0xFFFFF) | ((std::uint32_t) (payload[1] << 4) & 0xFFF);
            else
                addError ("Extended Segment Address @ line " + lineText() + " not 2 bytes as required.");
            break;

        case startSegmentAddress:
            readStartSegmentAddress (length, payload);
            break;

        case extendedLinearAddress:
            // The payload fills bits 31–16 of the address register; for example, payload 0x12 0x34
            // gives 0x12340000.
            if (length == 2)
                addressRegister = ((std::uint32_t) payload[0] << 24) | (((std::uint32_t) payload[1] << 16) & 0xFFFFFF);
            else
                addError ("Extended Linear Address @ line " + lineText() + " not 2 bytes as required.");
            break;

        case startLinearAddress:
            readStartLinearAddress (length, payload);
            break;

        default:
            addError ("Unknown Intel HEX record @ line " + lineText());
            break;
    }
}

void IntelHexFile::readStartSegmentAddress (int length, const std::vector<std::uint8_t>& bytes)
{
    // The first well-formed record wins and a later one is reported and ignored. Its length is
    // tested separately below, so a repeat of the wrong length adds two errors.
    if (length == 4 && !startSegmentSet)
    {
        startSegmentSet = true;
        codeSegment = (std::uint16_t) (bytes[0] * 256 + bytes[1]);
        instructionPointer = (std::uint16_t) (bytes[2] * 256 + bytes[3]);
    }
    else if (startSegmentSet)
    {
        addError ("Start Segment Address record appears again @ line " + lineText() + "; repeated record ignored.");
    }

    // Both kinds of start address may end up stored; each record of the second kind adds this
    // error.
    if (startLinearSet)
        addError ("Start Segment Address record found @ line " + lineText() +
                  " but Start Linear Address already exists.");

    if (length != 4)
        addError ("Start Segment Address @ line " + lineText() + " not 4 bytes as required.");
}

void IntelHexFile::readStartLinearAddress (int length, const std::vector<std::uint8_t>& bytes)
{
    // Same first-wins rule as the segment form; the four bytes are read big-endian.
    if (length == 4 && !startLinearSet)
    {
        startLinearSet = true;
        extendedInstructionPointer = ((std::uint32_t) bytes[0] << 24) | ((std::uint32_t) bytes[1] << 16) |
                                     ((std::uint32_t) bytes[2] << 8) | bytes[3];
    }
    else if (startLinearSet)
    {
        addError ("Start Linear Address record appears again @ line " + lineText() + "; repeated record ignored.");
    }

    if (startSegmentSet)
        addError ("Start Linear Address record found @ line " + lineText() +
                  " but Start Segment Address already exists.");

    if (length != 4)
        addError ("Start Linear Address @ line " + lineText() + " not 4 bytes as required.");
}

void IntelHexFile::insertData (int byteCount, std::uint16_t offset, const std::string& hexText)
{
    // The low 16 bits are replaced by the record's offset and the upper 16 bits come from earlier
    // records. For example, register 0x00010000 and offset 0x0100 start at 0x00010100.
    addressRegister = (addressRegister & 0xFFFF0000u) + offset;
    // Stores no more bytes than the text holds; a negative count stores none.
    const auto count = std::min ((size_t) std::max (byteCount, 0), hexText.size() / 2);

    for (size_t i = 0; i < count; ++i)
    {
        const auto pair = hexText.substr (i * 2, 2);
        const auto value = hexPairToByte (pair[0], pair[1]);
        // emplace keeps an existing entry, so the first byte given for an address stays.
        const auto [position, inserted] = content.emplace (addressRegister, value);

        if (!inserted)
        {
            // An identical repeat is only a warning; a differing byte is an error and the stored
            // byte is kept.
            if (position->second == value)
                addWarning ("Location 0x" + hexAddress (addressRegister) + " already contains data 0x" + pair);
            else
                addError ("Couldn't add 0x" + pair + " @ 0x" + hexAddress (addressRegister) + "; already contains 0x" +
                          hexByte (position->second));
        }

        // Advances once per byte, so afterwards the register stands one past the last address
        // written.
        ++addressRegister;
    }
}

std::uint8_t IntelHexFile::hexPairToByte (char high, char low)
{
    unsigned result = 0;

    for (const auto c : {high, low})
    {
        // Shifting before adding builds high * 16 + low; for example, '4','1' gives 0x41.
        result <<= 4;
        const auto digit = hexDigitValue (c);

        if (digit < 0)
        {
            addError (std::string ("Can't convert byte 0x") + high + low + " @ 0x" + hexAddress (addressRegister) +
                      " to hex.");
            // A bad digit zeroes the whole value built so far. So 'G','5' gives 0x05 and '5','G'
            // gives 0x00, each with an error.
            result = 0;
        }
        else
        {
            result += (unsigned) digit;
        }
    }

    return (std::uint8_t) result;
}

void IntelHexFile::addError (const std::string& text)
{
    // Numbering is 1-based and counts errors only; warnings keep their own count.
    errors.push_back (std::to_string (errors.size() + 1) + " Error: " + text);
}

void IntelHexFile::addWarning (const std::string& text)
{
    warnings.push_back (std::to_string (warnings.size() + 1) + " Warning: " + text);
}

std::string IntelHexFile::lineText() const
{
    return std::to_string (lineNumber);
}
