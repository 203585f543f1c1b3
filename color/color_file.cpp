// The colour file: the table's 256 model bytes, no header.
#include "color/color_table.h"

#include "platform/file.h"

bool ReadColorFile(std::string_view dosPath, CColorTable& table, bool* damaged) {
    if (damaged)
        *damaged = false;
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeRead))
        return false;
    CColorTable::FileBytes bytes{};
    const std::size_t got = file.Read(bytes.data(), bytes.size());
    file.Close();
    // A damaged file would leave the model half overwritten or out of its bounds: none of it is
    // taken.
    const std::span<const std::uint8_t> read(bytes.data(), got);
    if (!CColorTable::FileBytesFit(read)) {
        if (damaged)
            *damaged = true;
        return false;
    }
    table.FromFileBytes(read);
    return true;
}

bool WriteColorFile(std::string_view dosPath, const CColorTable& table, int* osError) {
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeCreate | platform::File::modeWrite, osError))
        return false;
    const CColorTable::FileBytes bytes = table.ToFileBytes();
    try {
        file.Write(bytes.data(), bytes.size());
        file.Close();
    } catch (const platform::FileException& e) {
        // A file cut short is as useless as none; every caller reports it the same way.
        if (osError)
            *osError = e.OsError();
        return false;
    }
    return true;
}
