// flashimg: turns the files named in a list into ready-made HTTP responses
// and packs them into one flash image for an embedded web server.

#include "file_access.hpp"
#include "flashimg_run.hpp"

#include <cstdio>

int main(int argc, char* argv[])
{
    CConsole console(stdout, same_stream(stdout, stderr) ? nullptr : stderr);
    const int nExitStatus = run_flashimg(argc, argv, console);
    console.finish();
    return nExitStatus;
}
