/*
 * Reads a program's resource tree into a flat list of resources, and writes a list back as the
 * bytes of a new resource section. ReadPeResources finds the section holding the resource
 * directory and walks it with CTreeReader, which bounds every level, count, name and revisit.
 * BuildResourceSection sorts the list into the loader's order with IdLess and groups it by type
 * and name. It then lays out directories, names and data entries, writes them through CTreeWriter,
 * and appends the bytes of resources that have no RVA yet. SameResourceId is derived from IdLess,
 * so what is grouped together is what the sort treats as one id.
 */
#include "PeResourceTree.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// In a directory entry the high bit marks a name offset in the first field and a subdirectory
// offset in the second; without it they are a number and a data entry offset.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// Added resource bytes start at offsets that are multiples of 8 within the section.
constexpr std::uint32_t kDataAlignment = 8;
constexpr int kLevels = 3;  // type, name, language

void Require(bool condition, const char* what) {
    if (!condition) {
        throw CPeFormatError(std::string("damaged resource tree: ") + what);
    }
}

// Walks the tree depth first, with one visited set and one entry count shared by all directories,
// so a loop, a shared subtree or an oversized tree fails as soon as a bound is crossed.
class CTreeReader {
public:
    CTreeReader(const CPeImage& image, std::span<const std::uint8_t> tree) : m_image(image), m_tree(tree) {}

    // Appends one CPeResource per data entry under the directory at `offset`. `path` holds the ids
    // of the enclosing levels; each entry overwrites its own level's field before recursing, and a
    // leaf copies the whole path.
    void ReadDirectory(std::uint32_t offset, int level, CPeResource& path, std::vector<CPeResource>& out) {
        Require(level < kLevels, "nested too deep");
        // Directory and data entry offsets share this set, so an offset used as both is also
        // rejected.
        Require(m_visited.insert(offset).second, "a directory is reached twice");
        const std::size_t named = ReadLe16(m_tree, offset + 12);
        const std::size_t numbered = ReadLe16(m_tree, offset + 14);
        // The running total is checked before this directory's entries are read, so a tree is
        // refused as soon as the sum passes the bound.
        m_nEntries += named + numbered;
        Require(m_nEntries <= kMaxResourceEntries, "more than 16,384 entries");
        // The whole entry array is checked once, so the reads in the loop stay inside the tree.
        Require(offset + kDirectoryHeaderSize + (named + numbered) * kDirectoryEntrySize <= m_tree.size(),
                "entries overrun the tree");
        for (std::size_t i = 0; i < named + numbered; ++i) {
            const std::size_t at = offset + kDirectoryHeaderSize + i * kDirectoryEntrySize;
            const std::uint32_t nameField = ReadLe32(m_tree, at);
            const std::uint32_t target = ReadLe32(m_tree, at + 4);
            // For a named entry the low 31 bits are an offset to a length-prefixed name; otherwise
            // the low 16 bits are the id.
            CResourceId id = (nameField & kHighBit) != 0 ? CResourceId::Name(ReadName(nameField & ~kHighBit))
                                                         : CResourceId::Number(static_cast<std::uint16_t>(nameField));
            if (level == 0) {
                path.m_type = std::move(id);
            } else if (level == 1) {
                path.m_name = std::move(id);
            } else {
                // The language field is 16-bit, so only a numbered id fits it.
                Require(!id.m_bNamed, "a named language");
                path.m_nLanguage = id.m_nId;
            }
            if ((target & kHighBit) != 0) {
                ReadDirectory(target & ~kHighBit, level + 1, path, out);
            } else {
                // A data entry above level 2 would lack a type, a name or a language.
                Require(level == kLevels - 1, "data above the language level");
                Require(m_visited.insert(target).second, "a data entry is reached twice");
                CPeResource resource = path;
                // A data entry holds RVA, size and code page at 0, 4 and 8. BytesAt throws unless
                // the RVA and size lie in one section's stored bytes.
                resource.m_nRva = ReadLe32(m_tree, target);
                resource.m_nSize = ReadLe32(m_tree, target + 4);
                resource.m_nCodePage = ReadLe32(m_tree, target + 8);
                resource.m_bytes = m_image.BytesAt(resource.m_nRva, resource.m_nSize);
                out.push_back(std::move(resource));
            }
        }
    }

private:
    // Reads a 16-bit length followed by that many UTF-16 units; the length bound is tested before
    // the overrun check.
    std::u16string ReadName(std::uint32_t offset) {
        const std::size_t length = ReadLe16(m_tree, offset);
        Require(length <= kMaxResourceNameLength, "a name longer than 256 characters");
        Require(offset + 2 + length * 2 <= m_tree.size(), "a name overruns the tree");
        std::u16string name;
        for (std::size_t i = 0; i < length; ++i) {
            name += static_cast<char16_t>(ReadLe16(m_tree, offset + 2 + i * 2));
        }
        return name;
    }

