#include "ui/fltk/Icons.h"

#include <FL/Fl_Image.H>
#include <FL/Fl_Pixmap.H>

#include "resources/ResourceIds.h"

namespace {

#include "resources/icons/AppIcon.xpm"

#include "resources/icons/OverwriteIcon.xpm"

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
