// Feeds arbitrary bytes to the archive project reader as a PROJECT text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ProjectReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMemoryFile file;
    file.Attach({data, size});
    CProjectReader reader(file);
    std::string text;
    std::int32_t number = 0;
    std::int64_t wide = 0;
    for (const char* key : {"WndTitle", "TargetDir", "RequiredSpace", "PasswordProtected", "A"}) {
        reader.GetString(key, text);
        reader.GetInt(key, number);
        reader.GetInt64(key, wide);
    }
    return 0;
}
