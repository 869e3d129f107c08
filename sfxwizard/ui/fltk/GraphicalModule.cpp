// The entry point of the graphical module: the one symbol it exports.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "ui/GraphicalModuleEntry.h"
#include "ui/fltk/FltkFrontEnd.h"

namespace {

void CopyReason(const std::string& strReason, char* pszWhyNot, std::size_t cbWhyNot) {
    if (pszWhyNot == nullptr || cbWhyNot == 0) {
        return;
    }
    const std::size_t cbCopy = std::min(strReason.size(), cbWhyNot - 1);
    std::memcpy(pszWhyNot, strReason.data(), cbCopy);
    pszWhyNot[cbCopy] = '\0';
}

} // namespace

extern "C" __attribute__((visibility("default"))) CFrontEnd* SfxCreateGraphicalFrontEnd(char* pszWhyNot,
                                                                                     std::size_t cbWhyNot) {
    // The module has a C++ runtime of its own: an exception must not leave it.
    try {
        std::string strWhyNot;
        std::unique_ptr<CFrontEnd> pFrontEnd = CreateGraphicalFrontEnd(strWhyNot);
        if (!pFrontEnd) {
            CopyReason(strWhyNot, pszWhyNot, cbWhyNot);
        }
        return pFrontEnd.release();
    } catch (const std::exception& e) {
        CopyReason(e.what(), pszWhyNot, cbWhyNot);
    } catch (...) {
        CopyReason("unexpected failure", pszWhyNot, cbWhyNot);
    }
    return nullptr;
}

// The declaration above must match the type the stub calls it through.
static_assert(std::is_same_v<decltype(&SfxCreateGraphicalFrontEnd), SfxCreateGraphicalFrontEndFn>);
