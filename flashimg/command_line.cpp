/*
 * Parses flashimg's arguments into a CCommandLine and holds the help text that the manual page is
 * built from. parse_command_line reads options from left to right. Help and version return at
 * once. --dir and --types each take the next argument. "--" or the first argument that is not an
 * option ends the options. The arguments left over must then number one (the image) with --dir and
 * two (list, image) without it. Anything else leaves m_action as Usage, with m_pszError set when
 * one option is at fault. The returned names point into argv, so argv must outlive the result.
 */
#include "command_line.hpp"

#include <cstring>

// Laid out as a manual page (sections in capitals, text indented by four,
// options' descriptions by eight): the manual page flashimg(1) is made from
// this text at build time.
const char* const g_pszHelpText =
    "NAME\n"
    "    flashimg - pack the files of a small web site into a flash image of HTTP responses\n"
    "\n"
    "SYNOPSIS\n"
    "    flashimg [--types FILE] LIST IMAGE\n"
    "    flashimg [--types FILE] --dir SITE IMAGE\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads LIST, a list of the files of a web site, one name a line, and\n"
    "    writes beside every listed file its response file: the whole HTTP\n"
    "    response an embedded web server sends for it (status line, header\n"
    "    lines with the Content-type chosen by the file's extension and its\n"
    "    Content-length, an empty line, the file's bytes), named after the\n"
    "    file with the last '.' of its name turned into '_' and \".htp\"\n"
    "    appended (index.html gets index_html.htp). Then it writes IMAGE, the\n"
    "    flash image: a header, the names, a table of the responses and the\n"
    "    responses themselves, all numbers big-endian.\n"
    "\n"
    "    In LIST a line that starts with '*' or a space is a comment; lines\n"
    "    of three characters or fewer with their line end are skipped with a\n"
    "    warning. A name is used as it is written, as the path to open and as\n"
    "    the name in the image; names have at most 250 characters, and at most\n"
    "    64 files fit an image.\n"
    "\n"
    "    Progress and errors are printed on standard output in the words of\n"
    "    the original tool, which a script may read; every error and warning\n"
    "    is also printed on standard error, behind \"flashimg: \".\n"
    "\n"
    "OPTIONS\n"
    "    --dir SITE\n"
    "        Take every file below the folder SITE instead of a list: their\n"
    "        paths relative to SITE, parts separated by '/', in byte order,\n"
    "        are the names in the image. Files and folders whose names start\n"
    "        with '.', links to folders and an earlier run's response files\n"
    "        are left out, and so is IMAGE when it lies in SITE. The response\n"
    "        files are written beside the files in SITE.\n"
    "    --types FILE\n"
    "        Also read the media types of FILE, in the form of\n"
    "        /etc/mime.types (a media type, then the extensions that take it,\n"
    "        on each line; '#' starts a comment). Its types go before the\n"
    "        built-in table. A file of more than 1 MiB, or a line whose type\n"
    "        or extensions hold anything but the characters of an HTTP token,\n"
    "        is refused.\n"
    "    -h, --help\n"
    "        Show this text and exit.\n"
    "    --version\n"
    "        Show the version and exit.\n"
    "\n"
    "CONTENT TYPES\n"
    "    The extension, from the last '.' of the final path part, is compared\n"
    "    without regard to case; a file without one, or with one not in the\n"
    "    table (nor in the types file), is sent as text/html. Built in:\n"
    "    txt, text: text/plain; htm, html: text/html; css: text/css;\n"
    "    js: application/x-javascript; mjs: text/javascript;\n"
    "    json: application/json; xml: application/xml; csv: text/csv;\n"
    "    md: text/markdown; gif: image/gif; jpg, jpeg: image/jpeg;\n"
    "    png: image/png; svg: image/svg+xml; ico: image/vnd.microsoft.icon;\n"
    "    webp: image/webp; woff: font/woff; woff2: font/woff2;\n"
    "    pdf: application/pdf; wasm: application/wasm; wav: audio/wav;\n"
    "    mp4: video/mp4; jar: application/java-archive;\n"
    "    swf: application/x-shockwave-flash.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 when the image holds every listed file, 2 for a usage error, 1 for\n"
    "    anything else; an image that could not be written whole is left\n"
    "    empty.\n"
    "\n"
    "EXAMPLE\n"
    "    flashimg files.lst site.img\n"
    "    flashimg --types /etc/mime.types --dir www site.img\n";

namespace
{
// Exact, case-sensitive match, so "--dir=www" is not --dir and is refused as an unknown option.
bool is(const char* pszArgument, const char* pszOption)
{
    return std::strcmp(pszArgument, pszOption) == 0;
}
} // namespace

CCommandLine parse_command_line(int argc, const char* const argv[])
{
    CCommandLine line;
    int nArgument = 1;
    for (; nArgument < argc; ++nArgument)
    {
        const char* pszArgument = argv[nArgument];
        // Help and version answer only when met before the options end: in "flashimg a --help" the
        // loop stops at "a", which leaves "a" as LIST and "--help" as IMAGE.
        if (is(pszArgument, "-h") || is(pszArgument, "--help"))
        {
            line.m_action = CCommandLine::EAction::Help;
            return line;
        }
        if (is(pszArgument, "--version"))
        {
            line.m_action = CCommandLine::EAction::Version;
            return line;
        }
        if (is(pszArgument, "--"))
        {
            // The "--" itself is consumed; every argument after it is a file name, even one
            // starting with '-'.
            ++nArgument;
            break;
        }
        const bool bDir = is(pszArgument, "--dir");
        if (bDir || is(pszArgument, "--types"))
        {
            // A reference to the field to fill lets one branch serve both options, and the field
            // still being nullptr tells a first use from a repeat.
            const char*& pszValue = bDir ? line.m_pszSite : line.m_pszTypes;
            if (nArgument + 1 == argc || pszValue != nullptr)
            {
                line.m_pszError = nArgument + 1 == argc ? "option needs a value" : "option given twice";
                line.m_pszErrorArgument = pszArgument;
                return line;
            }
            // The next argument is taken as the value whatever it holds: "--types --dir" sets the
            // types file to "--dir".
            pszValue = argv[++nArgument];
            continue;
        }
        // A lone "-" is not an option; it ends the options and counts as a file name.
        if (pszArgument[0] == '-' && pszArgument[1] != '\0')
        {
            line.m_pszError = "unknown option";
            line.m_pszErrorArgument = pszArgument;
            return line;
        }
        break;
    }
    // For example, in "flashimg --dir www site.img" the loop consumes "--dir www", which leaves
    // nArgument at 3 and nFiles at 1, the count --dir expects. A wrong count returns Usage with no
    // error text.
    const int nFiles = argc - nArgument;
    // The original tool's arguments, or the folder and the image.
    if (nFiles != (line.m_pszSite != nullptr ? 1 : 2))
        return line;
    // Without --dir the list comes before the image.
    if (line.m_pszSite == nullptr)
        line.m_pszList = argv[nArgument++];
    line.m_pszImage = argv[nArgument];
    line.m_action = CCommandLine::EAction::Run;
    return line;
}
