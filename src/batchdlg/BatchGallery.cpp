/*
 * Builds a made-up night of small FITS frames on disk and hands out their paths.
 * GalleryNightFrames runs MakeNight at each call, which makes the folders and has WriteFrame fill
 * in the files that are not there; AddGalleryNightFrames puts the lights into a list.
 */
#include "BatchGallery.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "ListTarget.h"
#include "VelImage.h"
#include "VelImageIO.h"

namespace {

bool WriteFrame(const QString& path, float level)
{
    // A file already there counts as written, whatever it holds, so repeated calls cost only the
    // check.
    if (QFileInfo::exists(path)) return true;
    CVelImage frame(-32, 64, 48, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 48; ++y) {
        float* row = frame.GetRowAdr(y, 0);
        // The pattern adds 0 to 16 to the level: at x = 3, y = 2 it is (21 + 26) % 17 = 13.
        for (int x = 0; x < 64; ++x) row[x] = level + static_cast<float>((x * 7 + y * 13) % 17);
    }
    int code = 0;
    return CVelImageIO::WriteImageFileQuiet(&frame, path.toUtf8().constData(), &code) != 0;
}

GalleryNight MakeNight()
{
    GalleryNight night;
    // In the gallery's own home folder (which it makes for the run and removes after it), where a user
    // keeps pictures: a path that reads the same at every run.
    const QString base = QDir::homePath() + QStringLiteral("/Pictures/Observations 2027/2027-01-20 M42 Orion Nebula/night");
    for (const char* folder : {"series", "dark", "calib"})
        if (!QDir().mkpath(base + QLatin1Char('/') + QLatin1String(folder))) return night;
    for (int i = 1; i <= 50; ++i) {
        const QString path = base + QStringLiteral("/series/M42_Light_120s_%1.fts").arg(i, 3, 10, QLatin1Char('0'));
        // A failed write also drops the lights gathered so far, so callers get the whole night or
        // an empty one.
        if (!WriteFrame(path, 1000.0f + static_cast<float>(i))) return {};
        night.lights.emplace_back(path.toUtf8().constData());
    }
    const QString dark = base + QStringLiteral("/dark/Dark_120s_master.fts");
    const QString flat = base + QStringLiteral("/calib/Flat_master.fts");
    if (!WriteFrame(dark, 100.0f) || !WriteFrame(flat, 20000.0f)) return {};
    night.dark = dark.toUtf8().constData();
    night.flat = flat.toUtf8().constData();
    return night;
}

}  // namespace

const GalleryNight& GalleryNightFrames()
{
    static GalleryNight night;
    // Refills the one shared object, so a reference from an earlier call sees the new contents.
    night = MakeNight();
    return night;
}

void AddGalleryNightFrames(CListTarget& list)
{
    const GalleryNight& night = GalleryNightFrames();
    for (auto it = night.lights.rbegin(); it != night.lights.rend(); ++it) list.AddFile(*it);
}