    const CPeImage& m_image;
    std::span<const std::uint8_t> m_tree;
    std::set<std::uint32_t> m_visited;
    std::size_t m_nEntries = 0;  // of every directory read so far
};

// Only ASCII a to z are folded; every other unit compares by its value.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The loader's order: named entries first, compared as upper case; then
// numbers, ascending.
bool IdLess(const CResourceId& left, const CResourceId& right) {
    // A named id sorts before any numbered one.
    if (left.m_bNamed != right.m_bNamed) {
        return left.m_bNamed;
    }
    if (!left.m_bNamed) {
        return left.m_nId < right.m_nId;
    }
    // For example "Icon" and "ICON" compare equal here, and "ABC" sorts before "ABCD" as its
    // prefix.
    return std::lexicographical_compare(left.m_strName.begin(), left.m_strName.end(), right.m_strName.begin(),
                                        right.m_strName.end(),
                                        [](char16_t a, char16_t b) { return UpperAscii(a) < UpperAscii(b); });
}

// Rounds up to a multiple of `alignment`: Align(117, 8) is 120, and a value already a multiple is
// unchanged.
std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The bytes of the tree, written with bounds checks at every offset.
class CTreeWriter {
public:
    explicit CTreeWriter(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    // Only the two counts are written; the other header fields keep the zeros the buffer was
    // filled with.
    void Directory(std::size_t at, std::size_t named, std::size_t numbered) {
        WriteLe16(m_bytes, at + 12, static_cast<std::uint16_t>(named));
        WriteLe16(m_bytes, at + 14, static_cast<std::uint16_t>(numbered));
    }
    void Entry(std::size_t at, std::uint32_t nameField, std::uint32_t target) {
        WriteLe32(m_bytes, at, nameField);
        WriteLe32(m_bytes, at + 4, target);
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

}  // namespace

// Equal when neither sorts before the other, so numbers must match exactly and names match without
// ASCII case.
bool SameResourceId(const CResourceId& left, const CResourceId& right) {
    return !IdLess(left, right) && !IdLess(right, left);
}

// An empty list is returned when the directory's address or size is 0.
std::vector<CPeResource> ReadPeResources(const CPeImage& image) {
    const CPeDataDirectory directory = image.GetDataDirectory(PeFormat::kResourceDirectory);
    std::vector<CPeResource> resources;
    if (directory.m_nAddress == 0 || directory.m_nSize == 0) {
        return resources;
    }
    // The tree may extend to the end of its section whatever the directory's size says.
    std::span<const std::uint8_t> tree;
    for (const CPeSection& section : image.GetSections()) {
        if (directory.m_nAddress >= section.m_nVirtualAddress &&
            directory.m_nAddress - section.m_nVirtualAddress < section.GetStoredSize()) {
            const std::uint32_t inSection = directory.m_nAddress - section.m_nVirtualAddress;
            tree = image.BytesAt(directory.m_nAddress, section.GetStoredSize() - inSection);
        }
    }
    // An address inside no section's stored bytes leaves the span empty.
    Require(!tree.empty(), "the resource directory lies outside every section");
    CTreeReader reader(image, tree);
    CPeResource path;
    // The root directory sits at offset 0 of the span, on level 0 (type).
    reader.ReadDirectory(0, 0, path, resources);
    return resources;
}

CResourceSection BuildResourceSection(std::vector<CPeResource> resources, std::uint32_t sectionRva) {
    // The stable sort keeps the caller's order among ids that compare equal. The first spelling of
    // a name therefore becomes its group's, and a later, different spelling throws below.
    std::stable_sort(resources.begin(), resources.end(), [](const CPeResource& a, const CPeResource& b) {
        if (!SameResourceId(a.m_type, b.m_type)) {
            return IdLess(a.m_type, b.m_type);
        }
        if (!SameResourceId(a.m_name, b.m_name)) {
            return IdLess(a.m_name, b.m_name);
        }
        return a.m_nLanguage < b.m_nLanguage;
    });

    // Group into the three levels: types -> names -> the resources' indexes.
    struct CName {
        CResourceId m_id;
        std::vector<std::size_t> m_resources;
    };
    struct CType {
        CResourceId m_id;
        std::vector<CName> m_names;
    };
    // Two spellings of one name would be written as one of them, and the
    // resources of the other would no longer be found by their name.
    const auto requireOneSpelling = [](const CResourceId& group, const CResourceId& id) {
        if (group != id) {
            throw CPeFormatError("two resource names differ only in case");
        }
    };
    std::vector<CType> types;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const CPeResource& resource = resources[i];
        // Sorted input keeps each group's members together, so comparing with the last group is
        // enough to decide whether a new one starts.
        if (types.empty() || !SameResourceId(types.back().m_id, resource.m_type)) {
            types.push_back({resource.m_type, {}});
        }
        requireOneSpelling(types.back().m_id, resource.m_type);
        std::vector<CName>& names = types.back().m_names;
        if (names.empty() || !SameResourceId(names.back().m_id, resource.m_name)) {
            names.push_back({resource.m_name, {}});
        }
        requireOneSpelling(names.back().m_id, resource.m_name);
        // Languages within one name arrive sorted, so a duplicate language sits right after its
        // twin.
        if (!names.back().m_resources.empty() &&
            resources[names.back().m_resources.back()].m_nLanguage == resource.m_nLanguage) {
            throw CPeFormatError("a resource is given twice");
        }
        names.back().m_resources.push_back(i);
    }

    // Layout: every directory, then the names, then the data entries.
    std::uint64_t size = kDirectoryHeaderSize + types.size() * kDirectoryEntrySize;
    // One directory per type and per name, each a 16-byte header plus 8 bytes per child. One type
    // with one name and one language gives 24 + 24 + 24 = 72 bytes.
    for (const CType& type : types) {
        size += kDirectoryHeaderSize + type.m_names.size() * kDirectoryEntrySize;
        for (const CName& name : type.m_names) {
            size += kDirectoryHeaderSize + name.m_resources.size() * kDirectoryEntrySize;
        }
    }
    // Each distinct spelling is stored once, at the value `size` had when it was first met, and
    // every id with that spelling shares it. For example, FILE and DATA after those 72 bytes go at
    // 72 and 82, and the names end at 92.
    std::map<std::u16string, std::uint32_t> nameOffsets;
    const auto addName = [&](const CResourceId& id) {
        if (id.m_bNamed && nameOffsets.emplace(id.m_strName, static_cast<std::uint32_t>(size)).second) {
            size += 2 + 2 * id.m_strName.size();
        }
    };
    for (const CType& type : types) {
        addName(type.m_id);
        for (const CName& name : type.m_names) {
            addName(name.m_id);
        }
    }
    // Data entries start at a 4-byte boundary; 92 stays 92, so one data entry ends at 108.
    size = Align(size, 4);
    const std::uint64_t dataEntries = size;
    size += resources.size() * kDataEntrySize;

    // The added resources' bytes follow the tree.
    std::vector<std::uint64_t> dataOffsets(resources.size(), 0);
    // Added bytes start after the tree rounded up to 8: 108 becomes 112, and 5 bytes placed there
    // move the end to 120.
    std::uint64_t end = Align(size, kDataAlignment);
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // Resources with an RVA keep their bytes where they already lie in the image; only those
        // with RVA 0 get space in this section.
        if (resources[i].m_nRva == 0) {
            dataOffsets[i] = end;
            end = Align(end + resources[i].m_bytes.size(), kDataAlignment);
        }
    }
    // The last added byte must have a 32-bit RVA, and the number of resources must fit in 16 bits.
    if (sectionRva + end > 0xffffffffull || resources.size() > 0xffff) {
        throw CPeFormatError("the resources do not fit in a Windows program");
    }
    // The tree's entries: one per type, name and language.
    std::size_t entries = types.size() + resources.size();
    for (const CType& type : types) {
        entries += type.m_names.size();
    }
    if (entries > kMaxResourceEntries) {
        throw CPeFormatError("the resources with the archive's blocks take more than 16,384 entries");
    }

