// flashimg: turns the files named in a list into ready-made HTTP responses
// and packs them into one flash image for an embedded web server.

#include "flashimg_run.hpp"

#include <cstdio>

int main(int argc, char* argv[])
{
    return run_flashimg(argc, argv, stdout);
}
