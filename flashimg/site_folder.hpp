#pragma once
// flashimg --dir: the list made from a site folder instead of read from a
// list file.

#include "file_list.hpp"

// Lists every regular file below pszSite (a link to one included) by its
// path relative to the folder, parts separated by '/', in the byte order of
// those paths, and takes each as a listed file would be taken (its place in
// that order stands for its line). Left out: files and folders whose names
// start with '.', every file that is the response file of another file found
// (an earlier run's), and the image itself where it lies in the folder.
// Links to folders are not followed; whatever is neither a file nor a folder
// is left out with a warning. The walk stops the run when a folder cannot be
// read, a path is longer than a name may be, or the folder holds more files
// than fit an image.
EListOutcome read_site_folder(const char* pszSite, CListingRun& run);
