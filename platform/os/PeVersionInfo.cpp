#include "os/PeVersionInfo.h"

#include <algorithm>
#include <utility>

#include "os/LittleEndian.h"
#include "os/PeImage.h"
#include "text/StringUtils.h"

namespace ZEL::os {
namespace {

constexpr size_t kHeaderBytes = 6;
constexpr uint16_t kTextType = 1;

size_t AlignUp4(size_t offset)
{
    return (offset + 3) & ~size_t{3};
}

// One node of the tree, its offsets from the block's start.
struct Node {
    std::u16string key;
    uint16_t type = 0;
    size_t value = 0;       // where the value starts
    size_t valueBytes = 0;  // as its length field says (texts: units times 2)
    size_t children = 0;    // where the first child may start
    size_t end = 0;         // the node's end (its children included)
};

class BlockReader {
public:
    explicit BlockReader(const uint8_t* data) : m_data(data) {}

    // The node at `at`, which must end within `parentEnd`.
    bool ReadNode(size_t at, size_t parentEnd, Node& node) const
    {
        if (at > parentEnd || parentEnd - at < kHeaderBytes) {
            return false;
        }
        const size_t length = LoadLittleEndian<uint16_t>(m_data + at);
        const uint16_t valueLength = LoadLittleEndian<uint16_t>(m_data + at + 2);
        node.type = LoadLittleEndian<uint16_t>(m_data + at + 4);
        if (length < kHeaderBytes || length > parentEnd - at) {
            return false;
        }
        node.end = at + length;
        node.key.clear();
        size_t position = at + kHeaderBytes;
        for (;;) {
            if (node.end - position < 2) {
                return false;  // the key runs past its node
            }
            const char16_t unit = LoadLittleEndian<uint16_t>(m_data + position);
            position += 2;
            if (unit == 0) {
                break;
            }
            node.key.push_back(unit);
        }
        node.value = AlignUp4(position);
        node.valueBytes = node.type == kTextType ? size_t{valueLength} * 2 : valueLength;
        if (node.value > node.end) {
            node.value = node.end;  // a node that ends with its key: no value, no children
        }
        if (node.type == kTextType) {
            // A text's length field counts units, but writers differ in whether the NUL is
            // among them and some count bytes: a text is bounded by its node, never beyond.
            node.valueBytes = std::min(node.valueBytes, node.end - node.value);
        } else if (node.valueBytes > node.end - node.value) {
            return false;
        }
        node.children = AlignUp4(node.value + node.valueBytes);
        return true;
    }

    // Calls `visit` for each child of `parent`; false when one of them is malformed. A child
    // of length 0 ends the list (zeros that pad the parent).
    template <typename Visit>
    bool ForEachChild(const Node& parent, Visit visit) const
    {
        for (size_t at = parent.children; at < parent.end;) {
            if (parent.end - at < kHeaderBytes || LoadLittleEndian<uint16_t>(m_data + at) == 0) {
                return true;
            }
            Node child;
            if (!ReadNode(at, parent.end, child) || !visit(child)) {
                return false;
            }
            at = AlignUp4(child.end);
        }
        return true;
    }

    std::u16string Text(const Node& node) const
    {
        std::u16string text;
        for (size_t at = node.value; at + 2 <= node.value + node.valueBytes; at += 2) {
            const char16_t unit = LoadLittleEndian<uint16_t>(m_data + at);
            if (unit == 0) {
                break;
            }
            text.push_back(unit);
        }
        return text;
    }

    uint16_t U16(size_t at) const { return LoadLittleEndian<uint16_t>(m_data + at); }

private:
    const uint8_t* m_data;
};

}  // namespace

PeVersionResult PeVersionInfo::Read(const uint8_t* data, size_t size)
{
    m_translations.clear();
    m_texts.clear();
    const BlockReader reader(data);
    Node root;
    if (!reader.ReadNode(0, size, root) || root.key != u"VS_VERSION_INFO") {
        return PeVersionResult::kMalformed;
    }
    std::vector<PeVersionTranslation> translations;
    std::vector<Text> texts;
    const bool read = reader.ForEachChild(root, [&](const Node& child) {
        if (child.key == u"StringFileInfo") {
            return reader.ForEachChild(child, [&](const Node& table) {
                return reader.ForEachChild(table, [&](const Node& entry) {
                    texts.push_back({table.key, entry.key, reader.Text(entry)});
                    return true;
                });
            });
        }
        if (child.key == u"VarFileInfo") {
            return reader.ForEachChild(child, [&](const Node& variable) {
                if (variable.key == u"Translation") {
                    for (size_t at = variable.value; at + 4 <= variable.value + variable.valueBytes; at += 4) {
                        translations.push_back({reader.U16(at), reader.U16(at + 2)});
                    }
                }
                return true;
            });
        }
        return true;
    });
    if (!read) {
        return PeVersionResult::kMalformed;
    }
    m_translations = std::move(translations);
    m_texts = std::move(texts);
    return PeVersionResult::kFound;
}

bool PeVersionInfo::FindString(std::u16string_view table, std::u16string_view name, std::u16string& value) const
{
    for (const Text& text : m_texts) {
        if (EqualsIgnoringAsciiCase(text.table, table) && EqualsIgnoringAsciiCase(text.name, name)) {
            value = text.value;
            return true;
        }
    }
    return false;
}

std::u16string PeVersionInfo::TableName(const PeVersionTranslation& translation)
{
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string name;
    for (uint16_t part : {translation.language, translation.codePage}) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            name.push_back(kDigits[(part >> shift) & 0xF]);
        }
    }
    return name;
}

PeVersionResult ReadPeVersionInfo(const ByteSource& file, PeVersionInfo& info)
{
    PeImage image;
    switch (image.Read(file)) {
    case PeError::kNone: break;
    case PeError::kNotPe: return PeVersionResult::kNotFound;
    case PeError::kTruncated:
    case PeError::kMalformed: return PeVersionResult::kMalformed;
    }
    PeResourceData resource;
    switch (image.FindResource(file, PeVersionInfo::kResourceType, PeVersionInfo::kResourceId, resource)) {
    case PeResourceResult::kFound: break;
    case PeResourceResult::kNotFound: return PeVersionResult::kNotFound;
    case PeResourceResult::kMalformed: return PeVersionResult::kMalformed;
    }
    // The block's own length decides; what a resource holds beyond it is padding.
    std::vector<uint8_t> bytes(std::min<size_t>(resource.size, PeVersionInfo::kMaxBytes));
    if (!file.ReadAt(resource.offset, bytes.data(), bytes.size())) {
        return PeVersionResult::kMalformed;
    }
    return info.Read(bytes.data(), bytes.size());
}

}  // namespace ZEL::os
