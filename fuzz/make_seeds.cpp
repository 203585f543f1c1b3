// Writes the seed corpora: small image, colour, context, description and profile files made by
// the project's own writers, into <out>/<target>/. Usage: zelto-fuzz-seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "color/color_table.h"
#include "compute/job.h"
#include "compute/kernel.h"
#include "compute/setup.h"
#include "image/paths.h"
#include "interchange/description.h"
#include "platform/profile.h"
#include "sandbox.h"
#include "workflow/headless_host.h"

namespace fs = std::filesystem;

namespace {

// Turns small settings tables into fuzz inputs by running the project's own writers in a sandbox
// and copying the resulting files, some of them edited, to the output tree. main sets this root
// once, before the first Seed call, and Seed adds a directory for each target below it. Later
// steps read earlier seeds back from here, so the description and colour variants need the "main"
// model's seeds first, and the altered images need "FULL".
fs::path g_out;

// Reads in binary so that CR, LF and NUL bytes survive unchanged. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<char> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a seed of the same name, so a second run over the same output tree refreshes it instead
// of appending to it.
void Seed(const std::string& target, const std::string& name, const std::vector<char>& bytes) {
    fs::create_directories(g_out / target);
    std::ofstream out(g_out / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Append(std::vector<char>& to, const std::vector<char>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The region is stored twice, as numbers and as header texts, and both must come from the same
// arguments to agree.
ComputeJob MakeJob(unsigned width, unsigned height, std::uint16_t limit, const char* name,
                   long double minX, long double minY, long double maxX, long double maxY) {
    ComputeJob job;
    job.width = static_cast<std::uint16_t>(width);
    job.height = static_cast<std::uint16_t>(height);
    job.minX = minX;
    job.minY = minY;
    job.maxX = maxX;
    job.maxY = maxY;
    // The header holds the last column and row, not the size: a 1280 by 8 image gives right 1279
    // and top 7, and a 1 by 1 image gives 0 for both.
    job.header.right = static_cast<std::int16_t>(width - 1);
    job.header.top = static_cast<std::int16_t>(height - 1);
    job.header.limit = limit;
    job.header.SetName(name);
    FormatCoordinate(job.header.minXText, minX);
    FormatCoordinate(job.header.minYText, minY);
    FormatCoordinate(job.header.maxXText, maxX);
    FormatCoordinate(job.header.maxYText, maxY);
    // Comes last, once the size, region and limit it may draw on are all in the job.
    SetStartValues(job);
    return job;
}

// Computes `pixels` pixels of the job (all of them when 0) and stops or completes it; the files
// it leaves are in the work directory. A stopped job saves `reserved` in its record (the fuzz
// target stops the resumed job after that many pixels).
void RunJob(const ComputeJob& start, unsigned pixels, std::uint16_t reserved = 0) {
    // The computation takes the host in its constructor and the host points back to the
    // computation, so the host is built first and gets its pointer before Start runs.
    HeadlessHost host;
    CComputation comp(host);
    host.comp = &comp;
    const std::string path = MakePath(fuzz::Sandbox::kWorkDrive, fuzz::Sandbox::kWorkDir,
                                      start.header.Name(), theImageExt);
    // The job never reads its reserved word; it only goes into the record that is saved.
    ComputeJob job = start;
    job.reserved = reserved;
    // A failed start ends the whole program with status 1, so callers go straight on to reading
    // the files without testing a result.
    if (!comp.Start(job, path)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    // The job going inactive ends the loop in both modes, so a pixel count above the image's size
    // is harmless and 0 means run to completion.
    for (unsigned i = 0; comp.Job().active && (pixels == 0 || i < pixels); ++i)
        comp.ComputeNextPixel();
    // Only a job that still has pixels left is ended here. One that completed is already inactive,
    // and callers that want a .CTX file must therefore ask for fewer pixels than the image has.
    if (comp.Job().active)
        comp.EndJob();
}

ColorRange Range(std::uint16_t style, std::int16_t length, ColorTriple start, ColorTriple end,
                 std::uint16_t dir = REDTOGREEN) {
    ColorRange r;
    r.style = style;
    r.length = length;
    r.dir = dir;
    r.start = start;
    r.end = end;
    return r;
}

// The range count is taken from the list, so the two cannot disagree. The list must fit the band's
// fixed array; the longest one used here has eight entries.
ColorBand Band(std::uint16_t start, std::vector<std::uint16_t> list, std::uint16_t width = 1,
               std::uint16_t offset = 0, std::uint16_t alternate = 0) {
    ColorBand b;
    b.start = start;
    b.width = width;
    b.offset = offset;
    b.nranges = static_cast<std::int16_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        b.ranges[i] = list[i];
    b.alternate = alternate;
    return b;
}

// Holds no counts: SetModel derives the numbers of ranges, bands and entries from the vectors. The
// name becomes the seed's file name in both the colour and the description corpus.
struct Model {
    const char* name;
    std::vector<ColorRange> ranges;
    std::vector<ColorBand> bands;
};

// Fills each slot of the table, used or not, so that the written file has defined content
// throughout. Ranges or bands beyond the table's maximum would be left out of the slots yet still
// counted, so a model must stay within both limits.
void SetModel(CColorTable& t, const Model& m) {
    for (int i = 0; i < CColorTable::kMaxRanges; ++i)
        t.Range(i) = i < static_cast<int>(m.ranges.size()) ? m.ranges[i] : ColorRange{};
    int entries = 0;
    // The entry count is the sum of the positive lengths; "main" gives 100 + 36 = 136. A length of
    // 0 or less adds nothing.
    for (const ColorRange& r : m.ranges)
        entries += r.length > 0 ? r.length : 0;
    // Unused bands start at 32767, above the start of any band in the models, and name range 0.
    for (int j = 0; j < CColorTable::kMaxBands; ++j)
        t.Band(j) = j < static_cast<int>(m.bands.size()) ? m.bands[j] : Band(32767, {0});
    t.SetNRanges(static_cast<std::int16_t>(m.ranges.size()));
    t.SetNBands(static_cast<std::int16_t>(m.bands.size()));
    t.SetNEntries(static_cast<std::uint16_t>(entries));
}

// Band lists hold indices into the same model's ranges, so a range may serve several bands, as
// ranges 0 and 1 do in "alternate". The name "main" must stay, because later steps read its seeds
// back by that name.
std::vector<Model> Models() {
    const ColorTriple red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0}, white{255, 255, 255},
        green{0, 255, 0};
    return {
        {"main", {Range(HIS, 100, red, blue), Range(RGBSYM, 36, black, white)}, {Band(0, {0, 1})}},
        {"alternate",
         {Range(RGB, 60, red, green), Range(HISSYM, 60, green, blue, REDTOBLUE),
          Range(PURE, 1, white, white)},
         {Band(0, {0, 1}, 2, 5, 1), Band(200, {2}), Band(400, {1, 0}, 3)}},
        {"four_bands",
         {Range(RGB, 30, black, red), Range(RGB, 30, red, white), Range(HIS, 40, blue, red),
          Range(RGBSYM, 20, green, black)},
         {Band(0, {0}), Band(50, {1, 2}), Band(120, {3}, 4), Band(900, {0, 1, 2, 3}, 1, 7, 1)}},
        {"eight_ranges",
         {Range(HIS, 29, red, blue), Range(HIS, 29, blue, green), Range(RGB, 29, green, red),
          Range(RGB, 29, red, black), Range(HISSYM, 29, black, white),
          Range(RGBSYM, 29, white, red), Range(PURE, 1, green, green), Range(RGB, 61, blue, white)},
         {Band(0, {0, 1, 2, 3, 4, 5, 6, 7})}},
    };
}

// Gives the DOS path the project's writers take. The name already carries its extension, hence the
// empty last argument; the same file is read back through the host path of the work directory.
std::string Work(const std::string& name) {
    return MakePath(fuzz::Sandbox::kWorkDrive, fuzz::Sandbox::kWorkDir, name, "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    // Made absolute before the sandbox is set up, so a later change of the current directory
    // cannot redirect the seeds.
    g_out = fs::absolute(argv[1]);
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    const fs::path work = box.WorkDir();

    // Images: finished, stopped part way, the smallest and the widest.
    struct ImageSeed {
        const char* name;
        unsigned width, height;
        std::uint16_t limit;
        unsigned pixels;
    };
    // A pixel count of 0 finishes the image. "PART" stops after 147 of 256 pixels, nine rows and
    // three pixels, which lies past the first block of eight rows and inside the second. "WIDE"
    // has 10240 pixels, above the 4096 up to which the image target also tries BMP export.
    const ImageSeed images[] = {
        {"FULL", 24, 20, 64, 0},
        {"PART", 16, 16, 200, 16 * 9 + 3},
        {"ONE", 1, 1, 10, 0},
        {"WIDE", 1280, 8, 16, 0},
    };
    for (const ImageSeed& s : images) {
        box.Reset();
        RunJob(MakeJob(s.width, s.height, s.limit, s.name, -2.0L, -1.25L, 0.5L, 1.25L), s.pixels);
        Seed("fuzz_image", s.name, Slurp(work / (std::string(s.name) + ".ZIM")));
    }

    // Context files, each followed by its image: stopped at the start, mid-block, after a block,
    // and a deep zoom.
    struct ContextSeed {
        const char* name;
        unsigned width, height;
        std::uint16_t limit;
        unsigned pixels;
        long double minX, minY, maxX, maxY;
        std::uint16_t stopAfter;  // 0: the resumed job runs to its end
    };
    // Each count is below width times height, so the job is still active when stopped and leaves a
    // context file. "BLOCK" stops after 80 pixels, exactly eight rows of 10; resumed for 85 more
    // it reaches 165, five pixels into the last, shorter block. "DEEP" has done 65 of 72 and stops
    // again after three.
    const ContextSeed contexts[] = {
        {"START", 20, 12, 100, 1, -2.0L, -1.25L, 0.5L, 1.25L, 0},
        {"MIDBLOCK", 20, 12, 100, 20 * 3 + 7, -2.0L, -1.25L, 0.5L, 1.25L, 37},
        {"BLOCK", 10, 19, 300, 10 * 8, -0.75L, 0.05L, -0.7L, 0.15L, 85},
        {"DEEP", 8, 9, 4000, 8 * 8 + 1, -0.7436447L, 0.1318252L, -0.7436437L, 0.1318262L, 3},
    };
    for (const ContextSeed& s : contexts) {
        box.Reset();
        RunJob(MakeJob(s.width, s.height, s.limit, s.name, s.minX, s.minY, s.maxX, s.maxY),
               s.pixels, s.stopAfter);
        // The context file must come first, because the target cuts the input at a fixed context
        // size and takes all that follows as the image.
        std::vector<char> bytes = Slurp(work / (std::string(s.name) + ".CTX"));
        Append(bytes, Slurp(work / (std::string(s.name) + ".ZIM")));
        Seed("fuzz_context", s.name, bytes);
        // The same context file alone: the target makes an image to fit it.
        Seed("fuzz_context", std::string(s.name) + "_ALONE",
             Slurp(work / (std::string(s.name) + ".CTX")));
    }

    // Colour files and descriptions of images coloured with them.
    const ComputeJob described = MakeJob(640, 480, 256, "MAIN", -2.0L, -1.125L, 1.0L, 1.125L);
    for (const Model& m : Models()) {
        box.Reset();
        CColorTable table;
        SetModel(table, m);
        const std::string clr = Work(std::string(m.name) + ".CLR");
        const std::string dsc = Work(std::string(m.name) + ".DSC");
        // The same image header serves each model, so these descriptions differ only in their
        // colours.
        if (!WriteColorFile(clr, table) || !WriteDescription(dsc, described.header, "MAIN", table))
            return 1;
        Seed("fuzz_color", m.name, Slurp(work / (std::string(m.name) + ".CLR")));
        Seed("fuzz_description", m.name, Slurp(work / (std::string(m.name) + ".DSC")));
    }

    // Foreign and hostile variants of the main files, at the edges the readers take liberally
    // (BOM, tabs, other line ends) or refuse (names, regions, bands and lengths outside the model,
    // no field line at all, a NUL, garbage after the last row).
    const std::vector<char> mainDsc = Slurp(g_out / "fuzz_description" / "main");
    const std::string dscText(mainDsc.begin(), mainDsc.end());
    // Where the line of a keyword starts, npos when there is none.
    const auto lineAt = [](const std::string& text, const std::string& keyword) {
        if (text.compare(0, keyword.size() + 1, keyword + " ") == 0)
            return std::size_t{0};
        const std::size_t at = text.find("\n" + keyword + " ");
        return at == std::string::npos ? at : at + 1;
    };
    // The newline itself is kept, and text without the keyword comes back unchanged.
    const auto replaceLine = [&](std::string text, const std::string& keyword,
                                 const std::string& line) {
        const std::size_t at = lineAt(text, keyword);
        return at == std::string::npos ? text : text.replace(at, text.find('\n', at) - at, line);
    };
    const auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
        // The search goes on after the inserted text. Turning "\n" into "\r\n" would otherwise
        // find the newline it had just inserted and never end.
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    // Needs a keyword that is present, as there is no test for npos. For a line "ULX -2.0" the
    // value starts four characters in, after the keyword and its space, and runs to the line's
    // end.
    const auto valueOf = [&](const std::string& keyword) {
        const std::size_t at = lineAt(dscText, keyword) + keyword.size() + 1;
        return dscText.substr(at, dscText.find('\n', at) - at);
    };
    // "inverted" swaps the two X values; both are read from the untouched text, so the first
    // replacement does not affect the second. "no_height" makes both Y values equal. "nul" passes
    // its length, 9 + 1 + 5 = 15, because a plain literal would end at the NUL.
    const std::pair<const char*, std::string> descriptions[] = {
        {"bom", "\xEF\xBB\xBF" + dscText},
        {"tabs", replaceAll(dscText, " ", "\t")},
        {"cr", replaceAll(dscText, "\n", "\r")},
        {"crlf", replaceAll(dscText, "\n", "\r\n")},
        {"spaced_name", replaceLine(dscText, "IMAGEDESC", "IMAGEDESC my image")},
        {"inverted", replaceLine(replaceLine(dscText, "ULX", "ULX " + valueOf("LRX")), "LRX",
                                 "LRX " + valueOf("ULX"))},
        {"no_height", replaceLine(dscText, "ULY", "ULY " + valueOf("LRY"))},
        {"band_list", replaceLine(dscText, "BAND", "BAND 0 255 1 0 (0,9) CONCATENATE")},
        {"band_list_wide",
         replaceLine(dscText, "BAND", "BAND 0 255 1 0 (99,65535,-1) CONCATENATE")},
        {"negative_range",
         replaceLine(dscText, "RANGE", "RANGE 0 -5 HIS REDTOGREEN (255,0,0)-(0,0,255)")},
        {"long_range",
         replaceLine(dscText, "RANGE", "RANGE 0 40000 HIS REDTOGREEN (255,0,0)-(0,0,255)")},
        {"nul", replaceLine(dscText, "IMAGEDESC", std::string("IMAGEDESC MA\0IN", 15))},
        {"notes", "Things to do\n- buy milk\n- look at the Mandelbrot set\n"},
    };
    for (const auto& [name, text] : descriptions)
        Seed("fuzz_description", std::string("hostile_") + name, {text.begin(), text.end()});

    // Ranges of length 0 or less, as files of older programs hold them: purged on loading.
    for (const auto& [name, length] :
         {std::pair<const char*, std::int16_t>{"zero_length", 0}, {"negative_length", -5}}) {
        std::vector<char> bytes = Slurp(g_out / "fuzz_color" / "main");
        // Points at the length of the second range: one whole record past the first, then two
        // bytes into it. The "main" model has two ranges, so the record is in use.
        const std::size_t at = CColorTable::kRangesOffset + ColorRange::kSize + 2;
        // The low byte goes first: -5 is 0xFFFB as 16 bits and is stored as FB, FF.
        bytes[at] = static_cast<char>(static_cast<std::uint16_t>(length) & 0xFF);
        bytes[at + 1] = static_cast<char>(static_cast<std::uint16_t>(length) >> 8);
        Seed("fuzz_color", name, bytes);
    }

    // An image with garbage after its last row, and one cut inside its header.
    std::vector<char> full = Slurp(g_out / "fuzz_image" / "FULL");
    std::vector<char> longer = full;
    Append(longer, {'j', 'u', 'n', 'k', '\0', '\1', '\2'});
    Seed("fuzz_image", "GARBAGE_AFTER", longer);
    Seed("fuzz_image", "CUT_HEADER", {full.begin(), full.begin() + 100});

    // Profiles as the program writes them, one with CRLF lines kept by the writer.
    box.Reset();
    const fs::path ini = box.ConfigDir() / "zelto.ini";
    platform::WritePrivateProfileString("Settings", "ImageDrive", "C:", "zelto.ini");
    platform::WritePrivateProfileString("Settings", "ImageDir", "\\ZELTO", "zelto.ini");
    platform::WritePrivateProfileString("Display", "type", "direct", "zelto.ini");
    platform::WritePrivateProfileString("Compute", "checkpoint", "60", "zelto.ini");
    platform::WritePrivateProfileString("Drives", "D", "~/fractals", "zelto.ini");
    Seed("fuzz_profile", "settings", Slurp(ini));
    box.Reset();
    // The stream is a temporary, closed at the end of this statement, so the line is on disk
    // before the profile writer opens the file.
    std::ofstream(ini, std::ios::binary) << "; written on another machine\r\n";
    platform::WritePrivateProfileString("Compute", "threads", "4", "zelto.ini");
    platform::WritePrivateProfileString("Compute", "checkpoint", "0", "zelto.ini");
    Seed("fuzz_profile", "crlf", Slurp(ini));

    // Drive tables, then DOS paths composed as the program composes them.
    const std::vector<std::string> paths = {
        MakePath("C:", "\\ZELTO", "MAIN", theImageExt),
        MakePath("c:", "\\zelto\\", "main", theColorExt),
        MakePath("D:", "..\\..\\", "X", theContextExt),
        MakePath("", "ZELTO\\SUB", "*", theContextExt),
        MakePath("C:", "", "MAIN", theImageExt),
        MakePath("Z:", "\\tmp\\", "ZELTO", "$CT"),
        "C:\\ZELTO\\..\\..\\..\\ZELTO",
    };
    struct DriveSeed {
        const char* name;
        std::vector<std::pair<const char*, const char*>> drives;
    };
    // Letters appear with and without a colon and in both cases. "defaults" writes no key, so its
    // profile part is whatever the reset leaves.
    const DriveSeed drives[] = {
        {"defaults", {}},
        {"home", {{"D", "~/fractals"}, {"e:", "/tmp"}}},
        {"remove", {{"Z", ""}, {"C", "~/"}}},
    };
    for (const DriveSeed& d : drives) {
        box.Reset();
        for (const auto& [letter, root] : d.drives)
            platform::WritePrivateProfileString("Drives", letter, root, "zelto.ini");
        std::vector<char> bytes = Slurp(ini);
        // The target splits its input at the first NUL, so the profile text before it must hold
        // none. The seven paths that follow, one per line, stay below the 16 it reads.
        bytes.push_back('\0');
        for (const std::string& p : paths) {
            bytes.insert(bytes.end(), p.begin(), p.end());
            bytes.push_back('\n');
        }
        Seed("fuzz_dos_path", d.name, bytes);
    }
    return 0;
}
