#pragma once
// The synthetic DJ tree the indexer benchmarks run on, made once and kept for re-runs:
// Genre/Artist/Album/NN Artist - Title (Mix).ext, 25 + 2,500 + 32,500 folders, 250,000 empty files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/AtomicFile.h"

namespace cratel::bench {

inline constexpr int kGenres = 25, kArtists = 100, kAlbums = 13, kFiles = 250'000;
inline constexpr int kFolders = kGenres + kGenres * kArtists + kGenres * kArtists * kAlbums;

inline std::string trackName(int n, int artist, int title) {
    static const char* const exts[] = {"mp3", "mp3", "mp3", "mp3", "mp3", "mp3", "mp3", "flac", "wav", "m4a", "aiff"};
    char name[160];
    std::snprintf(name, sizeof name, "%02d Artist %d - Title %d (Extended Mix).%s", n % 100, artist, title,
                  exts[title % std::size(exts)]);
    return name;
}

// The folder given on the command line, else $TMPDIR or /tmp, + "/cratel-bench-tree".
inline std::string benchFolder(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    return argc > 1 ? argv[1] : std::string(tmp && *tmp ? tmp : "/tmp") + "/cratel-bench-tree";
}

inline void makeTree(const std::string& root) {
    const std::string done = root + "/.complete";
    struct stat st {};
    if (::stat(done.c_str(), &st) == 0) return;
    std::printf("creating the tree in %s ...\n", root.c_str());
    const int albums = kGenres * kArtists * kAlbums;
    int made = 0;
    for (int a = 0; a < albums; ++a) {
        const int g = a / (kArtists * kAlbums), artist = a / kAlbums, album = a % kAlbums;
        const std::string folder = root + "/Genre " + std::to_string(g) + "/Artist " + std::to_string(artist) +
                                   "/Album " + std::to_string(album);
        files::makeFolders(folder);
        const int count = (kFiles - made) / (albums - a);
        for (int i = 0; i < count; ++i, ++made) {
            const std::string path = folder + "/" + trackName(i + 1, artist, made);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    std::ofstream(done) << "ok\n";
}

}  // namespace cratel::bench
