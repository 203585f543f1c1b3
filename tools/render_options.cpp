/*
 * Turns the command-line arguments into a ParsedArgs and builds the help and version texts. One
 * pass from left to right checks each option's own value and stores it; the checks after the loop
 * then refuse combinations, which have to wait because options and files may come in any order.
 * The first error ends the parse and is returned as text for the caller to print. Nothing here
 * writes output or opens a file.
 */
#include "tools/render_options.h"

#include <charconv>
#include <climits>
#include <optional>

#ifndef ZELTO_VERSION
// The fallback is a string literal, and a definition from the build has to be usable the same way,
// since RenderVersion appends it to a std::string.
#define ZELTO_VERSION "unknown"
#endif

namespace {

// Digits only: no sign, no blanks, no wrap-around of a number too large.
std::optional<unsigned> WholeNumber(const std::string& text, unsigned min, unsigned max) {
    // For an unsigned type from_chars accepts no minus sign, and it skips neither blanks nor a
    // plus. Leading zeros pass: "007" gives 7.
    unsigned n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // Each test catches a different input. For "12x" the conversion succeeds with 12 but ptr stops
    // at the x, short of end. For a number too large for unsigned, ec is set and n stays 0, which
    // the range test alone would accept wherever min is 0.
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || ptr != end ||
        n < min || n > max)
        return std::nullopt;
    return n;
}

}  // namespace

