/*
 * Checks a little-endian asset manifest in stages and then builds lookup lists and maps whose
 * entries point straight into the caller's buffer. Build tests the magic, the major version and
 * the header length, then the bounds of each table, the PAK names, each asset row's PAK index and
 * each group member list. Only when every check passes does Index fill the PAK list, the asset
 * list, the per-PAK filename-hash maps and the group map. A failure at any stage clears
 * everything, so later queries see empty tables. Because rows are pointers into the buffer, it
 * must stay in place until Clear.
 */
#include "cinder/cinderui/streaming/AssetManifestTables.h"

#include "cinder/util/FileOperations.h"
#include "os/LittleEndian.h"
#include "text/FormatText.h"

#include <cstring>

namespace ZEL {

namespace {

// Rows are read through these loads only, so a row at an odd offset is never read through a
// misaligned integer.
uint16_t LoadU16(const uint8_t* at)
{
    return os::LoadLittleEndian<uint16_t>(at);
}
uint32_t LoadU32(const uint8_t* at)
{
    return os::LoadLittleEndian<uint32_t>(at);
}

// A name from the file as a log line may show it: control characters become '?'.
std::string Printable(const char* text)
{
    std::string out(text);
    // Only bytes below 0x20 and 0x7F are replaced; bytes of 0x80 and above pass through unchanged,
    // so multi-byte text keeps its bytes.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

}  // namespace

uint16_t AssetManifestTables::Header::Load16(size_t at) const
{
    return LoadU16(bytes + at);
}
uint32_t AssetManifestTables::Header::Load32(size_t at) const
{
    return LoadU32(bytes + at);
}
uint32_t AssetManifestTables::PakEntry::Load32(size_t at) const
{
    return LoadU32(bytes + at);
}
uint32_t AssetManifestTables::AssetEntry::Load32(size_t at) const
{
    return LoadU32(bytes + at);
}
uint32_t AssetManifestTables::GroupEntry::Load32(size_t at) const
{
    return LoadU32(bytes + at);
}

uint64_t AssetManifestTables::AssetEntry::GetAssetId() const
{
    return os::LoadLittleEndian<uint64_t>(bytes);
}

// The index is 16 bits, so a row can name at most PAK 65535 even though the header's PAK count is
// 32 bits.
uint16_t AssetManifestTables::AssetEntry::GetPakIndex() const
{
    return LoadU16(bytes + 24);
}

AssetManifestTables::Result AssetManifestTables::Build(const uint8_t* bytes, size_t size)
{
    // Clearing first means a failed Build never leaves the tables of an earlier buffer reachable.
    Clear();
    Result result;
    // The word is zero-filled and gets at most four bytes, so Result.magic can be reported even
    // for short buffers; for example, a 2-byte buffer yields its two bytes with the upper half 0.
    uint8_t word[4] = {0, 0, 0, 0};
    if (size > 0)
        std::memcpy(word, bytes, size < 4 ? size : 4);
    result.magic = os::LoadLittleEndian<uint32_t>(word);
    if (size < 4 || result.magic != kMagic) {
        result.status = Status::kBadMagic;
        return result;
    }
    if (size < 8) {
        result.status = Status::kBadTables;
        result.reason = "the header ends after the magic";
        return result;
    }
    result.majorVersion = LoadU16(bytes + 4);
    result.minorVersion = LoadU16(bytes + 6);
    // Minor versions are not refused; they only choose the minimum asset row length below.
    if (result.majorVersion != kMajorVersion) {
        result.status = Status::kBadVersion;
        return result;
    }
    if (size < kHeaderSize) {
        result.status = Status::kBadTables;
        result.reason = FormatTextString("the header needs {0} bytes, the file has {1}", kHeaderSize, size);
        return result;
    }

    // These are set before the checks because CheckTable, CheckPakNames, CheckGroups and GetString
    // read m_size, m_bytes and m_header.
    m_bytes = bytes;
    m_size = size;
    m_header = reinterpret_cast<const Header*>(bytes);
    const Header& h = *m_header;
    // Minor version 0 needs 52-byte asset rows; any other minor version needs 56 bytes, so that
    // the 32-bit content set at byte 52 lies inside the row.
    const uint32_t assetRow = h.GetMinorVersion() == 0 ? kAssetRowMinimum : kAssetRowMinimumWide;
    std::string& reason = result.reason;
    // The && chain runs each check only after the earlier ones pass, and CheckPakNames walks rows
    // that the PAK table check has already bounded. The PAK table's presence comes from its own
    // header word, while the asset and group tables count as present when their offset is not 0.
    bool ok = CheckTable(h.GetPakTableOffset(), h.GetPakTablePresence() != 0, h.GetPakCount(), h.GetPakRowSize(),
                         kPakRowMinimum, "PAK", reason) &&
              CheckTable(h.GetAssetTableOffset(), h.GetAssetTableOffset() != 0, h.GetAssetCount(), h.GetAssetRowSize(),
                         assetRow, "asset", reason) &&
              CheckTable(h.GetGroupTableOffset(), h.GetGroupTableOffset() != 0, h.GetGroupCount(), h.GetGroupRowSize(),
                         kGroupRowMinimum, "group", reason) &&
              CheckPakNames(reason);
    // Every asset row must name a PAK of the table; the same pass counts each PAK's rows, so
    // that every map is sized once.
    zel::vector<uint32_t> perPak;
    if (ok) {
        perPak.resize(h.GetPakCount());
        const uint8_t* row = bytes + h.GetAssetTableOffset();
        // The loop stops at the first bad row because ok is part of the condition, so reason names
        // that row.
        for (uint32_t i = 0; ok && i < h.GetAssetCount(); ++i, row += h.GetAssetRowSize()) {
            const uint16_t pak = reinterpret_cast<const AssetEntry*>(row)->GetPakIndex();
            if (pak >= h.GetPakCount()) {
                reason = FormatTextString("asset row {0} names PAK {1} of {2}", i, pak, h.GetPakCount());
                ok = false;
            } else {
                ++perPak[pak];
            }
        }
    }
    // Member indices are checked against the asset count, which the asset table check has already
    // bounded to the buffer.
    ok = ok && CheckGroups(h.GetAssetCount(), reason);
    if (!ok) {
        // Clearing again is needed because m_bytes, m_size and m_header were set before the table
        // checks.
        Clear();
        result.status = Status::kBadTables;
        return result;
    }
    // Index runs only on success and leaves result.status at kOk.
    Index(perPak);
    return result;
}

bool AssetManifestTables::CheckTable(uint32_t offset, bool present, uint32_t count, uint32_t rowSize,
                                     uint32_t minimumRow, const char* table, std::string& reason) const
{
    // An empty table passes whatever its offset, presence word or row size, so those fields are
    // never read for it.
    if (count == 0)
        return true;
    if (!present) {
        reason = FormatTextString("{0} rows counted without a {1} table", count, table);
        return false;
    }
    if (rowSize < minimumRow) {
        reason = FormatTextString("{0} rows of {1} bytes, shorter than the {2} bytes read", table, rowSize, minimumRow);
        return false;
    }
    // The end is computed in 64 bits so it cannot wrap: an offset of 0xFFFFFFF0 with 2 rows of 52
    // bytes gives 4294967384, which is past any 32-bit size. An end equal to m_size is allowed,
    // since the last row then ends exactly at the last byte.
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * rowSize;
    if (end > m_size) {
        reason = FormatTextString("the {0} table ends at byte {1}, past the end of the file ({2})", table, end, m_size);
        return false;
    }
    return true;
}

bool AssetManifestTables::CheckPakNames(std::string& reason) const
{
    const Header& h = *m_header;
    const uint8_t* row = m_bytes + h.GetPakTableOffset();
    for (uint32_t i = 0; i < h.GetPakCount(); ++i, row += h.GetPakRowSize()) {
        // GetString takes the name offset from the first four bytes of the row and returns null
        // unless a NUL lies inside the buffer.
        const char* name = GetString(row);
        if (name == nullptr) {
            reason = FormatTextString("the name of PAK {0} at byte {1} does not end inside the file", i, LoadU32(row));
            return false;
        }
        // The name becomes a path below the download and asset folders.
        if (!IsSafeRelativePath(name)) {
            reason = FormatTextString("PAK {0} has the unsafe name \"{1}\"", i, Printable(name));
            return false;
        }
    }
    return true;
}

bool AssetManifestTables::CheckGroups(uint32_t assetCount, std::string& reason) const
{
    const Header& h = *m_header;
    const uint32_t stride = h.GetMemberRowSize();
    const uint8_t* row = m_bytes + h.GetGroupTableOffset();
    uint64_t members = 0;
    for (uint32_t i = 0; i < h.GetGroupCount(); ++i, row += h.GetGroupRowSize()) {
        const GroupEntry& group = *reinterpret_cast<const GroupEntry*>(row);
        const uint32_t count = group.GetMemberCount();
        // A group with no members skips every check, including the stride check, and Index pushes
        // nothing for it.
        if (count == 0)
            continue;
        if (stride < kMemberRowMinimum) {
            reason = FormatTextString("member rows of {0} bytes, shorter than the {1} bytes read", stride,
                                      kMemberRowMinimum);
            return false;
        }
        // This uses the same 64-bit end computation as CheckTable, applied to each group's own
        // member list.
        const uint64_t end = static_cast<uint64_t>(group.GetMemberListOffset()) + static_cast<uint64_t>(count) * stride;
        if (end > m_size) {
            reason = FormatTextString(
                "the member list of group row {0} ends at byte {1}, past the end of the file ({2})", i, end, m_size);
            return false;
        }
        // Member lists may not overlap into more rows than the file could hold: the group map
        // holds one pointer per member, and overlapping lists would let a small file ask for
        // any amount of memory.
        members += count;
        // The running total bounds all lists together. With a 1000-byte file and 4-byte member
        // rows, at most 250 members are accepted, even when every list starts at the same offset.
        if (members * stride > m_size) {
            reason = FormatTextString("the member lists hold {0} rows or more, more than the file holds", members);
            return false;
        }
        const uint8_t* member = m_bytes + group.GetMemberListOffset();
        for (uint32_t j = 0; j < count; ++j, member += stride) {
            // The first four bytes of each member row are an index into the asset table.
            const uint32_t index = LoadU32(member);
            if (index >= assetCount) {
                reason =
                    FormatTextString("member {0} of group row {1} names asset row {2} of {3}", j, i, index, assetCount);
                return false;
            }
        }
    }
    return true;
}

void AssetManifestTables::Index(const zel::vector<uint32_t>& perPak)
{
    const Header& h = *m_header;
    const uint8_t* row = m_bytes + h.GetPakTableOffset();
    // Each entry is a pointer to a row inside the buffer; nothing is copied.
    m_paks.reserve(h.GetPakCount());
    for (uint32_t i = 0; i < h.GetPakCount(); ++i, row += h.GetPakRowSize())
        m_paks.push_back(reinterpret_cast<const PakEntry*>(row));

    // There is one map per PAK, and each is reserved from the count gathered in Build, so the maps
    // are sized only once.
    m_pakAssets.resize(h.GetPakCount());
    for (uint32_t i = 0; i < h.GetPakCount(); ++i)
        if (perPak[i] != 0)
            m_pakAssets[i].reserve(perPak[i]);

    m_assets.reserve(h.GetAssetCount());
    row = m_bytes + h.GetAssetTableOffset();
    for (uint32_t i = 0; i < h.GetAssetCount(); ++i, row += h.GetAssetRowSize()) {
        const AssetEntry* asset = reinterpret_cast<const AssetEntry*>(row);
        m_assets.push_back(asset);
        // A later row with the same PAK and filename hash replaces the earlier one.
        m_pakAssets[asset->GetPakIndex()][asset->GetFilenameHash()] = asset;
    }

    row = m_bytes + h.GetGroupTableOffset();
    for (uint32_t i = 0; i < h.GetGroupCount(); ++i, row += h.GetGroupRowSize()) {
        const GroupEntry& group = *reinterpret_cast<const GroupEntry*>(row);
        // Group rows that share an id all append to one list, in table order.
        AssetList& members = m_groups[group.GetGroupId()];
        const uint32_t count = group.GetMemberCount();
        members.reserve(members.size() + count);
        const uint8_t* member = m_bytes + group.GetMemberListOffset();
        for (uint32_t j = 0; j < count; ++j, member += h.GetMemberRowSize())
            members.push_back(m_assets[LoadU32(member)]);
    }
}

void AssetManifestTables::Clear()
{
    m_bytes = nullptr;
    m_size = 0;
    m_header = nullptr;
    m_paks.clear();
    m_assets.clear();
    m_pakAssets.clear();
    m_groups.clear();
}

const char* AssetManifestTables::GetString(const uint8_t* offsetField) const
{
    // The field itself must lie inside the buffer, so a pointer from elsewhere, or any call made
    // before Build, returns null.
    if (m_bytes == nullptr || offsetField < m_bytes || offsetField + 4 > m_bytes + m_size)
        return nullptr;
    const uint32_t offset = LoadU32(offsetField);
    if (offset >= m_size)
        return nullptr;
    // The search covers only the bytes from offset to the end of the buffer, so a name may end on
    // the very last byte.
    const void* end = std::memchr(m_bytes + offset, 0, m_size - offset);
    return end != nullptr ? reinterpret_cast<const char*>(m_bytes + offset) : nullptr;
}

uint32_t AssetManifestTables::GetContentSet(const AssetEntry& asset) const
{
    // Before Build there is no header, so the 16-bit layout at byte 26 is used.
    if (m_header == nullptr || m_header->GetMinorVersion() == 0)
        return LoadU16(asset.bytes + 26);
    // Rows of these versions are at least 56 bytes long (checked by Build).
    return LoadU32(reinterpret_cast<const uint8_t*>(&asset) + 52);
}

void AssetManifestTables::GetPakAssets(uint32_t pakIndex, AssetList& assets) const
{
    // Before Build m_paks is empty, so every index returns here and m_pakAssets is never indexed.
    if (pakIndex >= m_paks.size())
        return;
    const FilenameMap& map = m_pakAssets[pakIndex];
    assets.reserve(assets.size() + map.size());
    for (const auto& entry : map)
        assets.push_back(entry.second);
}

const AssetManifestTables::AssetEntry* AssetManifestTables::FindAsset(uint32_t pakIndex, uint32_t filenameHash) const
{
    if (pakIndex >= m_paks.size())
        return nullptr;
    const FilenameMap& map = m_pakAssets[pakIndex];
    const auto found = map.find(filenameHash);
    return found != map.end() ? found->second : nullptr;
}

void AssetManifestTables::GetGroupAssets(uint32_t groupId, AssetList& assets) const
{
    const auto found = m_groups.find(groupId);
    if (found != m_groups.end())
        assets = found->second;
}

std::string AssetManifestTables::GetExpansionPrefix(int32_t expansion)
{
    if (expansion < 1)
        return "assets/";
    return FormatTextString("ep{0}_assets/", expansion);
}

uint64_t AssetManifestTables::GetExpansionAssetSize(int32_t expansion) const
{
    const std::string prefix = GetExpansionPrefix(expansion);
    uint64_t total = 0;
    for (const PakEntry* pak : m_paks)
        if (std::strstr(GetPakName(*pak), prefix.c_str()) != nullptr)
            total += pak->GetSize();
    return total;
}

}  // namespace ZEL
