// The 160-byte header at the start of every image file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ImageHeader {
    static constexpr std::size_t kSize = 160;
    static constexpr std::size_t kTextSize = 32;
    static constexpr std::size_t kNameSize = 12;

    char minXText[kTextSize] = {};
    char minYText[kTextSize] = {};
    char maxXText[kTextSize] = {};
    char maxYText[kTextSize] = {};
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::uint16_t minCount = 0;
    std::uint16_t maxCount = 0;
    std::uint16_t limit = 0;
    std::uint16_t formatCode = 0;
    std::uint32_t totalCount = 0;
    char name[kNameSize] = {};

    using Bytes = std::array<std::uint8_t, kSize>;
    Bytes ToBytes() const;
    static ImageHeader FromBytes(const std::uint8_t* bytes);

    unsigned Width() const;
    unsigned Height() const;

    // The fields as text, stopping at the NUL or the field's end when a file lacks the NUL.
    static std::string FieldText(const char* field, std::size_t size);
    std::string Name() const { return FieldText(name, kNameSize); }
    // Copies text into a field, cut so that the NUL always fits.
    static void SetField(char* field, std::size_t size, std::string_view text);
    void SetName(std::string_view text) { SetField(name, kNameSize, text); }
};
