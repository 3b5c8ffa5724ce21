/*
 * Turns the command line into a LaunchOptions and holds the help text that describes it. Parse
 * works in two passes: a loop reads the arguments left to right, checks each value by itself and
 * stores it, then a run of tests refuses combinations that make no sense together. The combination
 * tests wait until the loop is done because options may come in any order. The first problem found
 * ends the parse with a one-line message; no message means the options can be used.
 */
#include "app/LaunchOptions.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/Scenario.h"

namespace cellkeep::app {

namespace {
// True only when the whole string is one decimal number that fits 64 bits. from_chars skips no
// spaces and takes no plus sign, so " 5" and "+5" fail, as does an empty string. "12x" stops
// before the x, so p is not at the end and the result is false, yet out already holds 12: callers
// must test the result before they use the number.
bool ParseInt(const std::string& s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
} // namespace

// One string literal joined from adjacent pieces, so the pointer stays valid for the whole program
// and must not be freed. Limits and defaults are typed in as text here, while the error messages
// for --frames and --bench-frames build theirs from Scenario::MAX_RUN_FRAMES. A changed limit has
// to be edited here by hand.
const char* LaunchOptions::Usage() {
    return "usage: cellkeep [--help] [--version]\n"
           "       cellkeep [--assets DIR]... [--data-dir DIR | --memory-store] [--seed N] [--scene NAME]\n"
           "                [--screen WxH] [--record FILE] [--antialias MODE]\n"
           "       cellkeep --screenshot FILE [--frames N] [--scenario FILE] [--screen WxH] [other run "
           "options]\n"
           "       cellkeep --bench-frames N [--screen WxH]\n"
           "       cellkeep --headless [--assets DIR]... [--data-dir DIR | --memory-store] [--seed N]\n"
           "                [--dt S] [--scenario FILE] [--trace FILE|-] [--frames N] [--scene NAME]\n"
           "                [--screen WxH] [--record FILE]\n"
           "       cellkeep --headless --replay-check FILE [--assets DIR]... [--trace FILE|-]\n"
           "       cellkeep --check-data [--assets DIR]...\n"
           "       cellkeep --headless --autoplay [--strategy NAME] [--levels A-B|N] [--scenario FILE]\n"
           "                [run options]\n"
           "\n"
           "  --headless       run without a window at a fixed frame time, as fast as possible\n"
           "  --check-data     load every asset, template and scene and report what the game cannot use\n"
           "  --assets DIR     an asset folder laid over the built-in one (may repeat; later wins)\n"
           "  --data-dir DIR   where the progress store lives (headless default: in memory)\n"
           "  --memory-store   keep the progress store in memory (the headless default)\n"
           "  --seed N         seed of the game's random generator (default 1)\n"
           "  --dt S           frame time in seconds, 0.0001 to 1 (default 1/60)\n"
           "  --scenario FILE  scripted steps (see docs/headless.md)\n"
           "  --trace FILE|-   write game events as JSON lines to FILE or standard output\n"
           "  --frames N       frames to run after the scenario or the start, at most 5184000 (default\n"
           "                   600 without a scenario)\n"
           "  --scene NAME     the scene to start in (default: the settings' start scene)\n"
           "  --screen WxH     screen size in pixels (headless default 1080x1920; the window's 540x960)\n"
           "  --record FILE    write the run as a scenario that replays it (window, screenshot, headless)\n"
           "  --replay-check FILE  replay a recording; exit 0 when its events and final snapshot match,\n"
           "                   1 naming the first frame and event that differ\n"
           "  --autoplay       a bot plays from the menu: buys, merges, starts each level, buys upgrades\n"
           "                   between levels, and prints one JSON line per level\n"
           "  --strategy NAME  the bot's way of playing, weakest first: idle, buyer, naive, casual, good\n"
           "                   (default good)\n"
           "  --levels A-B|N   the levels the bot plays, counted from 1 (default: the whole list)\n"
           "                   with --autoplay, a scenario gives only the starting store values\n"
           "\n"
           "  without --headless the game opens a resizable window (the data folder holds the progress)\n"
           "  --screenshot FILE  draw the frames of a run as --headless would run them (scenario, --dt,\n"
           "                   --frames) and write the last picture to FILE as a PNG\n"
           "  --bench-frames N  level 1 in play with 40 towers and 300 enemies: print frame times, memory\n"
           "  --antialias MODE  smoothing of the world's edges: auto (multisample on a graphics\n"
           "                   processor, filter on a software renderer), off, filter, multisample\n"
           "\n"
           "keys in the window:\n"
           "  Esc, P           pause or resume (the pause screen also restarts or goes to the menu)\n"
           "  Tab              game speed 1x / 2x\n"
           "  F5               save the recording of this run to the data folder\n"
           "  M, N             music on / off, sound on / off (the stored switches)\n"
           "  F11              full screen\n"
           "  Ctrl+Q           quit\n";
}

// Returns nothing on success, otherwise the message to show. Fields whose option is absent keep
// what the caller put in out. On an error out may be partly filled, since each value is stored as
// soon as it passes its own check.
std::optional<std::string> LaunchOptions::Parse(int argc, const char* const* argv, LaunchOptions& out) {
    // Names of the options seen so far. It catches repeats in the loop and later tells the
    // --check-data test what else was typed.
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only --assets may repeat: a second value of any other option would silently replace the first.
        if (arg.rfind("--", 0) == 0 && arg != "--assets" && !given.insert(arg).second) {
            return arg + " is given twice";
        }
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read the value as an option. The argument is taken as it stands, which lets --trace
        // accept a lone "-". With nothing left it returns false and v stays empty.
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= argc) {
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // The loop goes on after this, so a bad argument further along still gives an error
            // message.
            out.Help = true;
        } else if (arg == "--version") {
            out.Version = true;
        } else if (arg == "--headless") {
            out.Headless = true;
        } else if (arg == "--check-data") {
            out.CheckData = true;
        } else if (arg == "--memory-store") {
            out.MemoryStore = true;
        } else if (arg == "--assets") {
            if (!value(v)) {
                return "--assets needs a folder";
            }
            // Order is kept, because a later folder wins over an earlier one.
            out.AssetDirs.push_back(v);
        } else if (arg == "--data-dir") {
            if (!value(v)) {
                return "--data-dir needs a folder";
            }
            out.DataDir = v;
        } else if (arg == "--seed") {
            int64_t n;
            // The tests run left to right, so n is read only after ParseInt has set it. Negative
            // numbers must be refused before the cast below, which would turn -1 into the largest
            // unsigned value.
            if (!value(v) || !ParseInt(v, n) || n < 0) {
                return "--seed needs a whole number from 0 to 9223372036854775807";
            }
            out.Seed = uint64_t(n);
            out.SeedGiven = true;
        } else if (arg == "--dt") {
            char* end = nullptr;
            if (!value(v)) {
                return "--dt needs seconds";
            }
            // strtod leaves end at the first character it could not use: for "0.5s" that is the s,
            // for "abc" the start of the string, and both are refused.
            const double dt = std::strtod(v.c_str(), &end);
            // Written as a negated >= so that "nan" is refused too: each comparison with NaN is
            // false, so dt < MIN_DT would let it through.
            if (end == v.c_str() || *end != '\0' || !(dt >= Scenario::MIN_DT) || dt > 1 ||
                !std::isfinite(dt)) {
                return "--dt needs seconds from 0.0001 to 1, not '" + v + "'";
            }
            out.Dt = dt;
            out.DtGiven = true;
        } else if (arg == "--scenario") {
            if (!value(v)) {
                return "--scenario needs a file";
            }
            out.ScenarioFile = v;
        } else if (arg == "--trace") {
            if (!value(v)) {
                return "--trace needs a file or -";
            }
            out.TraceFile = v;
        } else if (arg == "--frames") {
            int64_t n;
            // Zero is allowed here, while --bench-frames starts at 1.
            if (!value(v) || !ParseInt(v, n) || n < 0 || n > Scenario::MAX_RUN_FRAMES) {
                return "--frames needs a whole number from 0 to " + std::to_string(Scenario::MAX_RUN_FRAMES);
            }
            out.Frames = n;
        } else if (arg == "--scene") {
            if (!value(v)) {
                return "--scene needs a scene name";
            }
            out.Scene = v;
        } else if (arg == "--screen") {
            int w = 0, h = 0;
            char x = 0;
            // "1080x1920" gives w = 1080, x = 'x', h = 1920. "1080*1920" also yields three values,
            // so the separator needs its own test. The numbers are looked at only when all three
            // were read.
            if (!value(v) || std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 16 ||
                h < 16 || w > 16384 || h > 16384) {
                return "--screen needs WxH in pixels, each 16 to 16384, for example 1080x1920";
            }
            out.Screen = {w, h};
            out.ScreenGiven = true;
        } else if (arg == "--record") {
            if (!value(v) || v.empty()) {
                return "--record needs a file";
            }
            out.RecordFile = v;
        } else if (arg == "--replay-check") {
            if (!value(v) || v.empty()) {
                return "--replay-check needs a recording";
            }
            out.ReplayCheckFile = v;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) {
                return "--screenshot needs a file";
            }
            out.ScreenshotFile = v;
        } else if (arg == "--bench-frames") {
            int64_t n;
            if (!value(v) || !ParseInt(v, n) || n < 1 || n > Scenario::MAX_RUN_FRAMES) {
                return "--bench-frames needs a whole number from 1 to " +
                       std::to_string(Scenario::MAX_RUN_FRAMES);
            }
            out.BenchFrames = n;
        } else if (arg == "--antialias") {
            if (!value(v) || (v != "auto" && v != "off" && v != "filter" && v != "multisample")) {
                return "--antialias needs auto, off, filter or multisample";
            }
            out.Antialias = v;
        } else if (arg == "--autoplay") {
            out.Autoplay = true;
        } else if (arg == "--strategy") {
            if (!value(v) || v.empty()) {
                return "--strategy needs a name";
            }
            // The name is not compared with the known strategies here; only an empty one is
            // refused.
            out.Strategy = v;
            out.StrategyGiven = true;
        } else if (arg == "--levels") {
            // A-B, or N for the one level N-N.
            int64_t a = 0, b = 0;
            bool ok = value(v);
            // "1-30" splits at index 1 into 1 and 30. The first dash decides, so "-5" has an empty
            // left half, which ParseInt refuses, and "3-" fails on its right half.
            const size_t dash = v.find('-');
            if (ok && dash == std::string::npos) {
                ok = ParseInt(v, a);
                b = a;
            } else if (ok) {
                ok = ParseInt(v.substr(0, dash), a) && ParseInt(v.substr(dash + 1), b);
            }
            // Together the tests give 1 <= a <= b <= 100000, so both numbers fit the 32-bit casts
            // below.
            if (!ok || a < 1 || b < a || b > 100000) {
                return "--levels needs A-B or N with 1 <= A <= B, for example 1-30 or 3";
            }
            out.FirstLevel = int32_t(a);
            out.LastLevel = int32_t(b);
            out.LevelsGiven = true;
        } else {
            return "unknown argument '" + arg + "'";
        }
    }
    if (out.CheckData) {
        // The check reads the asset folders only; anything else would be ignored without a word.
        for (const std::string& arg : given) {
            if (arg != "--check-data" && arg != "--help" && arg != "--version") {
                return arg + " does not go with --check-data (it takes only --assets)";
            }
        }
    }
    if (out.Headless && (out.ScreenshotFile || out.BenchFrames)) {
        return std::string(out.ScreenshotFile ? "--screenshot" : "--bench-frames") +
               " draws in a window and cannot go with --headless";
    }
    if (out.ScreenshotFile && out.BenchFrames) {
        return "--screenshot and --bench-frames exclude each other";
    }
    // A screenshot or bench run has already been refused with --headless, so this also keeps the
    // bot out of both.
    if (out.Autoplay && !out.Headless) {
        return "--autoplay runs with --headless";
    }
    if (out.ReplayCheckFile) {
        if (!out.Headless) {
            return "--replay-check runs with --headless";
        }
        if (out.ScenarioFile || out.Autoplay || out.RecordFile) {
            return "--replay-check plays its recording: it cannot go with --scenario, --autoplay or --record";
        }
        if (out.DataDir) {
            return "--replay-check replays in memory: it cannot go with --data-dir";
        }
    }
    if (out.RecordFile && (out.Autoplay || out.BenchFrames)) {
        // Autoplay and the bench cannot both be set by now, since one needs --headless and the
        // other excludes it, so the message names the real conflict.
        return out.Autoplay
                   ? "--record cannot go with --autoplay (the bot changes the level list directly, not "
                     "through input)"
                   : "--record cannot go with --bench-frames (the bench builds its level directly)";
    }
    // The Given flags are needed because the strategy has a default: the value alone would not
    // show whether the user typed it.
    if ((out.StrategyGiven || out.LevelsGiven) && !out.Autoplay) {
        return std::string(out.StrategyGiven ? "--strategy" : "--levels") +
               " is for the bot: add --headless --autoplay";
    }
    // An overlay folder that is not there would lay nothing over the built-in assets, silently.
    for (const auto& dir : out.AssetDirs) {
        // With an error code these calls do not throw. A path that cannot be examined counts as
        // absent and gets the message below. Existence is tested first so that a plain file gets
        // its own message.
        std::error_code ec;
        if (!std::filesystem::exists(dir, ec)) {
            return "--assets " + dir + ": no such folder";
        }
        if (!std::filesystem::is_directory(dir, ec)) {
            return "--assets " + dir + ": not a folder";
        }
    }
    if (out.DataDir && out.MemoryStore) {
        return "--data-dir and --memory-store exclude each other";
    }
    return std::nullopt;
}

} // namespace cellkeep::app
