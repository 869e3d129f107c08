#include "ui/fltk/Icons.h"

#include <FL/Fl_Image.H>
#include <FL/Fl_Pixmap.H>

#include "resources/ResourceIds.h"

namespace {

const char* const kAppIconXpm[] = {
    "32 32 7 1",
    ". c None",
    "k c #3A2A1A",
    "b c #C8914B",
    "d c #8A5A2B",
    "l c #E0B070",
    "t c #F2DDB0",
    "g c #2EA043",
    "................................",
    ".............kkkkkk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    ".............kggggk.............",
    "kkkkkk.......gggggg.......kkkkkk",
    ".kllllk..kkkkkggggkkkkk..kllllk.",
    "..kllllk..kggggggggggk..kllllk..",
    "...kllllk..kggggggggk..kllllk...",
    "....kkkkkkkkkggggggkkkkkkkkk....",
    "....kddddddddkggggkddddddddk....",
    "....kdddddddddkggkdddddddddk....",
    "....kddddddddddkkddddddddddk....",
    "....kbbbbbbbbbbbbbbbbbbbbbbk....",
    "....kbbbbbbbbbbbbbbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kbbbbbbbbbttttbbbbbbbbbk....",
    "....kkkkkkkkkkkkkkkkkkkkkkkk....",
    "................................",
    "................................",
};

const char* const kOverwriteIconXpm[] = {
    "32 32 5 1",
    ". c None",
    "k c #202020",
    "w c #FFFFFF",
    "s c #8090A0",
    "y c #F5C518",
    "................................",
    ".........kkkkkkkkkkkkkkkkkkk....",
    ".........kwwwwwwwwwwwwwwwwwk....",
    ".........kwwwwwwwwwwwwwwwwwk....",
    ".........kwwwwwwwwwwwwwwwwwk....",
    "...kkkkkkkkkkkkkwwwwwwwwwwwk....",
    "...kwwwwwwwwwwwkkwwwwwwwwwwk....",
    "...kwwwwwwwwwwwkwkwwwwwwwwwk....",
    "...kwwwwwwwwwwwkwwkwwwwwwwwk....",
    "...kwwwwwwwwwwwkwwwkwwwwwwwk....",
    "...kwwwwwwwwwwwkwwwwkwwwwwwk....",
    "...kwwwwwwwwwwwkkkkkkkwwwwwk....",
    "...kwwwwwwwwwwwwwwwwwkwwwwwk....",
    "...kwwwwwwwwwwwwwwwwwkwwwwwk....",
    "...kwwssssssssssssswwkwwwwwk....",
    "...kwwwwwwwwwwwwwwwwwkwwwwwk....",
    "...kwwwwwwwwwwwwwwwwwkwwwwwk....",
    "...kwwssssssssssssswwkwwkwwk....",
    "...kwwwwwwwwwwwwwwwwwkwwkwwk....",
    "...kwwwwwwwwwwwwwwwwwkwkykwk....",
    "...kwwssssssswwwwwwwwkwkykwk....",
    "...kwwwwwwwwwwwwwwwwwkkykykk....",
    "...kwwwwwwwwwwwwwwwwwkyykyyk....",
    "...kwwssssssswwwwwwwwkyykyyk....",
    "...kwwwwwwwwwwwwwwwwkyyykyyyk...",
    "...kwwwwwwwwwwwwwwwwkyyykyyyk...",
    "...kwwssssssswwwwwwkyyyykyyyyk..",
    "...kwwwwwwwwwwwwwwkyyyyyyyyyyyk.",
    "...kwwwwwwwwwwwwwwkyyyyykyyyyyk.",
    "...kkkkkkkkkkkkkkkyyyyyyyyyyyyyk",
    ".................kkkkkkkkkkkkkkk",
    "................................",
};

} // namespace

Fl_Pixmap* GetIconPixmap(int nIconId) {
    // Made on first use and kept for the whole process, like icon resources.
    static Fl_Pixmap s_app(kAppIconXpm);
    static Fl_Pixmap s_overwrite(kOverwriteIconXpm);
    switch (nIconId) {
    case IDI_APP:
        return &s_app;
    case IDI_OVERWRITE:
        return &s_overwrite;
    default:
        return nullptr;
    }
}

const Fl_RGB_Image* GetAppIconImage() {
    static const Fl_RGB_Image s_image(GetIconPixmap(IDI_APP), FL_GRAY);
    return &s_image;
}