    CResourceSection section;
    // The zero fill leaves at 0 every field not written below, such as the last 4 bytes of each
    // data entry.
    section.m_tree.assign(static_cast<std::size_t>(Align(size, kDataAlignment)), 0);
    CTreeWriter writer(section.m_tree);
    // A named id becomes its stored string's offset with the high bit set; a numbered id is its
    // number.
    const auto nameField = [&](const CResourceId& id) {
        return id.m_bNamed ? (kHighBit | nameOffsets.at(id.m_strName)) : std::uint32_t{id.m_nId};
    };
    // Sorting put named ids first, so this count, then the rest, gives the named and numbered
    // counts in the order the entries are written.
    const auto countNamed = [](const auto& items) {
        return static_cast<std::size_t>(
            std::count_if(items.begin(), items.end(), [](const auto& item) { return item.m_id.m_bNamed; }));
    };
    for (const auto& [name, offset] : nameOffsets) {
        WriteLe16(section.m_tree, offset, static_cast<std::uint16_t>(name.size()));
        for (std::size_t c = 0; c < name.size(); ++c) {
            WriteLe16(section.m_tree, offset + 2 + 2 * c, name[c]);
        }
    }

    // `next` hands out directory space in the order the sizing loop counted it: the root, then
    // each type's directory followed by its names' directories.
    std::size_t next = kDirectoryHeaderSize + types.size() * kDirectoryEntrySize;
    writer.Directory(0, countNamed(types), types.size() - countNamed(types));
    std::size_t dataEntry = static_cast<std::size_t>(dataEntries);
    for (std::size_t t = 0; t < types.size(); ++t) {
        const CType& type = types[t];
        const std::size_t typeDirectory = next;
        writer.Entry(kDirectoryHeaderSize + t * kDirectoryEntrySize, nameField(type.m_id),
                     kHighBit | static_cast<std::uint32_t>(typeDirectory));
        writer.Directory(typeDirectory, countNamed(type.m_names), type.m_names.size() - countNamed(type.m_names));
        next += kDirectoryHeaderSize + type.m_names.size() * kDirectoryEntrySize;
        for (std::size_t n = 0; n < type.m_names.size(); ++n) {
            const CName& name = type.m_names[n];
            const std::size_t nameDirectory = next;
            writer.Entry(typeDirectory + kDirectoryHeaderSize + n * kDirectoryEntrySize, nameField(name.m_id),
                         kHighBit | static_cast<std::uint32_t>(nameDirectory));
            // Every language entry is numbered.
            writer.Directory(nameDirectory, 0, name.m_resources.size());
            next += kDirectoryHeaderSize + name.m_resources.size() * kDirectoryEntrySize;
            for (std::size_t l = 0; l < name.m_resources.size(); ++l) {
                const std::size_t index = name.m_resources[l];
                const CPeResource& resource = resources[index];
                // A target without the high bit marks a data entry.
                writer.Entry(nameDirectory + kDirectoryHeaderSize + l * kDirectoryEntrySize, resource.m_nLanguage,
                             static_cast<std::uint32_t>(dataEntry));
                // An added resource gets the section's RVA plus its offset in the section, for
                // example 0x5000 + 112.
                const std::uint64_t rva = resource.m_nRva != 0 ? resource.m_nRva : sectionRva + dataOffsets[index];
                WriteLe32(section.m_tree, dataEntry, static_cast<std::uint32_t>(rva));
                WriteLe32(section.m_tree, dataEntry + 4, static_cast<std::uint32_t>(resource.m_bytes.size()));
                WriteLe32(section.m_tree, dataEntry + 8, resource.m_nCodePage);
                dataEntry += kDataEntrySize;
            }
        }
    }

    // Padding pieces point into this static array, so they stay valid after return.
    static constexpr std::uint8_t kZeros[kDataAlignment] = {};
    section.m_pieces.push_back(section.m_tree);
    std::uint64_t position = section.m_tree.size();
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].m_nRva == 0) {
            section.m_pieces.push_back(resources[i].m_bytes);
            position += resources[i].m_bytes.size();
            // Each added resource is padded to 8 bytes. The positions match dataOffsets because
            // both start at the tree size rounded up to 8.
            const std::uint64_t padding = Align(position, kDataAlignment) - position;
            if (padding != 0) {
                section.m_pieces.emplace_back(kZeros, static_cast<std::size_t>(padding));
                position += padding;
            }
        }
    }
    // This equals `end` from the layout, with or without added resources.
    section.m_nSize = position;
    return section;
}

// Widens each char to one UTF-16 unit, which keeps the text unchanged only for ASCII.
std::u16string AsciiToUtf16(const std::string& text) { return {text.begin(), text.end()}; }
