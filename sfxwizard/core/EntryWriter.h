#pragma once

#include <cstdint>
#include <string>

#include "ZipReader.h"

// Writing one entry to disk, through the platform's file system. Failures
// throw CExtractionError (file errors) or CZipException (entry data); a
// partly written file stays where it is.

// Whether a folder on the way from the target directory to `relative`
// (excluding the last segment) is a symbolic link: nothing may be created
// or written through one, wherever it leads.
[[nodiscard]] bool HasLinkedParent(const std::string& targetDir, const std::string& relative);

// Creates or truncates the file at `path` (never through a link there),
// streams the entry's checked data into it, then sets its permission bits
// and last-write time from `info` (a failure to set them is ignored).
void WriteFileEntry(const CZipReader& reader, std::uint64_t index, const CZipEntryInfo& info,
                    const std::string& path);

// Creates or truncates the file at `path` with `text` as its content.
void WriteTextFile(const std::string& path, const std::string& text);

// Creates the symbolic link `path` -> `target`; nothing may exist at `path`.
void CreateLinkEntry(const std::string& target, const std::string& path);
