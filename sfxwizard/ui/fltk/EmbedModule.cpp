// Build tool: prepares the graphical module for embedding in the stub.
//
//   sfx_embed_module MODULE UNDEFINED_SYMBOLS OUTPUT_DIR
//
// Writes into OUTPUT_DIR:
//   sfxgui.so.z      the module deflated (zlib format) after its size as
//                    8 bytes little-endian; the stub inflates it at run time
//   sfxgui.exports   a linker dynamic list of the C++ symbols the module
//                    takes from the stub (its undefined `_Z` symbols, as
//                    `nm -D --undefined-only` lists them)
//   sfxgui.externs   a linker script that makes the stub link those symbols
//                    even where it does not use them itself
// Symbols of the C library and the X libraries are not C++ names and stay
// for the dynamic loader to find in those libraries.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

bool ReadFile(const std::string& strPath, std::vector<unsigned char>& bytes) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& strPath, const void* pData, size_t cbData) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(pData), static_cast<std::streamsize>(cbData));
    out.close();
    return static_cast<bool>(out);
}

bool WriteDeflated(const std::vector<unsigned char>& module, const std::string& strPath) {
    uLongf cbDeflated = compressBound(static_cast<uLong>(module.size()));
    std::vector<unsigned char> blob(8 + cbDeflated);
    const uint64_t cbModule = module.size();
    for (int i = 0; i < 8; ++i) {
        blob[static_cast<size_t>(i)] = static_cast<unsigned char>(cbModule >> (8 * i));
    }
    if (compress2(blob.data() + 8, &cbDeflated, module.data(), static_cast<uLong>(module.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    return WriteFile(strPath, blob.data(), 8 + cbDeflated);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: sfx_embed_module MODULE UNDEFINED_SYMBOLS OUTPUT_DIR\n";
        return 2;
    }
    const std::string strDir = argv[3];
    std::vector<unsigned char> module;
    if (!ReadFile(argv[1], module) || module.empty()) {
        std::cerr << "sfx_embed_module: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ifstream undefined(argv[2]);
    if (!undefined) {
        std::cerr << "sfx_embed_module: cannot read " << argv[2] << '\n';
        return 1;
    }
    std::string strExports = "/* Symbols the graphical module takes from the stub. */\n{\n";
    std::string strExterns = "/* Symbols the graphical module takes from the stub. */\n";
    // nm lines: "U name" for a symbol the module needs; weak ones ("w"),
    // which the module runs without, are left alone.
    for (std::string strLine; std::getline(undefined, strLine);) {
        std::istringstream fields(strLine);
        std::string strType;
        std::string strSymbol;
        // A versioned name ("...@GLIBCXX_3.4") comes from a shared library
        // (the sanitizer build's libstdc++), never from the stub.
        if (!(fields >> strType >> strSymbol) || strType != "U" || strSymbol.rfind("_Z", 0) != 0 ||
            strSymbol.find('@') != std::string::npos) {
            continue;
        }
        strExports += "  " + strSymbol + ";\n";
        strExterns += "EXTERN(" + strSymbol + ")\n";
    }
    strExports += "};\n";
    if (!WriteDeflated(module, strDir + "/sfxgui.so.z") ||
        !WriteFile(strDir + "/sfxgui.exports", strExports.data(), strExports.size()) ||
        !WriteFile(strDir + "/sfxgui.externs", strExterns.data(), strExterns.size())) {
        std::cerr << "sfx_embed_module: cannot write into " << strDir << '\n';
        return 1;
    }
    return 0;
}