ParsedArgs ParseRenderArgs(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    RenderOptions& o = parsed.options;
    // Records the error and hands back a copy of parsed, so that "return usage(...)" both reports
    // and ends the parse in one statement. Options stored before the error remain in the result.
    auto usage = [&](std::string error) {
        parsed.action = ParsedArgs::Action::kUsageError;
        parsed.error = std::move(error);
        return parsed;
    };
    bool optionsEnded = false;
    bool framePrefixGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" are shorter than two characters and so count as file
        // names. After "--" everything does, which is how a file whose name starts with a dash can
        // be given.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" or "--name value" for the options that take a value.
        std::string key = a, value;
        bool hasValue = false;
        // Only the first '=' splits, so "--image-dir=a=b" gives the value "a=b". With
        // "--image-dir=" hasValue is true and the value empty, and each option decides whether it
        // accepts that.
        if (const auto eq = a.find('='); eq != std::string::npos) {
            key = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        // Without an '=' this takes the next argument and advances i, so the loop does not see
        // that argument again. It is taken even when it starts with a dash: "--image-dir --png"
        // names the directory "--png". Call it once per option, as a second call would swallow
        // another argument.
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        if (key == "--image-dir") {
            if (!takeValue() || value.empty())
                return usage("--image-dir needs a directory");
            o.imageDir = value;
        } else if (key == "--threads" || key == "--checkpoint") {
            const bool threads = key == "--threads";
            // A missing value and a malformed one both end as nullopt and give the same message.
            // Zero is refused for threads but accepted for the checkpoint, where it means never.
            const std::optional<unsigned> n =
                takeValue() ? WholeNumber(value, threads ? 1 : 0, threads ? 256 : UINT_MAX)
                            : std::nullopt;
            if (!n) {
                return usage(threads ? "--threads needs a whole number from 1 to 256"
                                     : "--checkpoint needs a whole number of seconds (0: never)");
            }
            if (threads)
                o.threads = *n;
            else
                o.checkpoint = *n;
        } else if (key == "--rows") {
            // The value must be taken before the slash is looked for, because with "--rows 2/8" it
            // is still empty until then.
            const bool given = takeValue();
            const std::size_t slash = value.find('/');
            const std::optional<unsigned> count =
                given && slash != std::string::npos
                    ? WholeNumber(value.substr(slash + 1), 1, kMaxBands)
                    : std::nullopt;
            // The count is parsed first because it limits the index: "2/8" gives count 8 and then
            // allows 0 to 7, so "8/8" fails. The minimum of 1 for the count keeps *count - 1 from
            // wrapping round to a huge limit.
            const std::optional<unsigned> index =
                count ? WholeNumber(value.substr(0, slash), 0, *count - 1) : std::nullopt;
            if (!index)
                return usage("--rows needs I/N: band I of N bands of rows (I below N, N at most " +
                             std::to_string(kMaxBands) + ")");
            o.rowsIndex = *index;
            o.rowsCount = *count;
        } else if (key == "--join") {
            const std::optional<unsigned> n =
                takeValue() ? WholeNumber(value, 1, kMaxBands) : std::nullopt;
            if (!n)
                return usage("--join needs the number of bands, from 1 to " +
                             std::to_string(kMaxBands));
            o.joinCount = *n;
        } else if (key == "--supersample") {
            const std::optional<unsigned> n = takeValue() ? WholeNumber(value, 2, 8) : std::nullopt;
            if (!n)
                return usage("--supersample needs a whole number from 2 to 8");
            o.supersample = *n;
        } else if (key == "--verify") {
            // The upper limit is 1073741824 pixels.
            const auto n = takeValue() ? WholeNumber(value, 0, 1u << 30) : std::nullopt;
            if (!n)
                return usage("--verify needs a number of pixels (0: only the recomputed ones)");
            o.verify = *n;
            // Zero is a valid number here, so the value alone could not tell "--verify 0" from a
            // command without the option.
            o.verifyGiven = true;
        } else if (key == "--zoom-frames") {
            const std::optional<unsigned> n =
                takeValue() ? WholeNumber(value, 2, kMaxFrames) : std::nullopt;
            if (!n) {
                return usage("--zoom-frames needs a number of frames from 2 to " +
                             std::to_string(kMaxFrames));
            }
            o.zoomFrames = *n;
        } else if (key == "--frame-prefix") {
            if (!takeValue())
                return usage("--frame-prefix needs a prefix");
            o.framePrefix = value;
            // Only a to z change, whatever the locale; other characters stay as they are and are
            // judged by the check after the loop, which therefore sees the capitals.
            for (char& c : o.framePrefix)
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            // Kept apart from the text because "--frame-prefix=" gives an empty prefix, which must
            // still count as given in the checks below.
            framePrefixGiven = true;
        } else if (key == "--shard") {
            // The assignment inside the condition stores the result and tests it at once. Whether
            // a shard makes sense without a zoom is decided after the loop.
            if (!takeValue() || !(o.shard = ParseShard(value)))
                return usage("--shard needs I/N: the frames k with k mod N = I (I below N)");
        } else if (hasValue) {
            // The branches above take values and those below are plain switches, so the order
            // matters: "--png=1" is refused here instead of being read as "--png". A new option
            // with a value belongs above this branch.
            return usage("option " + key + " takes no value");
        } else if (key == "--bmp") {
            o.bmp8 = true;
        } else if (key == "--bmp24") {
            o.bmp24 = true;
        } else if (key == "--png") {
            o.png8 = true;
        } else if (key == "--png24") {
            o.png24 = true;
        } else if (key == "--png16") {
            o.png16 = true;
        } else if (key == "--smooth") {
            o.smooth = true;
        } else if (key == "--resume") {
            o.resume = true;
        } else if (key == "--overwrite") {
            o.overwrite = true;
        } else if (key == "--deep") {
            o.deep = true;
        } else if (key == "--quiet" || key == "-q") {
            o.quiet = true;
        } else if (key == "--help" || key == "-h") {
            // Returns at once, so what follows is not examined: "--help --bogus" shows the help,
            // while "--bogus --help" is a usage error. The checks on combinations are skipped too.
            parsed.action = ParsedArgs::Action::kHelp;
            return parsed;
        } else if (key == "--version") {
            parsed.action = ParsedArgs::Action::kVersion;
            return parsed;
        } else {
            return usage("unknown option " + key);
        }
    }
    // The option accepts no less than 2, so zero can stand for no zoom.
    if (o.zoomFrames) {
        if (o.files.size() != 2)
            return usage("--zoom-frames needs two description files: FROM.DSC TO.DSC");
        // The zoom continues its own stopped frames; other contexts belong to other work.
        if (o.resume)
            return usage("--resume does not go with --zoom-frames, which continues its frames");
        // This waits until after the loop because the permitted length depends on the number of
        // frames, and "--zoom-frames" may come after the prefix. A prefix that was not given is
        // not checked here.
        if (framePrefixGiven && !IsValidFramePrefix(o.framePrefix, o.zoomFrames)) {
            return usage(
                "--frame-prefix must be letters, digits, '_' or '-', short enough that "
                "the prefix and the frame number make at most 11 characters");
        }
    } else if (framePrefixGiven || o.shard) {
        return usage("--frame-prefix and --shard go with --zoom-frames");
    }
    // The counts are tested, not the index: "--rows 0/4" has index 0 and is still a band, while a
    // count that was given is at least 1.
    if (o.rowsCount || o.joinCount) {
        if (o.rowsCount && o.joinCount)
            return usage("--rows and --join are two steps: run the bands, then join them");
        if (o.files.size() != 1 || o.zoomFrames || o.resume)
            return usage(
                "--rows and --join take one description file (no --zoom-frames, no "
                "--resume)");
        // This runs before supersampling switches on png24 further down. In the other order
        // "--rows 0/4 --supersample 2" would be refused for a picture the user never asked for.
        if (o.rowsCount && (o.bmp8 || o.bmp24 || o.png8 || o.png24 || o.png16 || o.smooth))
            return usage("a band makes no picture: ask for the pictures with --join");
    }
    if (o.supersample > 1) {
        // Samples average only as colours: the pictures of palette indices cannot hold them.
        if (o.bmp8 || o.bmp24 || o.png8)
            return usage(
                "--supersample writes its picture as the RGB PNG: use --png24, not "
                "--bmp, --bmp24 or --png");
        if (o.zoomFrames)
            return usage("--supersample does not go with --zoom-frames");
        // Set here so that the code using the options sees an ordinary request for the RGB PNG,
        // whether or not "--png24" was typed. "--png16" and "--smooth" may be combined with it.
        o.png24 = true;
    }
    // With "--resume" an empty list is valid, since the stopped computations in the image
    // directory are work enough. The zoom and band forms have already had their file counts
    // checked.
    if (o.files.empty() && !o.resume)
        return usage("no description file given");
    // The action is not assigned on this path: it keeps the value ParsedArgs starts with, which
    // the caller must be able to read as a run.
    return parsed;
}

