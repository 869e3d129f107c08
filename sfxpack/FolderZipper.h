#pragma once

#include "ByteSink.h"
#include "FolderScan.h"
#include "PackProgress.h"

struct CZipSettings {
    int m_nLevel = 6;           // deflate level, 0 (store) to 9
    unsigned m_nThreads = 0;    // compressing threads; 0: one per processor
};

// Writes the scanned entries as a ZIP file to the sink, front to back,
// without holding it in memory: files are read and deflated on worker
// threads, a few ahead of the writer, and written in the scan's order, so
// the same tree always gives the same archive. Files are deflated (or stored
// when that is smaller), folders are entries of their own ("name/"), links
// store their target as data; every entry keeps its Unix mode and
// modification time. At most a bounded number of bytes waits between the
// workers and the writer, whatever the size of the tree. A file that cannot
// be read, or changed since the scan, ends the run with CPackError naming it.
void ZipFolder(const CFolderScan& scan, CByteSink& output, const CZipSettings& settings, CPackProgress& progress);
