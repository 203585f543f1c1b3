// The colour file: the table's 256 model bytes, no header.
#include "color/color_table.h"

#include "platform/file.h"

bool ReadColorFile(std::string_view dosPath, CColorTable& table) {
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeRead))
        return false;
    CColorTable::FileBytes bytes{};
    const std::size_t got = file.Read(bytes.data(), bytes.size());
    file.Close();
    table.FromFileBytes(std::span(bytes.data(), got));
    return true;
}

bool WriteColorFile(std::string_view dosPath, const CColorTable& table) {
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeCreate | platform::File::modeWrite))
        return false;
    const CColorTable::FileBytes bytes = table.ToFileBytes();
    try {
        file.Write(bytes.data(), bytes.size());
        file.Close();
    } catch (const platform::FileException&) {
        // A file cut short is as useless as none; every caller reports it the same way.
        return false;
    }
    return true;
}