// The limits in this text, such as 2 to 8 for "--supersample", are written out by hand. They must
// be changed together with the ranges in ParseRenderArgs, and the exit statuses together with the
// kExit constants. The text ends with its own newline.
std::string RenderUsage() {
    return "Usage: zelto-render [options] FILE.DSC|PICTURE.png...\n"
           "       zelto-render [options] --resume [FILE.DSC|PICTURE.png...]\n"
           "       zelto-render [options] --zoom-frames N FROM.DSC TO.DSC\n"
           "       zelto-render [options] --rows I/N FILE.DSC\n"
           "       zelto-render [options] --join N FILE.DSC\n"
           "Computes the images of description files, one after another, as Compute\n"
           "Description does, into the image directory: NAME.ZIM and NAME.CLR. A PNG that\n"
           "Zelto wrote stands for the description it carries.\n"
           "\n"
           "Options:\n"
           "  --image-dir DIR  the image directory, a host directory (default: the image\n"
           "                   directory of zelto.ini; MAIN.ZIM there gives missing fields)\n"
           "  --bmp            also write NAME.bmp, 8 bits per pixel, as a palette display\n"
           "                   shows the image\n"
           "  --bmp24          also write the 24-bit file (NAME.bmp, or NAME-24.bmp with --bmp)\n"
           "  --png            also write NAME.png, 8-bit indexed with the colours of --bmp;\n"
           "                   every PNG carries the description that computes it again\n"
           "  --png24          also write the RGB file (NAME.png, or NAME-24.png with --png)\n"
           "  --png16          also write NAME-16.png, the counts as 16-bit grey levels, for\n"
           "                   colouring and compositing tools (with --smooth also NAME-16s.png,\n"
           "                   the smooth values scaled to the image's range of counts)\n"
           "  --supersample N  anti-aliased: compute NAME.ZIM N times as wide and high (N from\n"
           "                   2 to 8) and write NAME.png (implied), each pixel the average of\n"
           "                   its N x N samples' colours in linear light\n"
           "  --rows I/N       only band I of N bands of the image's rows, into NAME-IofN.ZRP;\n"
           "                   a complete band is kept, a stopped one continued (in a Slurm\n"
           "                   array: scripts/slurm/rows.sbatch)\n"
           "  --join N         the image (and its pictures) from its N bands' part files, the\n"
           "                   same bytes one process writes\n"
           "  --smooth         also write NAME.ZSM, a continuous escape value per pixel, and\n"
           "                   blend the 24-bit pictures' colours between neighbouring counts\n"
           "                   by it, so that no bands show\n"
           "  --resume         first continue the computations stopped in the image directory\n"
           "  --overwrite      replace an existing image of another region, depth or size\n"
           "                   (default: keep it and fail)\n"
           "  --threads N      compute on N threads (default: [Compute] threads= of zelto.ini,\n"
           "                   else one per core); the images are the same on any number\n"
           "  --checkpoint S   save a running image every S seconds (0: never;\n"
           "                   default: [Compute] checkpoint= of zelto.ini, else 60)\n"
           "  --zoom-frames N  with FROM.DSC TO.DSC: the N frames of a zoom from FROM's region\n"
           "                   to TO's, each PFX0000.ZIM, ... with its description PFXkkkk.DSC;\n"
           "                   complete frames are skipped, stopped ones continued\n"
           "  --frame-prefix PFX  the frames' names (default: the start of FROM's name)\n"
           "  --shard I/N      only the frames k with k mod N = I (default: the task of a Slurm\n"
           "                   job array, from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT)\n"
           "  --deep           compute in deep mode (arbitrary precision, the direct\n"
           "                   computation's counts) also where 80-bit numbers would do;\n"
           "                   regions past their reach are computed in deep mode anyway\n"
           "  --verify K       after each deep image, compute K pixels spread over it and\n"
           "                   every pixel deep mode recomputed directly in MPFR, print how\n"
           "                   many match; exit status 1 when any does not\n"
           "  -q, --quiet      no progress output\n"
           "  -h, --help       show this help\n"
           "      --version    show the version\n"
           "\n"
           "An image already complete from the same description is kept, not computed again.\n"
           "SIGINT or SIGTERM stops the running image and saves its context: the same command\n"
           "run again (or --resume) continues it.\n"
           "Exit status: 0 all computed, 1 a file failed, 2 usage error, 130 interrupted.\n";
}

std::string RenderVersion() {
    // The first literal is made a std::string because two string literals cannot be added with +.
    // Without a version from the build the line reads "zelto-render unknown".
    return std::string("zelto-render ") + ZELTO_VERSION + "\n";
}
