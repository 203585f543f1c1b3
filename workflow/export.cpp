/*
 * Colours an image through its colour file and hands it to the writer of the chosen format. The
 * ExportAsOpened that takes a path opens the image and passes it to the one for an open image,
 * which rereads the header, loads the colours and calls ExportPicture. IsIndexed decides both the
 * table's layout and whether a palette is captured, so that table and writer agree. ExportPicture
 * turns away smooth values or supersampling that a format cannot take before it picks a writer.
 */
#include "workflow/export.h"

#include <span>

#include "interchange/description.h"
#include "interchange/png.h"
#include "interchange/png16.h"

namespace {

// The logical palette of a palette display, as the colour loading leaves it.
class CapturedPalette : public PaletteSink {
  public:
    // Zeroed at first: an entry the colour loading does not set stays zero.
    ExportPalette entries{};
    // The array's size is fixed, so there is nothing to resize; SetEntries drops what lies past
    // the end. In an array of 256, ten entries from 250 on would store six.
    void Resize(std::size_t) override {}
    void SetEntries(std::size_t first, std::span<const PaletteEntry> e) override {
        for (std::size_t i = 0; i < e.size() && first + i < entries.size(); ++i)
            entries[first + i] = e[i];
    }
};

}  // namespace

bool IsIndexed(PictureFormat format) {
    return format == PictureFormat::kBmp8 || format == PictureFormat::kPng8;
}

const char* PictureExtension(PictureFormat format) {
    return format == PictureFormat::kBmp8 || format == PictureFormat::kBmp24 ? "bmp" : "png";
}

// An image of 1920 x 1080 with n = 2 gives a picture of 960 x 540; the division drops a remainder,
// so a width of 1921 gives 960 too.
std::string SupersampleNote(unsigned n, unsigned imageWidth, unsigned imageHeight) {
    // A line that starts with no keyword is a comment to the description reader.
    return "# supersampled " + std::to_string(n) + " x " + std::to_string(n) +
           ": WIDTH and HEIGHT are the samples'; the picture is " + std::to_string(imageWidth / n) +
           " x " + std::to_string(imageHeight / n) +
           ", each pixel the average of its samples' colours in linear light\n";
}

ExportResult ExportPicture(PictureFormat format, std::string_view outPath, const CImageFile& image,
                           const CColorTable& table, const ExportPalette& palette,
                           unsigned supersample, std::string_view smooth) {
    ImageSource source(image);
    source.smooth = smooth;
    // Must come before the next check, which lets smooth values through for the two 24-bit formats
    // only.
    if (format == PictureFormat::kPng16Smooth)
        return WriteSmoothPng16(outPath, source, FormatDescription(image, table));
    if (!smooth.empty() && format != PictureFormat::kBmp24 && format != PictureFormat::kPng24)
        return {ExportResult::Status::kWrongLayout, std::string(outPath)};
    // 0 and 1 both go on to the plain writers.
    if (supersample > 1) {
        if (format != PictureFormat::kPng24)
            return {ExportResult::Status::kWrongLayout, std::string(outPath)};
        return WriteSupersampledPng24(
            outPath, source, table, supersample,
            FormatDescription(image, table) +
                SupersampleNote(supersample, image.Width(), image.Height()));
    }
    switch (format) {
        case PictureFormat::kBmp8:
            return WriteBmp8(outPath, image, table, palette);
        case PictureFormat::kBmp24:
            return WriteBmp24(outPath, source, table);
        case PictureFormat::kPng8:
            return WritePng8(outPath, image, table, palette, FormatDescription(image, table));
        case PictureFormat::kPng24:
            return WritePng24(outPath, source, table, FormatDescription(image, table));
        case PictureFormat::kPng16:
            return WritePng16(outPath, image, FormatDescription(image, table));
        // Already returned above; the case is here so that the switch names each format.
        case PictureFormat::kPng16Smooth:
            break;
    }
    return {};
}

ExportAsOpenedResult ExportAsOpened(PictureFormat format, std::string_view outPath,
                                    std::string_view imagePath, unsigned supersample,
                                    std::string_view smooth) {
    CImageFile image;
    image.SetPath(imagePath);
    if (!image.OpenForRead()) {
        ExportAsOpenedResult result;
        result.imagePath = image.Path();
        result.status = ExportAsOpenedResult::Status::kCannotOpenImage;
        return result;
    }
    return ExportAsOpened(format, outPath, image, supersample, smooth);
}

ExportAsOpenedResult ExportAsOpened(PictureFormat format, std::string_view outPath,
                                    CImageFile& image, unsigned supersample,
                                    std::string_view smooth) {
    using Status = ExportAsOpenedResult::Status;
    ExportAsOpenedResult result;
    const bool indexed = IsIndexed(format);
    result.imagePath = image.Path();
    // The colour path and the highest count are taken after this, so they fit the file as it is
    // now.
    if (!image.RereadHeader()) {
        result.status = Status::kCannotOpenImage;
        return result;
    }
    // Noted before the load, so that kColorFailed can name the file.
    result.colorPath = image.ColorPath();
    // The lookup in the layout the picture's pixels take.
    CColorTable table(CColorTable::kMaxIterations,
                      indexed ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor);
    CapturedPalette palette;
    // For direct colour no palette is captured and the entries stay zero; ExportPicture passes
    // them only to the two indexed writers.
    result.color =
        LoadColorFile(table, image.ColorPath(), image.MaxCount(), indexed ? &palette : nullptr);
    if (!result.color) {
        result.status = Status::kColorFailed;
        return result;
    }
    result.written =
        ExportPicture(format, outPath, image, table, palette.entries, supersample, smooth);
    if (!result.written)
        result.status = Status::kWriteFailed;
    return result;
}
