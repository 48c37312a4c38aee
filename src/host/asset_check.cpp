/*
 * Judges each listed picture by its first and last eight bytes, without decoding what lies
 * between. PictureProblem returns the wording for the log, with an empty string meaning no
 * problem, and CheckPictures turns each problem into a report of its own.
 */
#include "host/asset_check.h"

#include <cstring>
#include <fstream>

#include "host/mod_folder.h"
#include "settings/load_report.h"

namespace {

// Inside the mod folder's "assets/".
const char* const PICTURES[] = {
    "blip.png",
    "map/circle.png",
    "map/big_circle.png",
    "map/police_dep.png",
    "widgets/widget_vest.png",
    "widgets/widget_pullover.png",
    "widgets/widget_radio.png",
    "widgets/widget_frisk_car.png",
    "rg.png",
    "cnh.png",
};

const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The last chunk's type and check sum: the picture is whole.
const unsigned char PNG_END[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

}  // namespace

std::string AssetCheck::PictureProblem(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return "not found, nothing is drawn in its place";
    unsigned char start[sizeof PNG_SIGNATURE] = {};
    file.read(reinterpret_cast<char*>(start), sizeof start);
    // A short read sets the stream's fail state, but gcount still tells how much came in: 0 bytes
    // is an empty file, 5 bytes falls to the next test.
    if (file.gcount() == 0) return "empty, nothing is drawn in its place";
    if (file.gcount() < static_cast<std::streamsize>(sizeof start) ||
        std::memcmp(start, PNG_SIGNATURE, sizeof start) != 0) {
        return "not a PNG picture, it may show as nothing";
    }
    unsigned char end[sizeof PNG_END] = {};
    // At least eight bytes exist by now, so the seek stays inside the file. The size is made
    // signed before it is negated; an unsigned one would wrap to a huge offset.
    file.seekg(-static_cast<std::streamoff>(sizeof end), std::ios::end);
    file.read(reinterpret_cast<char*>(end), sizeof end);
    // A failed seek or read also lands here, before the buffer is trusted.
    if (!file || std::memcmp(end, PNG_END, sizeof end) != 0)
        return "cut short (no end of picture), it may show in part";
    return "";
}

void AssetCheck::CheckPictures() {
    for (const char* picture : PICTURES) {
        const std::string path = GetModAssetPath(picture);
        const std::string problem = PictureProblem(path);
        // A bad picture does not end the loop, so one run names all the faulty files.
        if (problem.empty()) continue;
        LoadReport report(path);
        report.Add(problem);
        report.Log();
    }
}
