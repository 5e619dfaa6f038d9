#pragma once
// The version resource of a Windows PE file (resource type 16, id 1: the "VS_VERSION_INFO"
// block) read as data, as GetFileVersionInfo and VerQueryValue give it: the language and code
// page pairs of "\VarFileInfo\Translation" and the texts of the "\StringFileInfo\<table>"
// tables. Pure code over the block's bytes; ReadPeVersionInfo finds the block in a file.
//
// The block is a tree of nodes. A node: u16 length of the node with its children, u16 length of
// its value (UTF-16 units for a text, bytes otherwise), u16 type (1 text, 0 binary), its key as
// NUL-terminated UTF-16, zeros up to a multiple of 4 bytes, the value, zeros up to a multiple of
// 4 bytes, then its children. Every node starts at a multiple of 4 bytes from the block's start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/ByteSource.h"

namespace ZEL::os {

enum class PeVersionResult {
    kFound,
    kNotFound,   // not a PE file, or one without a version resource
    kMalformed,  // a node that does not fit into its parent, a key without its end, a cut block
};

struct PeVersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

class PeVersionInfo {
public:
    static constexpr uint32_t kResourceType = 16;  // RT_VERSION
    static constexpr uint16_t kResourceId = 1;     // VS_VERSION_INFO
    // A block is at most this long: its length is a 16-bit field.
    static constexpr size_t kMaxBytes = 0xFFFF;

    // Reads a whole block. Nodes the reader does not know (other keys, other types) are passed
    // over; any node whose length does not fit into its parent makes the block malformed.
    [[nodiscard]] PeVersionResult Read(const uint8_t* data, size_t size);

    // "\VarFileInfo\Translation", in the block's order.
    const std::vector<PeVersionTranslation>& Translations() const { return m_translations; }
    // VerQueryValue of "\StringFileInfo\<table>\<name>": table and name compared without regard
    // to the case of A-Z. The text ends at its first NUL. False when the block has no such text.
    bool FindString(std::u16string_view table, std::u16string_view name, std::u16string& value) const;
    // The table name of a translation: language and code page in 4 lower-case hexadecimal digits
    // each ("040904b0").
    static std::u16string TableName(const PeVersionTranslation& translation);

private:
    struct Text {
        std::u16string table;
        std::u16string name;
        std::u16string value;
    };
    std::vector<PeVersionTranslation> m_translations;
    std::vector<Text> m_texts;
};

// The version block of a PE file: the file's headers, its resource of type 16 and id 1 (the
// first language), then the block. kNotFound for a file that is no PE file (an ELF library, say)
// and for one without a version resource; kMalformed for damaged headers, resources or block.
[[nodiscard]] PeVersionResult ReadPeVersionInfo(const ByteSource& file, PeVersionInfo& info);

}  // namespace ZEL::os
