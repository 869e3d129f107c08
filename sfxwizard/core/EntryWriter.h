#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "DecodeAhead.h"
#include "TargetDirectory.h"
#include "ZipReader.h"

// Writing one entry below the target directory. Paths are relative to it;
// their folders must exist. Failures throw CExtractionError (file errors) or
// CZipException (entry data).

// Called after every chunk of a file's data is written, with its size, and
// with 0 every few milliseconds while a large entry is decoded straight into
// its file (IWritableFile::FillInPlace), so that the user interface stays
// alive during it; may throw to stop the entry.
using WriteProgress = std::function<void(std::size_t bytes)>;

// Streams the entry's checked data into `file`, the new file that
// ITargetDirectory::CreateFile created at `relative` (nullptr when it could
// not be created: that fails the entry), then sets its permission bits and
// last-write time from `info` (a failure to set them is ignored). When the
// data fails (CRC, inflate, a write) or `progress` throws, the partly
// written file is removed before the exception goes on: a file that
// stays is complete.
void WriteFileEntry(CDecodeAhead& decoder, std::uint64_t index, const CZipEntryInfo& info,
                    ITargetDirectory& target, const std::string& relative, std::unique_ptr<IWritableFile> file,
                    const WriteProgress& progress);

// Puts a new file with `text` as its content at `relative`, in place of an
// existing file or link there (see ITargetDirectory::ReplaceFile).
void ReplaceTextFile(ITargetDirectory& target, const std::string& relative, const std::string& text);

// Creates the symbolic link `relative` -> `linkTarget`; nothing may exist
// at `relative`.
void CreateLinkEntry(ITargetDirectory& target, const std::string& linkTarget, const std::string& relative);
