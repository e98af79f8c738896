#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

/**
    Decodes Intel HEX text (record types 00 to 05) into an ordered map from address to byte.

    Problems never stop decoding (except a first token without a record mark) and are never
    thrown or printed: each becomes a numbered text in the warning or error list, for a caller that
    wants to look. A record with a bad checksum, or with fewer characters than its fields need, is
    skipped whole; a byte given twice for one address keeps the first.

    One decoder per image: construct, decode once, read.
*/
class IntelHexFile
{
public:
    using Content = std::map<std::uint32_t, std::uint8_t>;

    IntelHexFile() = default;
    IntelHexFile (const IntelHexFile&) = delete;
    IntelHexFile& operator= (const IntelHexFile&) = delete;

    /** Reads every whitespace-separated record of the stream into the decoder. */
    static std::istream& decode (std::istream& in, IntelHexFile& file);

    /** The decoded bytes, in address order. */
    const Content& getContent() const { return content; }

    /** The read cursor over the content; the caller places it (begin() after decoding). */
    Content::const_iterator getCursor() const { return cursor; }
    void setCursor (Content::const_iterator position) { cursor = position; }

    /** True when the content is empty or the cursor stands on the last address. */
    bool isAtLastAddress() const;

    bool hasEndOfFile() const { return endOfFile; }
    bool hasStartSegmentAddress() const { return startSegmentSet; }
    std::uint16_t getCodeSegment() const { return codeSegment; }
    std::uint16_t getInstructionPointer() const { return instructionPointer; }
    bool hasStartLinearAddress() const { return startLinearSet; }
    std::uint32_t getExtendedInstructionPointer() const { return extendedInstructionPointer; }

    /** Messages, each as "<number> Warning: <text>" or "<number> Error: <text>". */
    const std::vector<std::string>& getWarnings() const { return warnings; }
    const std::vector<std::string>& getErrors() const { return errors; }
    int getNumWarnings() const { return (int) warnings.size(); }
    int getNumErrors() const { return (int) errors.size(); }

    /** Stores byteCount data bytes given as hexadecimal text from the 16-bit offset upward. */
    void insertData (int byteCount, std::uint16_t offset, const std::string& hexText);

    /** One byte from two hexadecimal digits; a bad digit adds an error and counts as 0. */
    std::uint8_t hexPairToByte (char high, char low);

    void addError (const std::string& text);
    void addWarning (const std::string& text);

private:
    void decodeRecord (const std::string& token);
    void readStartSegmentAddress (int length, const std::vector<std::uint8_t>& bytes);
    void readStartLinearAddress (int length, const std::vector<std::uint8_t>& bytes);
    std::string lineText() const;

    Content content;
    Content::const_iterator cursor = content.cend();
    std::uint32_t addressRegister = 0;
    std::uint16_t codeSegment = 0;
    std::uint16_t instructionPointer = 0;
    bool startSegmentSet = false;
    std::uint32_t extendedInstructionPointer = 0;
    bool startLinearSet = false;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    bool endOfFile = false;
    unsigned lineNumber = 0;
};
