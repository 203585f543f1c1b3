/*
 * Converts the header between its struct form and the 160 bytes kept in the file, and derives the
 * image size from the stored edges. ToBytes and FromBytes must agree on every offset; copying
 * field by field keeps the file layout independent of struct padding.
 */
#include "image/image_header.h"

#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"

using platform::GetI16;
using platform::GetU16;
using platform::GetU32;
using platform::PutI16;
using platform::PutU16;
using platform::PutU32;

ImageHeader::Bytes ImageHeader::ToBytes() const {
    Bytes b{};
    std::memcpy(&b[0], minXText, kTextSize);
    std::memcpy(&b[32], minYText, kTextSize);
    std::memcpy(&b[64], maxXText, kTextSize);
    std::memcpy(&b[96], maxYText, kTextSize);
    PutI16(&b[128], left);
    PutI16(&b[130], top);
    PutI16(&b[132], right);
    PutI16(&b[134], bottom);
    PutU16(&b[136], minCount);
    PutU16(&b[138], maxCount);
    PutU16(&b[140], limit);
    PutU16(&b[142], formatCode);
    PutU32(&b[144], totalCount);
    std::memcpy(&b[148], name, kNameSize);
    return b;
}

// Needs kSize readable bytes. Text is copied without looking for a NUL, which is why FieldText
// bounds its search.
ImageHeader ImageHeader::FromBytes(const std::uint8_t* b) {
    ImageHeader h;
    std::memcpy(h.minXText, &b[0], kTextSize);
    std::memcpy(h.minYText, &b[32], kTextSize);
    std::memcpy(h.maxXText, &b[64], kTextSize);
    std::memcpy(h.maxYText, &b[96], kTextSize);
    h.left = GetI16(&b[128]);
    h.top = GetI16(&b[130]);
    h.right = GetI16(&b[132]);
    h.bottom = GetI16(&b[134]);
    h.minCount = GetU16(&b[136]);
    h.maxCount = GetU16(&b[138]);
    h.limit = GetU16(&b[140]);
    h.formatCode = GetU16(&b[142]);
    h.totalCount = GetU32(&b[144]);
    std::memcpy(h.name, &b[148], kNameSize);
    return h;
}

// For width 40000 the right edge 39999 is stored as -25537, which reads back unsigned as 39999.
unsigned ImageHeader::Width() const {
    // An image wider than 32768 has a right edge past the signed field's range; its left edge is
    // 0, as every image this program writes has, so the field is read unsigned then.
    if (left == 0 && right < 0)
        return static_cast<unsigned>(static_cast<std::uint16_t>(right)) + 1;
    // The edges are inclusive and may come in either order: 0 and 639, or 639 and 0, both give
    // 640.
    return static_cast<unsigned>(std::abs(right - left)) + 1;
}
unsigned ImageHeader::Height() const {
    return static_cast<unsigned>(std::abs(top - bottom)) + 1;
}

std::string ImageHeader::FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

void ImageHeader::SetField(char* field, std::size_t size, std::string_view text) {
    // Clearing first removes the old text and supplies the NUL; a 12-byte name keeps at most 11
    // characters.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}
