#include "ui/fltk/Icons.h"

#include <map>
#include <memory>
#include <utility>

#include <FL/Fl_Image.H>
#include <FL/Fl_Pixmap.H>

#include "resources/ResourceIds.h"

namespace {

#include "resources/icons/AppIcon.xpm"

#include "resources/icons/OverwriteIcon.xpm"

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

} // namespace

// A pixmap's copy at a whole multiple of its size repeats every pixel.
Fl_Image* GetIconImage(int nIconId, int nFactor) {
    Fl_Pixmap* pIcon = GetIconPixmap(nIconId);
    if (pIcon == nullptr || nFactor <= 1) {
        return pIcon;
    }
    static std::map<std::pair<int, int>, std::unique_ptr<Fl_Image>> s_enlarged;
    std::unique_ptr<Fl_Image>& pEnlarged = s_enlarged[{nIconId, nFactor}];
    if (!pEnlarged) {
        pEnlarged.reset(pIcon->copy(pIcon->w() * nFactor, pIcon->h() * nFactor));
    }
    return pEnlarged.get();
}

const Fl_RGB_Image* GetAppIconImage() {
    static const Fl_RGB_Image s_image(GetIconPixmap(IDI_APP), FL_GRAY);
    return &s_image;
}
